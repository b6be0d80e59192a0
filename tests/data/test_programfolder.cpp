// Where the program keeps its files without --home or QINGJIAN_HOME, and how the
// user's program folder is filled from the installed samples, on temporary folders.
#include "ProgramFolderSetup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file under folder, relative, with its bytes: "Img/a.jpg=..."
QStringList contents(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(folder).relativeFilePath(path) + "=" + QString::fromUtf8(readFile(path));
    }
    files.sort();
    return files;
}

// The installed samples: a database, pictures, the font aliases and the product configuration.
void makeSamples(const QString& samples) {
    writeFile(samples + "Tolvane.dll", "sample database");
    writeFile(samples + "Img/card_landscape.jpg", "landscape");
    writeFile(samples + "Img/card_portrait.jpg", "portrait");
    writeFile(samples + "fonts/fonts.conf", "aliases");
    writeFile(samples + "Product.ini", "product");
}

const QStringList AllSamples{"Img/card_landscape.jpg=landscape", "Img/card_portrait.jpg=portrait",
                             "Product.ini=product", "Tolvane.dll=sample database",
                             "fonts/fonts.conf=aliases"};

} // namespace

class TestProgramFolder : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void userFolder_data();
    void userFolder();
    void userFolderWithoutHome();
    void firstStartFillsAWholeFolder();
    void filledFilesAreTheUsers();
    void existingFilesAreNeverReplaced_data();
    void existingFilesAreNeverReplaced();
    void withoutSamplesTheFolderIsMadeEmpty();
    void aFolderThatCannotBeMadeIsTold();
};

void TestProgramFolder::choice_data() {
    QTest::addColumn<bool>("databaseBesideProgram");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("samplesInstalled");
    QTest::addColumn<QString>("chosen");

    // A build folder, or the program copied whole into a folder of its own.
    QTest::newRow("database beside the program") << true << true << false << "program";
    QTest::newRow("database in a read-only folder") << true << false << true << "program";
    QTest::newRow("fresh writable folder, no samples") << false << true << false << "program";
    // Installed: the samples lie in share/qingjian beside bin/.
    QTest::newRow("installed, folder read-only") << false << false << true << "user";
    QTest::newRow("installed, folder writable (root, ~/.local)") << false << true << true << "user";
    QTest::newRow("read-only folder, nothing installed") << false << false << false << "user";
}

void TestProgramFolder::choice() {
    QFETCH(bool, databaseBesideProgram);
    QFETCH(bool, writable);
    QFETCH(bool, samplesInstalled);
    QFETCH(QString, chosen);
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin/");
    const QString samples = prefix.filePath("share/qingjian/");
    const QString user = prefix.filePath("home/.local/share/qingjian/");
    QVERIFY(QDir().mkpath(bin));
    if (databaseBesideProgram)
        writeFile(bin + "Tolvane.dll", "database");
    if (samplesInstalled)
        makeSamples(samples);
    QCOMPARE(chooseProgramFolder({bin, writable, samples, user}), chosen == "program" ? bin : user);
}

void TestProgramFolder::userFolder_data() {
    QTest::addColumn<QByteArray>("dataHome");    // XDG_DATA_HOME; null: unset
    QTest::addColumn<QByteArray>("home");        // HOME; null: unset
    QTest::addColumn<QByteArray>("accountHome"); // the user's home folder in the password database
    QTest::addColumn<QString>("expected");       // the folder, or what the refusal says

    const QByteArray unset;
    const QByteArray home("/home/xinlang");
    const QByteArray account("/home/account");
    QTest::newRow("XDG_DATA_HOME") << QByteArray("/srv/data") << home << account << "/srv/data/qingjian/";
    QTest::newRow("XDG_DATA_HOME unset")
        << unset << home << account << "/home/xinlang/.local/share/qingjian/";
    QTest::newRow("XDG_DATA_HOME relative, ignored")
        << QByteArray("data") << home << account << "/home/xinlang/.local/share/qingjian/";
    QTest::newRow("XDG_DATA_HOME empty, ignored")
        << QByteArray("") << home << account << "/home/xinlang/.local/share/qingjian/";
    QTest::newRow("trailing slash") << QByteArray("/srv/data/") << home << account << "/srv/data/qingjian/";
    QTest::newRow("a Chinese home folder")
        << unset << QByteArray("/home/张三") << account << "/home/张三/.local/share/qingjian/";
    // Started by a service or from a bare environment: the password database knows the user's home.
    QTest::newRow("HOME unset") << unset << unset << account << "/home/account/.local/share/qingjian/";
    QTest::newRow("HOME empty") << unset << QByteArray("") << account
                                << "/home/account/.local/share/qingjian/";
    QTest::newRow("HOME relative") << unset << QByteArray("xinlang") << account
                                   << "/home/account/.local/share/qingjian/";
    // Never a folder under the file system's root that nobody asked for.
    QTest::newRow("no home anywhere") << unset << unset << QByteArray() << "找不到用户的主目录";
    QTest::newRow("the password database's relative")
        << unset << QByteArray("") << QByteArray("account") << "找不到用户的主目录";
    // A name that is no UTF-8 would reach another folder through Qt.
    QTest::newRow("XDG_DATA_HOME not UTF-8")
        << QByteArray("/srv/d\xff") << home << account << "XDG_DATA_HOME /srv/d\\xff：文件名不是 UTF-8 编码";
    QTest::newRow("HOME in GBK") << unset << QByteArray("/home/\xd5\xc5\xc8\xfd") << account
                                 << "HOME /home/\\xd5\\xc5\\xc8\\xfd/.local/share：文件名不是 UTF-8 编码";
}

