// Server mode as a user meets it: `qingjian db init` and `qingjian db copy` fill
// the template server; two program folders share its templates and pictures; a
// save that loses the server half-way leaves nothing half-written; a server that
// stops answering is given up at the limit; a product configuration that cannot be
// read starts nothing.
#include "AppState.h"
#include "CardPicture.h"
#include "DatabaseCommand.h"
#include "MainWindowFixture.h"
#include "PrintCommand.h"
#include "ProductConfig.h"
#include "Schema.h"
#include "ServerWatchdog.h"
#include "TfrmModDesign.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray pictureBytes(QColor colour) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Runs "qingjian db …" as the program entry hands it over (without "db").
int runDb(const TempProgramFolder& folder, QStringList words) {
    words.removeFirst();
    return runDatabaseCommand(QStringList{"qingjian"} + words + QStringList{"--home", folder.path()});
}

// What the server holds, as text: templates, items, library, parameters and pictures.
QStringList serverContent(PgTestDatabase& database) {
    QStringList content;
    for (const QString& select :
         {QString(
              "select string_agg(tabid || ':' || title || ':' || picname, '|' order by tabid) from modlist"),
          QString("select string_agg(id || ':' || tabid || ':' || note || ':' || x1, '|' order by id) from "
                  "moditems"),
          QString("select count(*) || ':' || max(id) from moditemlib"),
          QString("select string_agg(csname || '=' || coalesce(csvalue, '-'), '|' order by csname) from csb"),
          QString(
              "select string_agg(picname || ':' || md5(picture), '|' order by picname) from modpictures")})
        content << database.value(select).toString();
    return content;
}

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real executable on a program folder, without a display; asNobody runs
// it as the user nobody (through setpriv), for whom root's files can be unreadable.
Result runQingjian(const QStringList& arguments, const QString& home, bool asNobody = false) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    process.setProcessEnvironment(environment);
    QStringList words = arguments + QStringList{QStringLiteral("--home"), home};
    QString program = QStringLiteral(QJ_QINGJIAN_EXE);
    if (asNobody) {
        words.prepend(program);
        words = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups"} + words;
        program = QStringLiteral("setpriv");
    }
    process.start(program, words);
    if (!process.waitForFinished(120000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Runs command in this process; told is what it wrote on stderr.
int runCapturingStderr(const std::function<int()>& command, QString& told) {
    QTemporaryFile file;
    if (!file.open())
        qFatal("cannot make a file for stderr");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    const int status = command();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    told = QString::fromLocal8Bit(file.readAll());
    return status;
}

// Every table and column of the database, and the rows of each table.
QString databaseShape(PgTestDatabase& database) {
    QString shape = database
                        .value("select coalesce(string_agg(table_name || '.' || column_name, ',' order by "
                               "table_name, column_name), '') from information_schema.columns where "
                               "table_schema='public'")
                        .toString();
    const QStringList tables = database
                                   .value("select coalesce(string_agg(table_name, ',' order by table_name), "
                                          "'') from information_schema.tables where table_schema='public'")
                                   .toString()
                                   .split(',', Qt::SkipEmptyParts);
    for (const QString& table : tables)
        shape += " " + table + ":" + database.value("select count(*) from " + table).toString();
    return shape;
}

} // namespace

class TestServerMode : public QObject {
    Q_OBJECT
private slots:
    void dbInit();
    void dbCopy();
    void dbCommandMistakes_data();
    void dbCommandMistakes();
    void dbRefusesTheProgramsTables_data();
    void dbRefusesTheProgramsTables();
    void twoProgramFoldersShareTheServer();
    void proofOfAPictureOnlyOnTheServer();
    void serverLostWhileSaving();
    void serverStopsAnsweringTheWindow();
    void serverStopsAnsweringACommand_data();
    void serverStopsAnsweringACommand();
    void unreadableProductConfig_data();
    void unreadableProductConfig();
};

// init fills an empty database with the samples and their pictures, refuses one
// with templates, and with --replace puts the samples back.
void TestServerMode::dbInit() {
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    folder.writeFile(ProductConfigFileName, server.productConfig(database->name()));

    QCOMPARE(runDb(folder, {"db", "init"}), 0);
    QCOMPARE(database->value("select count(*) from ModList").toInt(), 3);
    QCOMPARE(database->value("select Version from QjSchema").toInt(), CurrentSchemaVersion);
    QCOMPARE(database->value("select Title from ModList where TabID=2").toString(),
             QString("竖式请柬 170×240"));
    for (const QString& picture : QDir(folder.file("Img")).entryList({"*.jpg"}))
        QCOMPARE(
            database->value("select Picture from ModPictures where PicName='" + picture + "'").toByteArray(),
            folder.readFile("Img/" + picture));
    // A new template's id follows the samples'.
    database->exec("insert into ModList (Title) values ('新的')");
    QCOMPARE(database->value("select max(TabID) from ModList").toInt(), 4);

    database->exec("update ModList set Title='用户改过' where TabID=1");
    const QStringList before = serverContent(*database);
    QCOMPARE(runDb(folder, {"db", "init"}), 1);
    QCOMPARE(serverContent(*database), before);

    QCOMPARE(runDb(folder, {"db", "init", "--replace"}), 0);
    QCOMPARE(database->value("select count(*) from ModList").toInt(), 3);
    QCOMPARE(database->value("select Title from ModList where TabID=1").toString(),
             QString("横式请柬 240×170"));
}

// copy takes every row of a file with its ids and the pictures beside it, in one
// transaction: a file it cannot take leaves the server as it was.
void TestServerMode::dbCopy() {
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    folder.writeFile(ProductConfigFileName, server.productConfig(database->name()));
    QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("Tolvane.dll");
    QVERIFY(QFile::copy(folder.file("Tolvane.dll"), file));
    QDir().mkpath(elsewhere.filePath("Img"));
    const QByteArray own = pictureBytes(Qt::darkGreen);
    {
        QFile picture(elsewhere.filePath("Img/own.jpg"));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write(own) == own.size());
    }
    OtherConnection(file).exec("insert into ModList (TabID, Title, Hide, PicName, Zoom) values (7, 'O''Neil "
                               "的请柬', 0, 'own.jpg', 6.5);"
                               "insert into ModItems (id, TabID, Note, Text, x1, FontColor) values (500, 7, "
                               "'YQR', '受邀人', 12, '255');"
                               "insert into ModItems (id, TabID, Note, x1) values (501, 7, 'XL', -3);"
                               "insert into CSB values (5, '备注', NULL, 'text value', 2.5);"
                               "alter table ModItems add column Remark TEXT");
    // Card pictures of the samples are not beside the file: they are named missing.
    QCOMPARE(runDb(folder, {"db", "copy", "--from", file}), 0);
    QCOMPARE(database->value("select string_agg(TabID::text, ',' order by TabID) from ModList").toString(),
             QString("1,2,3,7"));
    QCOMPARE(database->value("select Zoom from ModList where TabID=7").toDouble(), 6.5);
    QCOMPARE(database->value("select Title from ModList where TabID=7").toString(), QString("O'Neil 的请柬"));
    QCOMPARE(database->value("select x1 || ':' || FontColor from ModItems where id=500").toString(),
             QString("12:255"));
    QCOMPARE(database->value("select x1 from ModItems where id=501").toInt(), -3);
    QCOMPARE(database->value("select csValue from CSB where csName='备注'").toString(),
             QString("text value"));
    QCOMPARE(database->value("select Picture from ModPictures where PicName='own.jpg'").toByteArray(), own);
    QCOMPARE(database->value("select count(*) from ModPictures").toInt(), 1);
    // The counters follow the copied ids; names compare without letter case, as in the file.
    database->exec("insert into ModItems (TabID, Note) values (7, 'NEW')");
    QCOMPARE(database->value("select max(id) from ModItems").toInt(), 502);
    QCOMPARE(database->value("select count(*) from ModItems where Note='yqr' and TabID=7").toInt(), 1);

    // Refused without --replace; a file the server cannot take changes nothing.
    const QStringList copied = serverContent(*database);
    QCOMPARE(runDb(folder, {"db", "copy", "--from", folder.file("Tolvane.dll")}), 1);
    QCOMPARE(serverContent(*database), copied);
    OtherConnection(file).exec("update ModItems set x1='abc' where id=501");
    QCOMPARE(runDb(folder, {"db", "copy", "--from", file, "--replace"}), 1);
    QCOMPARE(serverContent(*database), copied);

    // --replace puts the file's content in place of the server's.
    QCOMPARE(runDb(folder, {"db", "copy", "--from", folder.file("Tolvane.dll"), "--replace"}), 0);
    QCOMPARE(database->value("select string_agg(TabID::text, ',' order by TabID) from ModList").toString(),
             QString("1,2,3"));
    QCOMPARE(database->value("select count(*) from ModPictures").toInt(), 3);
}

