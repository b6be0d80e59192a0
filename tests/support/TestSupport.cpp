/*
 * Replaces the surroundings of the program under test: its folder, its dialogs, its database and
 * its printer. The folder, dialog and data module helpers put themselves into global state when
 * made and take themselves out when they go, so their lifetimes decide what the program sees. The
 * scripted dialogs and the recording printer note what the program does and play back answers or
 * failures set beforehand. Other helpers open a second SQLite connection, damage a table, make a
 * path read-only or read words from a PDF. A QVERIFY or QFAIL in here leaves only the helper, so
 * the calling test runs on after the failure is recorded.
 */
#include "TestSupport.h"

#include "AppState.h"
#include "CupsPrinter.h"
#include "ProductConfig.h"
#include "ServerDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

TempProgramFolder::TempProgramFolder(Content content) {
    QVERIFY2(dir.isValid(), "no temporary folder");
    QDir().mkpath(path() + QStringLiteral("Img"));
    if (content == Content::Sample) {
        const QString seed = QStringLiteral(QJ_SEED_DIR);
        QFile::copy(seed + QStringLiteral("/Tolvane.dll"), file(QStringLiteral("Tolvane.dll")));
        // QFile::copy() takes the permissions along, so a read-only seed file would give a
        // database the tests cannot write.
        QFile(file(QStringLiteral("Tolvane.dll"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QStringList pictures = QDir(seed + QStringLiteral("/Img")).entryList({QStringLiteral("*.jpg")});
        for (const QString& picture : pictures)
            QFile::copy(seed + QStringLiteral("/Img/") + picture, file(QStringLiteral("Img/") + picture));
        QDir().mkpath(path() + QStringLiteral("fonts"));
        QFile::copy(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"), file(QStringLiteral("fonts/fonts.conf")));
    }
    // The reset comes first, so that nothing kept from an earlier folder is in force when the new
    // path is set.
    resetSharedState();
    setProgramFolderOverride(path());
    SystemInfomation.AppPath = path();
    current = this;
}

TempProgramFolder::~TempProgramFolder() {
    // A newer folder may be the program folder by now: its state stays.
    if (current != this && current != nullptr)
        return;
    // An older folder that is still alive does not become current again. When it goes later,
    // current is null and it simply repeats this reset.
    current = nullptr;
    setProgramFolderOverride(QString());
    resetSharedState();
}

QString TempProgramFolder::path() const {
    // The slash at the end is relied on: callers append relative names such as "Img" directly.
    return dir.path() + QLatin1Char('/');
}

void TempProgramFolder::writeFile(const QString& relative, const QByteArray& bytes) const {
    QFile out(file(relative));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

QByteArray TempProgramFolder::readFile(const QString& relative) const {
    QFile in(file(relative));
    // A missing file and an empty one look the same to the caller: both give an empty array.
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
    // Only the two confirmation kinds use up an answer; other messages return true and leave the
    // list alone. With answers {true}, an information box followed by two confirmations gives
    // true, true, false.
    if (kind != MessageKind::Confirmation && kind != MessageKind::CautiousConfirmation)
        return true;
    return answers.isEmpty() ? false : answers.takeFirst();
}

std::optional<QString> ScriptedDialogs::inputText(const QString& title, const QString& prompt,
                                                  const QString&) {
    shown.append({MessageKind::Information, title, prompt});
    // The list holds optionals, so a test can script a nullopt between two real inputs. An
    // unscripted question gets nullopt as well.
    return inputs.isEmpty() ? std::nullopt : inputs.takeFirst();
}

QString ScriptedDialogs::openFileName(const QString& title, const QString&) {
    shown.append({MessageKind::Information, title, QString()});
    return files.isEmpty() ? QString() : files.takeFirst();
}

std::optional<ColumnChoice> ScriptedDialogs::chooseColumn(const ColumnQuestion& question) {
    shown.append({MessageKind::Information, question.title, question.fileName});
    // The preview for index 0 is kept, so that a test can check what the user would have been
    // offered.
    offered.append(question.preview(0));
    return columns.isEmpty() ? std::nullopt : columns.takeFirst();
}

std::optional<QList<double>> ScriptedDialogs::inputNumbers(const QString& title, const QString& prompt,
                                                           const QList<NumberField>& fields) {
    shown.append({MessageKind::Information, title, prompt});
    numberFields.append(fields);
    return numbers.isEmpty() ? std::nullopt : numbers.takeFirst();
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
    // A newer module may be the data module by now (made before this one went).
    if (DM == &dm)
        DM = nullptr;
}

bool TestDataModule::connect(const TempProgramFolder& folder) {
    // Empty strings go in for the other three arguments; only the path of the database file is
    // given.
    return dm.ConnectDatabase(QString(), QString(), QString(), folder.file(TDM::DatabaseFileName));
}

bool TestDataModule::connect(const TempProgramFolder& folder, Engine engine) {
    if (engine == Engine::File)
        return connect(folder);
    // The old database goes before its server, because its destructor drops it over the server's
    // maintenance connection.
    serverDatabase.reset();
    testServer.reset();
    std::optional<PgTestServer> found = PgTestServer::fromEnvironment();
    if (!found)
        return false;
    testServer = std::make_unique<PgTestServer>(std::move(*found));
    serverDatabase = testServer->createDatabase();
    if (!serverDatabase)
        return false;
    // A sample folder gets the sample templates, an empty one an empty database.
    if (QFileInfo::exists(folder.file(TDM::DatabaseFileName)))
        initTestServerDatabase(*testServer, *serverDatabase, folder.file(QStringLiteral("Img/")));
    // Written only now because it names the database just created. The connection is then made
    // from this file, and reconnect() reads it again.
    folder.writeFile(ProductConfigFileName, testServer->productConfig(serverDatabase->name()));
    return dm.ConnectConfigured(ProductConfig::load(folder.file(ProductConfigFileName)));
}

bool TestDataModule::reconnect(const TempProgramFolder& folder) {
    // Reads the file as it stands at this moment, so changes made to it since connect() count; the
    // test's server database is kept.
    return dm.ConnectConfigured(ProductConfig::load(folder.file(ProductConfigFileName)));
}

void initTestServerDatabase(const PgTestServer& server, const PgTestDatabase& database,
                            const QString& pictureFolder) {
    // The name is fixed, so two of these calls must not overlap. It is removed again below.
    const QString connection = QStringLiteral("qj-test-init");
    const QString reason =
        openServerConnection(connection, ServerSettings{server.socket(), server.port(), server.user(),
                                                        QString(), database.name()});
    if (reason.isEmpty()) {
        try {
            initServerDatabase(QSqlDatabase::database(connection, false), false, pictureFolder);
        } catch (const DatabaseError& error) {
            // qFail() rather than QFAIL, which would return at once and skip the removal of the
            // connection at the end.
            QTest::qFail(error.what(), __FILE__, __LINE__);
        }
    } else {
        QTest::qFail(qPrintable(reason), __FILE__, __LINE__);
    }
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

void execSql(const QString& sql) {
    const QSqlDatabase db = QSqlDatabase::database(TDM::ConnectionName, false);
    QSqlQuery query(db);
    // Runs on the data module's own connection, and so inside a transaction it has open. The SQL
    // is adapted to the engine behind that connection.
    if (!query.exec(toEngineSql(sql, engineOf(db))))
        QFAIL(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()));
}

OtherConnection::OtherConnection(const QString& path)
    : name(QStringLiteral("other-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // Without a busy timeout, a lock held by the program is reported at once instead of being
    // waited for.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!db.open())
        QFAIL(qPrintable(path + QStringLiteral(": ") + db.lastError().text()));
}

OtherConnection::~OtherConnection() {
    {
        // The block ends the life of this handle before removeDatabase(), which must not find a
        // copy in use.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK")); // fails harmlessly without a transaction
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void OtherConnection::exec(const QString& sql) {
    const QVariant handle = QSqlDatabase::database(name, false).driver()->handle();
    // The variant holds a sqlite3*, and data() gives the address of that pointer, hence the extra
    // level. The raw handle allows sqlite3_exec(), which runs several statements from one string,
    // while a QSqlQuery takes one.
    sqlite3* raw = *static_cast<sqlite3* const*>(handle.data());
    char* message = nullptr;
    if (sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = sql.left(200) + QStringLiteral(": ") + QString::fromUtf8(message);
        // The message belongs to SQLite and is copied into text first; it is freed before QFAIL
        // returns.
        sqlite3_free(message);
        QFAIL(qPrintable(text));
    }
}

QVariant OtherConnection::value(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!query.exec(sql) || !query.next()) {
        QTest::qFail(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()), __FILE__, __LINE__);
        return QVariant();
    }
    return query.value(0);
}

void damageTablePage(const QString& path, const QString& table) {
    qint64 pageSize = 0;
    qint64 rootPage = 0;
    {
        // The block closes this connection before the file is changed behind SQLite's back.
        OtherConnection other(path);
        pageSize = other.value(QStringLiteral("PRAGMA page_size")).toLongLong();
        rootPage =
            other
                .value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type='table' AND name='") +
                       table + QLatin1Char('\''))
                .toLongLong();
    }
    // A table that does not exist gives root page 0 and fails here. Page 1 is refused because it
    // holds the file header and the schema.
    QVERIFY(pageSize > 0 && rootPage > 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray noise(pageSize, Qt::Uninitialized);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator random(20111025);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    noise[0] = 0; // no valid kind of b-tree page, whatever the rest holds
    // SQLite counts pages from 1: with pages of 4096 bytes, root page 3 starts at byte 8192.
    QVERIFY(file.seek((rootPage - 1) * pageSize));
    QVERIFY(file.write(noise) == pageSize);
    // The change counter (big-endian, offset 24) tells open connections to drop their cache.
    QVERIFY(file.seek(24));
    const QByteArray counter = file.read(4);
    // The detour over quint8 keeps bytes from 0x80 up from being sign-extended where char is
    // signed. Bytes 00 00 00 FF give 256, written back as 00 00 01 00.
    const quint32 next = ((quint32(quint8(counter[0])) << 24) | (quint32(quint8(counter[1])) << 16) |
                          (quint32(quint8(counter[2])) << 8) | quint32(quint8(counter[3]))) +
                         1;
    const char bytes[4] = {char(next >> 24), char(next >> 16), char(next >> 8), char(next)};
    // Reading the counter moved the position to 28, so it has to be set back.
    QVERIFY(file.seek(24));
    QVERIFY(file.write(bytes, 4) == 4);
}

ReadOnlyPath::ReadOnlyPath(const QString& path, const QString& writableFile)
    : target(path), permissions(QFile::permissions(path)) {
    // Permission bits do not stop root, so root gets a read-only mount instead. For other users,
    // clearing the write bits of a folder blocks creating, renaming and deleting in it, while
    // existing files keep their own permissions; writableFile therefore plays no part in this
    // branch.
    if (geteuid() != 0) {
        QFile::setPermissions(path, permissions & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup |
                                                    QFile::WriteOther));
        return;
    }
    const auto bind = [this](const QString& from, const QString& to, unsigned long flags) {
        if (mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr,
                  MS_BIND | flags, nullptr) != 0) {
            failure = QStringLiteral("cannot mount %1 on %2: %3").arg(from, to, qt_error_string(errno));
            return false;
        }
        // The path is mounted and then remounted, but that is one mount and needs one unmount, so
        // it is listed once.
        if (!mounts.contains(to))
            mounts << to;
        return true;
    };
    QString copy;
    if (!writableFile.isEmpty()) {
        copies = std::make_unique<QTemporaryDir>();
        copy = copies->filePath(QStringLiteral("writable"));
        QFile::copy(writableFile, copy);
    }
    // Linux does not apply the read-only flag while making a plain bind mount, so a second call
    // remounts it. If that one fails, the path is already in mounts and the destructor still
    // releases it.
    if (!bind(path, path, 0) || !bind(QString(), path, MS_REMOUNT | MS_RDONLY))
        return;
    // Laid over the read-only tree, the copy makes this one file writable. What is written goes to
    // the copy, so the original shows its old content again after the unmount.
    if (!copy.isEmpty())
        bind(copy, writableFile, 0);
}

ReadOnlyPath::~ReadOnlyPath() {
    // Last mounted, first released: the writable file may lie inside the read-only path.
    // MNT_DETACH works even while files there are open.
    for (auto it = mounts.crbegin(); it != mounts.crend(); ++it)
        umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
    if (geteuid() != 0)
        QFile::setPermissions(target, permissions);
}

void RecordingPrinter::SetPrinterIndex(int newIndex) {
    if (newIndex < 0 || newIndex >= printers.size())
        throw PrintError("printer index out of range");
    index = newIndex;
}

void RecordingPrinter::BeginDoc() {
    if (printing)
        throw PrintError("a job is already under way");
    if (index < 0)
        throw PrintError(NoPrinterChosenText(*this).toStdString());
    // Counts from 0 over the recorded jobs, refused ones included. With failAtJob 1 the second job
    // is refused but recorded, which makes the size 2, so the next attempt goes through. printing
    // stays false, and there is nothing to end.
    if (failAtJob == jobs.size()) {
        jobs.append({title, orientation, paper, {}, false, true, {}, {}});
        throw PrintError("the printer refused the job");
    }
    printing = true;
    // A font set before BeginDoc is lost in this mode, so the program has to set it again for each
    // job.
    if (fontPerJob)
        font = PrintFont{};
    jobs.append({title, orientation, paper, {}, false, false, {}, {}});
}

void RecordingPrinter::CheckReady() {
    if (!notReady.isEmpty())
        throw PrintError(notReady.toStdString());
    // Starts a new batch: jobs recorded from here on are numbered from 0, while the list itself
    // keeps the earlier ones.
    firstJob = int(jobs.size());
    reported = 0;
    completed = 0;
}

void RecordingPrinter::ConfirmJobs() {
    // lostJob is a position in the whole list, the exception's number one within the batch:
    // lostJob 5 with firstJob 3 reports job 2. Setting cancelledRest makes the loss count once, so
    // a second call passes.
    if (lostJob >= 0 && lostJob < jobs.size() && !cancelledRest) {
        cancelledRest = true;
        throw JobFailed(lostJob - firstJob, "the job was lost", startedJobs);
    }
}

QList<int> RecordingPrinter::TakeCompleted() {
    QList<int> done;
    if (!followsJobs)
        return done;
    // reported remembers how far earlier calls got, so each job is handed out once. With reported
    // at 1 and three jobs completed, this gives 1 and 2.
    for (; reported < CompletedCount(); ++reported)
        done << reported;
    return done;
}

void RecordingPrinter::CancelBatch() {
    // When everything sent has completed there is nothing to cancel, and the call returns
    // normally. Otherwise it throws with the first uncompleted job and those started jobs that are
    // not complete: with 2 completed and started jobs 1 and 2, only 2 is passed on.
    if (followsJobs && CompletedCount() < SentCount()) {
        cancelledRest = true;
        QList<int> started;
        for (const int job : startedJobs)
            if (job >= CompletedCount())
                started << job;
        throw JobFailed(CompletedCount(), "批量打印已取消", started, true);
    }
}

std::optional<QHash<int, JobStatus>> RecordingPrinter::LookUpJobs(const QString&,
                                                                  const QList<int>& ids) const {
    if (!jobStates)
        return std::nullopt;
    QHash<int, JobStatus> found;
    // A job the test gave no state counts as queued. No table at all gives nullopt above, which is
    // different from an empty one.
    for (const int id : ids)
        found.insert(id, jobStates->value(id, JobStatus{JobStatus::State::Queued, false, false, {}}));
    return found;
}

void RecordingPrinter::EndDoc() {
    printing = false;
    // Needs a job begun before, since it marks the last one in the list.
    jobs.last().ended = true;
}

void RecordingPrinter::Abort() {
    // May be called without a job under way; a job that has already ended is not marked as
    // aborted.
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
    // Counts the texts of the current job from 0 and throws before recording, so the failed text
    // is missing from the list. The job stays under way until the caller aborts or ends it.
    if (failAtText == jobs.last().texts.size())
        throw PrintError("paper jam");
    jobs.last().texts.append({x, y, text, font});
}

void RecordingPrinter::DrawPicture(const QRect& rect, const QImage& picture) {
    if (!printing)
        throw PrintError("no job under way");
    // The number of texts drawn so far is stored too, which shows where the picture came in the
    // drawing order.
    jobs.last().pictures.append({rect, picture.size(), int(jobs.last().texts.size())});
}

void RecordingPrinter::DrawLine(const QPoint& from, const QPoint& to, int) {
    if (!printing)
        throw PrintError("no job under way");
    jobs.last().lines.append(QLine(from, to));
}

QList<PdfWord> pdfWords(const QString& pdf, int page) {
    QProcess process;
    const QString number = QString::number(page);
    // With -bbox, pdftotext writes one word element with its box for each word. If the tool cannot
    // be run, the output is empty and so is the list.
    process.start(QStringLiteral("pdftotext"), {"-bbox", "-f", number, "-l", number, pdf, "-"});
    process.waitForFinished(60000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression pattern(QString::fromLatin1(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Keeps the upper left corner, in points from the top left of the page: xMin 72.0 and yMin
        // 90.5 give the position (72, 90.5).
        words.append(
            {match.captured(3), QPointF(match.captured(1).toDouble(), match.captured(2).toDouble())});
    }
    return words;
}

std::optional<QPointF> pdfWordPosition(const QString& pdf, const QString& word) {
    // The first exact match counts. A text with spaces is not found, because the words come
    // singly.
    for (const PdfWord& found : pdfWords(pdf))
        if (found.text == word)
            return found.position;
    return std::nullopt;
}

// Every test program has the system's printer the program installs at its start.
static void installSystemPrinter() {
    // Hands over a factory, so a CupsPrinter is made only when that is called.
    SetSystemPrinter([] { return std::make_unique<CupsPrinter>(); });
}
// Qt runs the function when the application object is constructed, before any test function, so a
// test program has no call to make itself.
Q_COREAPP_STARTUP_FUNCTION(installSystemPrinter)