void TestProgramFolder::userFolder() {
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, accountHome);
    QFETCH(QString, expected);
    const UserProgramFolder user = userProgramFolderFrom(dataHome, home, accountHome);
    if (expected.startsWith('/')) {
        QCOMPARE(user.folder, expected);
        QCOMPARE(user.problem, QString());
    } else {
        QCOMPARE(user.folder, QString());
        QVERIFY2(user.problem.startsWith(expected), qPrintable(user.problem));
    }
}

// This process's own environment without HOME and XDG_DATA_HOME: the user's home folder, never the root's.
void TestProgramFolder::userFolderWithoutHome() {
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_DATA_HOME");
    const UserProgramFolder user = userProgramFolder();
    qputenv("HOME", oldHome);
    qputenv("XDG_DATA_HOME", oldDataHome);
    const passwd* account = ::getpwuid(::getuid());
    QVERIFY(account && account->pw_dir && account->pw_dir[0] == '/');
    QCOMPARE(user.folder,
             QDir::cleanPath(QFile::decodeName(account->pw_dir) + "/.local/share/qingjian") + "/");
}

// The first start copies every sample; nothing of the filling is left beside the folder.
void TestProgramFolder::firstStartFillsAWholeFolder() {
    QTemporaryDir root;
    makeSamples(root.filePath("share/qingjian/"));
    const QString folder = root.filePath("data/qingjian");
    QCOMPARE(fillProgramFolder(root.filePath("share/qingjian"), folder), QString());
    QCOMPARE(contents(folder), AllSamples);
    QCOMPARE(QDir(root.filePath("data")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"qingjian"});
    // The samples are as they were.
    QCOMPARE(contents(root.filePath("share/qingjian")), AllSamples);
}

// Installed samples are read-only to the user; the copies are the user's to change.
void TestProgramFolder::filledFilesAreTheUsers() {
    QTemporaryDir root;
    const QString samples = root.filePath("share/qingjian/");
    makeSamples(samples);
    for (const char* file : {"Tolvane.dll", "Img/card_portrait.jpg"})
        QVERIFY(QFile::setPermissions(samples + file, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    const QString folder = root.filePath("data/qingjian/");
    QCOMPARE(fillProgramFolder(samples, folder), QString());
    for (const char* file : {"Tolvane.dll", "Img/card_portrait.jpg", "Product.ini"})
        QCOMPARE(QFileInfo(folder + file).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadUser | QFileDevice::WriteUser);
}

void TestProgramFolder::existingFilesAreNeverReplaced_data() {
    QTest::addColumn<QStringList>("present"); // "name=bytes" in the folder before the start
    QTest::addColumn<QStringList>("after");

    QTest::newRow("empty folder") << QStringList() << AllSamples;
    QTest::newRow("the user's own database and picture")
        << QStringList{"Tolvane.dll=my templates", "Img/card_landscape.jpg=my card"}
        << QStringList{"Img/card_landscape.jpg=my card", "Img/card_portrait.jpg=portrait",
                       "Product.ini=product", "Tolvane.dll=my templates", "fonts/fonts.conf=aliases"};
    // A start cut off half-way: the next one adds what is missing.
    QTest::newRow("half filled") << QStringList{"Img/card_landscape.jpg=landscape", "Product.ini=product"}
                                 << AllSamples;
    QTest::newRow("the user's settings stay beside") << QStringList{"Setting.ini=mine"}
                                                     << QStringList{"Img/card_landscape.jpg=landscape",
                                                                    "Img/card_portrait.jpg=portrait",
                                                                    "Product.ini=product",
                                                                    "Setting.ini=mine",
                                                                    "Tolvane.dll=sample database",
                                                                    "fonts/fonts.conf=aliases"};
}

void TestProgramFolder::existingFilesAreNeverReplaced() {
    QFETCH(QStringList, present);
    QFETCH(QStringList, after);
    QTemporaryDir root;
    makeSamples(root.filePath("share/qingjian/"));
    const QString folder = root.filePath("data/qingjian/");
    QVERIFY(QDir().mkpath(folder));
    for (const QString& entry : present)
        writeFile(folder + entry.section('=', 0, 0), entry.section('=', 1).toUtf8());
    QCOMPARE(fillProgramFolder(root.filePath("share/qingjian/"), folder), QString());
    QCOMPARE(contents(folder), after);
    // Filling twice changes nothing.
    QCOMPARE(fillProgramFolder(root.filePath("share/qingjian/"), folder), QString());
    QCOMPARE(contents(folder), after);
}

void TestProgramFolder::withoutSamplesTheFolderIsMadeEmpty() {
    QTemporaryDir root;
    const QString folder = root.filePath("data/qingjian");
    QCOMPARE(fillProgramFolder(root.filePath("share/qingjian/"), folder), QString());
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(contents(folder), QStringList());
}

// A folder in the way of a file, or a file in the way of the folder: the reason, and nothing is reported
// done.
void TestProgramFolder::aFolderThatCannotBeMadeIsTold() {
    QTemporaryDir root;
    makeSamples(root.filePath("share/qingjian/"));
    writeFile(root.filePath("data"), "a file where the folder belongs");
    const QString problem =
        fillProgramFolder(root.filePath("share/qingjian/"), root.filePath("data/qingjian"));
    QVERIFY2(problem.contains(root.filePath("data")), qPrintable(problem));

    writeFile(root.filePath("other/qingjian"), "a file named like the folder");
    const QString notFolder =
        fillProgramFolder(root.filePath("share/qingjian/"), root.filePath("other/qingjian"));
    QVERIFY2(notFolder.contains("not a folder"), qPrintable(notFolder));
}

QTEST_MAIN(TestProgramFolder)
#include "test_programfolder.moc"