void TestServerMode::dbCommandMistakes_data() {
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QByteArray>("config"); // "" the server's; else Product.ini as it is
    QTest::addColumn<int>("status");
    QTest::newRow("no action") << QStringList{"db"} << QByteArray() << 2;
    QTest::newRow("unknown action") << QStringList{"db", "drop"} << QByteArray() << 2;
    QTest::newRow("copy without a file") << QStringList{"db", "copy"} << QByteArray() << 2;
    QTest::newRow("init with a file") << QStringList{"db", "init", "--from", "x"} << QByteArray() << 2;
    QTest::newRow("file mode") << QStringList{"db", "init"} << QByteArray("[Product]\r\nRecord=Q|FILE|1\r\n")
                               << 2;
    QTest::newRow("missing file") << QStringList{"db", "copy", "--from", "/nonexistent/Tolvane.dll"}
                                  << QByteArray() << 1;
}

// Mistakes are told before anything is changed.
void TestServerMode::dbCommandMistakes() {
    QFETCH(QStringList, words);
    QFETCH(QByteArray, config);
    QFETCH(int, status);
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    folder.writeFile(ProductConfigFileName,
                     config.isEmpty() ? server.productConfig(database->name()) : config);
    QCOMPARE(runDb(folder, words), status);
    QCOMPARE(
        database->value("select count(*) from information_schema.tables where table_schema='public'").toInt(),
        0);
}

