#include "TestSupport.h"

#include "AppState.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <unistd.h>

TempProgramFolder::TempProgramFolder(Content content) {
    QVERIFY2(dir.isValid(), "no temporary folder");
    QDir().mkpath(path() + QStringLiteral("Img"));
    if (content == Content::Sample) {
        const QString seed = QStringLiteral(QJ_SEED_DIR);
        QFile::copy(seed + QStringLiteral("/Tolvane.dll"), file(QStringLiteral("Tolvane.dll")));
        QFile(file(QStringLiteral("Tolvane.dll"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QStringList pictures = QDir(seed + QStringLiteral("/Img")).entryList({QStringLiteral("*.jpg")});
        for (const QString& picture : pictures)
            QFile::copy(seed + QStringLiteral("/Img/") + picture, file(QStringLiteral("Img/") + picture));
        QDir().mkpath(path() + QStringLiteral("fonts"));
        QFile::copy(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"), file(QStringLiteral("fonts/fonts.conf")));
    }
    resetSharedState();
    setProgramFolderOverride(path());
    SystemInfomation.AppPath = path();
}

TempProgramFolder::~TempProgramFolder() {
    setProgramFolderOverride(QString());
    resetSharedState();
}

QString TempProgramFolder::path() const {
    return dir.path() + QLatin1Char('/');
}

void TempProgramFolder::writeFile(const QString& relative, const QByteArray& bytes) const {
    QFile out(file(relative));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

QByteArray TempProgramFolder::readFile(const QString& relative) const {
    QFile in(file(relative));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

ScriptedDialogs::ScriptedDialogs() : previous(Dialogs::responder()) {
    Dialogs::setResponder(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    Dialogs::setResponder(nullptr);
}

bool ScriptedDialogs::message(MessageKind kind, const QString& title, const QString& text) {
    shown.append({kind, title, text});
    if (kind != MessageKind::Confirmation)
        return true;
    return answers.isEmpty() ? false : answers.takeFirst();
}

std::optional<QString> ScriptedDialogs::inputText(const QString& title, const QString& prompt,
                                                  const QString&) {
    shown.append({MessageKind::Information, title, prompt});
    return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
}

QString ScriptedDialogs::openFileName(const QString& title, const QString&) {
    shown.append({MessageKind::Information, title, QString()});
    return files.isEmpty() ? QString() : files.takeFirst();
}

QStringList ScriptedDialogs::texts() const {
    QStringList result;
    for (const Shown& item : shown)
        result << item.text;
    return result;
}

TestDataModule::TestDataModule() {
    DM = &dm;
}

TestDataModule::~TestDataModule() {
    DM = nullptr;
}

bool TestDataModule::connect(const TempProgramFolder& folder) {
    return dm.ConnectDatabase(QString(), QString(), QString(), folder.file(TDM::DatabaseFileName));
}

void execSql(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(TDM::ConnectionName, false));
    if (!query.exec(sql))
        QFAIL(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
}

void RecordingPrinter::SetPrinterIndex(int index) {
    if (index != 0)
        throw PrintError("printer index out of range");
}

void RecordingPrinter::BeginDoc() {
    if (printing)
        throw PrintError("a job is already under way");
    printing = true;
    jobs.append({title, orientation, {}, false, false});
}

void RecordingPrinter::EndDoc() {
    printing = false;
    jobs.last().ended = true;
}

void RecordingPrinter::Abort() {
    if (printing)
        jobs.last().aborted = true;
    printing = false;
}

int RecordingPrinter::AverageCharWidth() {
    if (!printing)
        throw PrintError("no job under way");
    return averageWidth;
}

void RecordingPrinter::TextOut(int x, int y, const QString& text) {
    if (!printing)
        throw PrintError("no job under way");
    if (failAtText == jobs.last().texts.size())
        throw PrintError("paper jam");
    jobs.last().texts.append({x, y, text, font});
}

namespace {

bool runMount(const QStringList& arguments, QString& why) {
    QProcess mount;
    mount.start(QStringLiteral("mount"), arguments);
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
        why =
            QStringLiteral("mount %1: %2")
                .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(mount.readAllStandardError()));
        return false;
    }
    return true;
}

void setWritable(const QString& folder, bool writable) {
    const QFileDevice::Permissions write =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteUser;
    QDirIterator files(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (files.hasNext())
        paths << files.next();
    for (const QString& path : std::as_const(paths)) {
        const QFileDevice::Permissions now = QFile::permissions(path);
        QFile::setPermissions(path, writable ? now | write : now & ~write);
    }
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : folder(QDir(path).absolutePath()) {
    if (::geteuid() == 0) {
        if (runMount({QStringLiteral("--bind"), folder, folder}, why)) {
            if (runMount({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), folder, folder}, why))
                state = State::Mounted;
            else
                QProcess::execute(QStringLiteral("umount"), {folder});
        }
        return;
    }
    setWritable(folder, false);
    state = State::Permissions;
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (state == State::Mounted)
        QProcess::execute(QStringLiteral("umount"), {folder});
    else if (state == State::Permissions)
        setWritable(folder, true);
}
