// Server mode as a user meets it: `qingjian db init` and `qingjian db copy` fill
// the template server; two program folders share its templates and pictures; a
// save that loses the server half-way leaves nothing half-written.
#include "AppState.h"
#include "DatabaseCommand.h"
#include "MainWindowFixture.h"
#include "ProductConfig.h"
#include "Schema.h"
#include "TfrmModDesign.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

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

std::unique_ptr<TfrmModDesign> openDesigner(int tabId) {
    auto window = std::make_unique<TfrmModDesign>();
    window->TemplateID = tabId;
    window->show();
    QTimer* timer = part<QTimer>(*window, "TimInit");
    if (!QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000))
        qFatal("the designer did not start");
    return window;
}

} // namespace

class TestServerMode : public QObject {
    Q_OBJECT
private slots:
    void dbInit();
    void dbCopy();
    void dbCommandMistakes_data();
    void dbCommandMistakes();
    void twoProgramFoldersShareTheServer();
    void serverLostWhileSaving();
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

QTEST_MAIN(TestServerMode)
#include "test_servermode.moc"