void TestServerMode::dbRefusesTheProgramsTables_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("content"); // what the server database holds before
    QTest::addColumn<int>("status");
    const QString noTemplates = "create table modlist (tabid integer, title text); create table moditems "
                                "(id integer, tabid integer); insert into moditems values (1, 9)";
    QTest::newRow("init, template tables without templates") << "init" << noTemplates << 1;
    QTest::newRow("copy, template tables without templates") << "copy" << noTemplates << 1;
    QTest::newRow("copy, only an empty template list") << "copy"
                                                       << "create table ModList (TabID integer)" << 1;
    QTest::newRow("copy, only the schema version") << "copy"
                                                   << "create table qjschema (version integer)" << 1;
    QTest::newRow("init, only pictures")
        << "init"
        << "create table modpictures (picname text primary key, picture bytea)" << 1;
    QTest::newRow("copy, another program's table")
        << "copy"
        << "create table guests (name text); insert into guests values ('张三')" << 0;
}

// Without --replace a database that holds any of the program's tables is refused,
// rows or none, and stays as it was; the tables of other programs are no obstacle
// and are left alone.
void TestServerMode::dbRefusesTheProgramsTables() {
    QFETCH(QString, action);
    QFETCH(QString, content);
    QFETCH(int, status);
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    folder.writeFile(ProductConfigFileName, server.productConfig(database->name()));
    database->exec(content);
    const QString before = databaseShape(*database);
    const QStringList words = action == "init"
                                  ? QStringList{"db", "init"}
                                  : QStringList{"db", "copy", "--from", folder.file("Tolvane.dll")};
    QCOMPARE(runDb(folder, words), status);
    if (status != 0) {
        QCOMPARE(databaseShape(*database), before);
        QCOMPARE(runDb(folder, words + QStringList{"--replace"}), 0);
    } else {
        QCOMPARE(database->value("select string_agg(name, ',') from guests").toString(), QString("张三"));
    }
    QCOMPARE(database->value("select count(*) from ModList").toInt(), 3);
}

// Two program folders on one server list the same templates; a save in the
// designer of one shows in the other, whose empty picture folder gets the
// pictures of the templates it opens, whole.
void TestServerMode::twoProgramFoldersShareTheServer() {
    QJ_REQUIRE_PG_SERVER(server);
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    QTemporaryDir elsewhere;
    const QByteArray chosen = pictureBytes(Qt::darkBlue) + "trailing bytes a decoder ignores";
    const QString chosenPath = elsewhere.filePath("new.jpg");
    {
        QFile file(chosenPath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(chosen) == chosen.size());
    }
    QStringList titlesA;
    {
        TempProgramFolder a;
        initTestServerDatabase(server, *database, a.file("Img/"));
        a.writeFile(ProductConfigFileName, server.productConfig(database->name()));
        ScriptedDialogs dialogs;
        TestDataModule module;
        FakeCupsQueues cups;
        TfrmMain window;
        MainWindowFixture::start(window);
        QVERIFY(SqlServerMode);
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
        auto* list = part<QComboBox>(window, "edtModList");
        for (int i = 0; i < list->count(); ++i)
            titlesA << list->itemText(i);

        auto designer = openDesigner(1);
        dialogs.files << chosenPath;
        designer->edtPicButtonClick();
        part<QLineEdit>(*designer, "edtModName")->setText("两台电脑共用");
        designer->designSurface()->ItemRecords.front()->x1 = 4321;
        designer->btnSaveClick();
        QCOMPARE(dialogs.texts().last(), TfrmModDesign::SavedText);
    }
    QCOMPARE(database->value("select Picture from ModPictures where PicName='new.jpg'").toByteArray(),
             chosen);

    TempProgramFolder b(TempProgramFolder::Content::Empty);
    QVERIFY(QDir(b.file("Img")).entryList(QDir::Files).isEmpty());
    b.writeFile(ProductConfigFileName, server.productConfig(database->name()));
    ScriptedDialogs dialogs;
    TestDataModule module;
    FakeCupsQueues cups;
    TfrmMain window;
    MainWindowFixture::start(window);
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
    auto* list = part<QComboBox>(window, "edtModList");
    QStringList titlesB;
    for (int i = 0; i < list->count(); ++i)
        titlesB << list->itemText(i);
    titlesA[0] = "两台电脑共用";
    QCOMPARE(titlesB, titlesA);
    QCOMPARE(ActiveTemplate.TabID, 1);
    QCOMPARE(b.readFile("Img/new.jpg"), chosen);
    QCOMPARE(part<QLabel>(window, "imgMod")->pixmap().size(), QSize(120, 80));
    QCOMPARE(window.mainSurface()->ItemRecords.front()->x1, 4321);
    list->setCurrentIndex(1);
    QCOMPARE(
        b.readFile("Img/card_portrait.jpg"),
        database->value("select Picture from ModPictures where PicName='card_portrait.jpg'").toByteArray());
    // Written whole: nothing else is left in the folder.
    QCOMPARE(QDir(b.file("Img")).entryList(QDir::Files | QDir::Hidden),
             QStringList({"card_portrait.jpg", "new.jpg"}));
}

// A computer whose Img/ lacks a template's picture proves the card with the
// picture the server keeps, and writes nothing into Img/: the print command
// through the real program, the preview and the wizard's proof through the
// picture they read.
void TestServerMode::proofOfAPictureOnlyOnTheServer() {
    QJ_REQUIRE_PG_SERVER(server);
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    {
        TempProgramFolder samples;
        initTestServerDatabase(server, *database, samples.file("Img/"));
    }
    // The server's picture differs from the sample beside the program: the proof shows which one it has.
    const QByteArray serverPicture = pictureBytes(Qt::darkGreen);
    database->exec("update ModPictures set Picture=decode('" + serverPicture.toHex() +
                   "', 'hex') where PicName='card_landscape.jpg'");
    database->exec("delete from ModPictures where PicName='card_portrait.jpg'");

    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    QDir().mkpath(folder.file("fonts"));
    QVERIFY(QFile::copy(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"), folder.file("fonts/fonts.conf")));
    folder.writeFile(ProductConfigFileName, server.productConfig(database->name()));
    QTemporaryDir out;
    const QString proof = out.filePath("proof.pdf");
    const Result proved =
        runQingjian({"print", "--template", "横式请柬 240×170", "--proof", "--pdf", proof}, folder.path());
    QVERIFY2(proved.exitCode == 0, qPrintable(proved.err));
    QCOMPARE(proved.out.trimmed(), QStringLiteral("printed a proof"));
    QProcess images;
    images.start("pdfimages", {"-list", proof});
    QVERIFY(images.waitForFinished(60000));
    const QStringList listed =
        QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(listed.size(), 1);
    // page num type width height ...: the server's picture of 120 × 80 pixels.
    QCOMPARE(listed[0].simplified().split(' ').mid(2, 3), QStringList({"image", "120", "80"}));
    QCOMPARE(QDir(folder.file("Img")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());

    // What the preview and the wizard's proof read; a picture the server lacks too is missing, from Img/.
    ScriptedDialogs dialogs;
    TestDataModule module;
    QVERIFY(module.reconnect(folder));
    const CardPicture landscape = loadCardPicture("card_landscape.jpg");
    QCOMPARE(landscape.status, JpegLoadStatus::Ok);
    QCOMPARE(landscape.image.size(), QSize(120, 80));
    const CardPicture portrait = loadCardPicture("card_portrait.jpg");
    QCOMPARE(portrait.status, JpegLoadStatus::Missing);
    QCOMPARE(cardPictureProblem(portrait, ProofPictureMissingText, ProofPictureUnsupportedText),
             ProofPictureMissingText + folder.file("Img/card_portrait.jpg"));
    QCOMPARE(QDir(folder.file("Img")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
}

// The server goes away after the items were written and before the template's
// row: the designer says nothing was saved, and the server holds no part of it.
void TestServerMode::serverLostWhileSaving() {
    QJ_REQUIRE_PG_SERVER(server);
    Q_UNUSED(server)
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QVERIFY(module.connect(folder, Engine::Server));
    PgTestDatabase& database = *module.database();
    const QStringList before = serverContent(database);
    database.exec("create function stop() returns trigger language plpgsql as $$ begin "
                  "perform pg_terminate_backend(pg_backend_pid()); return new; end $$; "
                  "create trigger stop before update on ModList for each row execute function stop()");
    QTemporaryDir elsewhere;
    const QByteArray chosen = pictureBytes(Qt::darkBlue);
    {
        QFile file(elsewhere.filePath("new.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(chosen) == chosen.size());
    }
    auto designer = openDesigner(1);
    dialogs.files << elsewhere.filePath("new.jpg");
    designer->edtPicButtonClick();
    for (const auto& record : designer->designSurface()->ItemRecords)
        record->x1 += 50;
    part<QLineEdit>(*designer, "edtModName")->setText("不该保存");
    dialogs.shown.clear();
    designer->btnSaveClick();
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().first().startsWith(TfrmModDesign::NothingSavedText),
             qPrintable(dialogs.texts().first()));
    QVERIFY(!designer->templateSaved());
    QCOMPARE(serverContent(database), before);
}

// The window's server process stops answering as the designer opens: the designer
// says so at the limit instead of waiting with it, and the window goes on, on a new
// connection.
void TestServerMode::serverStopsAnsweringTheWindow() {
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QVERIFY(module.connect(folder, Engine::Server));
    FakeCupsQueues cups;
    TfrmMain window;
    MainWindowFixture::start(window);
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
    const QString title = part<QLineEdit>(*openDesigner(1), "edtModName")->text();
    QVERIFY(!title.isEmpty());

    StoppedServerProcess stopped(server);
    QVERIFY(stopped.isStopped());
    auto designer = openDesigner(1);
    QVERIFY2(dialogs.texts().join('|').contains(serverNotRespondingText()),
             qPrintable(dialogs.texts().join('|')));
    stopped.release();
    designer.reset();

    dialogs.shown.clear();
    part<QComboBox>(window, "edtModList")->setCurrentIndex(1);
    QCOMPARE(ActiveTemplate.TabID, 2);
    QCOMPARE(part<QLineEdit>(*openDesigner(1), "edtModName")->text(), title);
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
}

void TestServerMode::serverStopsAnsweringACommand_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("qingjian db init") << "db";
    QTest::newRow("qingjian print") << "print";
}

// A command whose statement the server does not answer ends with status 1 and
// says so, at the limit; nothing is changed. The server here waits for a lock
// that another connection holds (longer than the limit).
void TestServerMode::serverStopsAnsweringACommand() {
    QFETCH(QString, command);
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    folder.writeFile(ProductConfigFileName, server.productConfig(database->name()));
    if (command == "print")
        initTestServerDatabase(server, *database, folder.file("Img/"));
    const QString before = databaseShape(*database);
    // The advisory lock of a fill, and every table's.
    database->exec("begin; select pg_advisory_xact_lock(" + QString::number(0x716a66696c6cLL) + ")");
    if (command == "print")
        database->exec("lock table ModList in access exclusive mode");
    setServerStatementLimit(std::chrono::seconds(1));
    const auto restore = qScopeGuard([] { setServerStatementLimit({}); });
    QTemporaryDir out;
    QString told;
    const int status = runCapturingStderr(
        [&] {
            return command == "db" ? runDb(folder, {"db", "init"})
                                   : runPrintCommand({"qingjian", "--home", folder.path(), "--guest", "张三",
                                                      "--pdf", out.filePath("cards.pdf")});
        },
        told);
    database->exec("rollback");
    QCOMPARE(status, 1);
    QVERIFY2(told.contains(serverNotRespondingText()), qPrintable(told));
    QCOMPARE(databaseShape(*database), before);
    QVERIFY(!QFile::exists(out.filePath("cards.pdf")));
}

void TestServerMode::unreadableProductConfig_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // a part of the reason told; empty: nothing there, the file mode
    QTest::newRow("directory") << "directory"
                               << "是一个文件夹，不是普通文件";
    QTest::newRow("FIFO") << "fifo"
                          << "是一个 FIFO（命名管道），不是普通文件";
    QTest::newRow("over 16 MB") << "large"
                                << "文件太大，超过 16777216 字节";
    QTest::newRow("UTF-16 with its BOM") << "utf16"
                                         << "既不是 GBK，也不是带 BOM 的 UTF-8";
    QTest::newRow("UTF-16 without a BOM") << "utf16 no bom"
                                          << "文件中有 NUL 字符";
    QTest::newRow("bytes that are no GBK") << "bad gbk"
                                           << "既不是 GBK，也不是带 BOM 的 UTF-8";
    QTest::newRow("bytes that are no UTF-8 after its BOM") << "bad utf8"
                                                           << "其中有不是 UTF-8 的字节";
    QTest::newRow("link to nothing") << "dangling link"
                                     << "的符号链接，而“";
    QTest::newRow("no permission to read") << "unreadable"
                                           << "没有读取权限";
    QTest::newRow("absent") << "absent"
                            << "";
}

// A "Product.ini" that is there but cannot be read may name the template server:
// the window, the print command and the database command refuse to start, name
// the file and the reason, and never use the database file beside the program.
// Only a "Product.ini" that is not there at all means the database file.
void TestServerMode::unreadableProductConfig() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TempProgramFolder folder;
    const QString path = folder.file(ProductConfigFileName);
    // A configuration that selects a server nobody runs: were it read, the start would fail otherwise.
    const QString config = "[Product]\r\nRecord=Qingjian|6A1F3C9E0B7D4E2A8C5F1D3B9E7A2C4F|1.0\r\n"
                           "SqlServerSignature=6A1F3C9E0B7D4E2A8C5F1D3B9E7A2C4F\r\n[Database]\r\nServer=" +
                           folder.file("nowhere") + "\r\nUserID=qingjian\r\n";
    // Root reads any file: the commands then run as nobody, for whom the folder is opened.
    const bool asNobody = kind == "unreadable" && ::geteuid() == 0;
    if (kind == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "large") {
        folder.writeFile(ProductConfigFileName, config.toUtf8());
        QVERIFY(QFile::resize(path, 16 * 1024 * 1024 + 1)); // sparse
    } else if (kind == "utf16" || kind == "utf16 no bom") {
        auto encoder =
            QStringEncoder(QStringEncoder::Utf16LE,
                           kind == "utf16" ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        folder.writeFile(ProductConfigFileName, encoder.encode(config));
    } else if (kind == "bad gbk") {
        folder.writeFile(ProductConfigFileName, config.toUtf8() + "Note=\xFF\xFE\r\n");
    } else if (kind == "bad utf8") {
        folder.writeFile(ProductConfigFileName, "\xEF\xBB\xBF" + config.toUtf8() + "Note=\xC3\x28\r\n");
    } else if (kind == "dangling link") {
        QVERIFY(QFile::link(folder.file("gone.ini"), path));
    } else if (kind == "unreadable") {
        folder.writeFile(ProductConfigFileName, config.toUtf8());
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        if (asNobody) // nobody reaches the folder and what it reads before the configuration
            QVERIFY(QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ExeOther |
                                                             QFile::ReadOther));
    }

    QTemporaryDir out;
    QVERIFY(QFile::setPermissions(out.path(),
                                  QFile::permissions(out.path()) | QFile::ExeOther | QFile::WriteOther));
    const QString pdf = out.filePath("cards.pdf");
    const Result printed = runQingjian({"print", "--guest", "张三", "--pdf", pdf}, folder.path(), asNobody);
    const Result filled = runQingjian({"db", "init"}, folder.path(), asNobody);
    if (reason.isEmpty()) {
        QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(filled.exitCode, 2);
        QVERIFY2(filled.err.contains("does not select the template server"), qPrintable(filled.err));
    } else {
        QVERIFY2(printed.exitCode != 0, qPrintable(printed.err));
        QVERIFY2(printed.err.contains(TDM::ProductConfigUnreadableText.left(12)) &&
                     printed.err.contains(path) && printed.err.contains(reason),
                 qPrintable(printed.err));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY2(filled.exitCode != 0, qPrintable(filled.err));
        QVERIFY2(filled.err.contains(path + " cannot be read") && filled.err.contains(reason),
                 qPrintable(filled.err));
    }

    if (asNobody)
        return; // the window runs in this process, as root
    ScriptedDialogs dialogs;
    TestDataModule module;
    FakeCupsQueues cups;
    TfrmMain window;
    MainWindowFixture::start(window);
    QVERIFY(!SqlServerMode);
    if (reason.isEmpty()) {
        QVERIFY(DM->Connected());
        QCOMPARE(DM->DatabasePath(), folder.file("Tolvane.dll"));
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join('|')));
        QCOMPARE(ActiveTemplate.TabID, 1);
        return;
    }
    QVERIFY(DM->TerminateRequested());
    QVERIFY(!DM->Connected());
    QCOMPARE(dialogs.texts(),
             QStringList{TDM::ProductConfigUnreadableText + path + "\r" + DM->ConnectFailureReason()});
    QVERIFY2(DM->ConnectFailureReason().contains(reason), qPrintable(DM->ConnectFailureReason()));
    QCOMPARE(part<QComboBox>(window, "edtModList")->count(), 0);
    QCOMPARE(ActiveTemplate.TabID, 0);
}

QTEST_MAIN(TestServerMode)
#include "test_servermode.moc"
