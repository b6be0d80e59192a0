// The data module and the settings routines, against a temporary copy of the
// sample database and a temporary "Setting.ini".
#include "AppState.h"
#include "Clock.h"
#include "ProductConfig.h"
#include "ProfileFile.h"
#include "Settings.h"
#include "TDM.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestData : public QObject {
    Q_OBJECT

private slots:
    void nullDefaultExpr_data();
    void nullDefaultExpr();
    void templateListSqlRunsInBothDialects();
    void itemListSqlTreatsNullAsVisible();
    void getDateAnswersTheClock();

    void connectFailures_data();
    void connectFailures();
    void connectLooksUpRelativeNameThenProgramFolder();

    void readParameter_data();
    void readParameter();
    void showMessageBoxKinds_data();
    void showMessageBoxKinds();

    void readSetting_data();
    void readSetting();
    void writeSettingTexts();
    void productConfigurationSelectsDatabaseKind();

    void queryEditsAndAppendsRows();
};

void TestData::nullDefaultExpr_data() {
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("def");
    QTest::addColumn<bool>("quote");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file, quoted") << false << "0" << true << "iif(isnull(Hide),'0',Hide)";
    QTest::newRow("server, quoted") << true << "0" << true << "isnull(Hide,'0')";
    QTest::newRow("file, plain") << false << "0" << false << "iif(isnull(Hide),0,Hide)";
    QTest::newRow("server, plain") << true << "0" << false << "isnull(Hide,0)";
    QTest::newRow("quote doubled") << false << "it's" << true << "iif(isnull(Hide),'it''s',Hide)";
}

void TestData::nullDefaultExpr() {
    QFETCH(bool, server);
    QFETCH(QString, def);
    QFETCH(bool, quote);
    QFETCH(QString, expected);
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    TestDataModule module;
    SqlServerMode = server;
    QCOMPARE(DM->NullDefaultExpr(QStringLiteral("Hide"), def, quote), expected);
}

// The list statement, in either dialect, on rows whose Hide is null, 0, 1 and -1.
void TestData::templateListSqlRunsInBothDialects() {
    TempProgramFolder folder;
    TestDataModule module;
    QVERIFY(module.connect(folder));
    execSql("delete from ModList");
    execSql("insert into ModList (TabID, Title, Hide, iSort) values (1,'null',NULL,3),(2,'zero',0,1),"
            "(3,'one',1,0),(4,'minus',-1,0),(5,'text zero','0',2),(6,'zero too',0,1)");
    for (const bool server : {false, true}) {
        SqlServerMode = server;
        Query query;
        QString error;
        DM->OpenQuery("select * from ModList where " + DM->NullDefaultExpr("Hide", "0", true) +
                          "=0 order by iSort,tabid",
                      query, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList titles;
        for (; !query.Eof(); query.Next())
            titles << query.FieldByName("Title").toString();
        QCOMPARE(titles, QStringList({"zero", "zero too", "text zero", "null"}));
    }
}

void TestData::itemListSqlTreatsNullAsVisible() {
    TempProgramFolder folder;
    TestDataModule module;
    QVERIFY(module.connect(folder));
    execSql("delete from ModItems");
    execSql("insert into ModItems (TabID, Note, hidden) values (7,'A',NULL),(7,'B',0),(7,'C',1),(8,'D',0)");
    Query query;
    QString error;
    DM->OpenQuery("select * from ModItems where " + DM->NullDefaultExpr("hidden", "0", true) +
                      "=0 and TabID=7",
                  query, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(query.RecordCount(), 2);
    QCOMPARE(query.FieldByName("note").toString(), QString("A")); // column names ignore letter case
}

void TestData::getDateAnswersTheClock() {
    TempProgramFolder folder;
    TestDataModule module;
    QVERIFY(module.connect(folder));
    Clock::setFixed(QDateTime(QDate(2011, 10, 25), QTime(9, 7, 2)));
    Query query;
    query.Open("select getdate()");
    Clock::setFixed(std::nullopt);
    QCOMPARE(query.Field(0).toString().left(19), QString("2011-10-25 09:07:02"));
}

void TestData::connectFailures_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not SQLite") << QByteArray("Standard Jet DB\0garbage garbage garbage", 40) << false;
    QTest::newRow("empty file") << QByteArray("") << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

// Every failure gives the one notice, asks the program to end and leaves the file as it was.
void TestData::connectFailures() {
    QFETCH(QByteArray, content);
    QFETCH(bool, asFolder);
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    const QString path = folder.file("Tolvane.dll");
    if (asFolder)
        QDir().mkpath(path);
    else if (!content.isNull())
        folder.writeFile("Tolvane.dll", content);
    ScriptedDialogs dialogs;
    TestDataModule module;
    QVERIFY(!module.connect(folder));
    QVERIFY(DM->TerminateRequested());
    QCOMPARE(dialogs.texts(), QStringList({TDM::ConnectFailedText}));
    QCOMPARE(dialogs.shown.first().kind, MessageKind::Information);
    if (!asFolder) {
        QCOMPARE(QFile::exists(path), !content.isNull());
        if (!content.isNull())
            QCOMPARE(folder.readFile("Tolvane.dll"), content);
    }
}

void TestData::connectLooksUpRelativeNameThenProgramFolder() {
    TempProgramFolder folder;
    TestDataModule module;
    const QString previous = QDir::currentPath();
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    QVERIFY(DM->ConnectDatabase("", "", "", "Tolvane.dll"));
    QCOMPARE(DM->DatabasePath(), folder.file("Tolvane.dll"));
    // A file of that name in the current folder wins.
    QVERIFY(QFile::copy(folder.file("Tolvane.dll"), elsewhere.filePath("Tolvane.dll")));
    QVERIFY(DM->ConnectDatabase("", "", "", "Tolvane.dll"));
    QCOMPARE(DM->DatabasePath(), QString("Tolvane.dll"));
    QDir::setCurrent(previous);
}

void TestData::readParameter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("text") << "软件名称" << 0 << QVariant("结婚请柬打印软件");
    QTest::newRow("value") << "默认字体" << 1 << QVariant(12);
    QTest::newRow("null remark gives value default") << "默认字体" << 2 << QVariant("vd");
    QTest::newRow("missing row, text default") << "没有" << 0 << QVariant("td");
    QTest::newRow("missing row, value default") << "没有" << 1 << QVariant("vd");
    QTest::newRow("quote in name") << "it's" << 0 << QVariant("quoted");
}

void TestData::readParameter() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QVariant, expected);
    TempProgramFolder folder;
    TestDataModule module;
    QVERIFY(module.connect(folder));
    execSql("delete from CSB");
    execSql("insert into CSB values (1,'软件名称','结婚请柬打印软件',1,NULL),(2,'默认字体','宋体',12,NULL),"
            "(1,'it''s','quoted',NULL,NULL)");
    const int tag = name == "默认字体" ? 2 : 1;
    const QVariant result = DM->ReadParameter(tag, name, QString("td"), QString("vd"), kind);
    QCOMPARE(result.toString(), expected.toString());
}

void TestData::showMessageBoxKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("title");
    QTest::newRow("information") << 0 << false << true << "信息";
    QTest::newRow("warning") << 1 << false << true << "警告";
    QTest::newRow("error") << 2 << false << true << "异常";
    QTest::newRow("question, yes") << 3 << true << true << "询问";
    QTest::newRow("question, no") << 3 << false << false << "询问";
    QTest::newRow("other kind") << 7 << true << false << "";
}

void TestData::showMessageBoxKinds() {
    QFETCH(int, kind);
    QFETCH(bool, answer);
    QFETCH(bool, expected);
    QFETCH(QString, title);
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    ScriptedDialogs dialogs;
    dialogs.answers = {answer};
    TestDataModule module;
    QCOMPARE(DM->ShowMessageBox("text", kind), expected);
    QCOMPARE(dialogs.shown.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty())
        QCOMPARE(dialogs.shown.first().title, title);
}

void TestData::readSetting_data() {
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("def");
    QTest::addColumn<QVariant>("expected");
    const QByteArray gbk = QByteArray::fromHex("5b4d61696e5d0d0a") +                       // [Main]
                           QByteArray::fromHex("c4acc8cfc4a3b0e549443d330d0a") +           // 默认模板ID=3
                           QByteArray::fromHex("c8d5c6dab4f3d0b43d0d0a") +                 // 日期大写=
                           "[QJDATA]\r\n" + QByteArray::fromHex("d0c2c0c93dd5c5c8fd0d0a"); // 新郎=张三
    QTest::newRow("no file: default as is") << QByteArray() << "Main"
                                            << "默认模板ID" << QVariant(0) << QVariant(0);
    QTest::newRow("stored GBK value") << gbk << "Main"
                                      << "默认模板ID" << QVariant(0) << QVariant("3");
    QTest::newRow("section case ignored") << gbk << "MAIN"
                                          << "默认模板ID" << QVariant(0) << QVariant("3");
    QTest::newRow("present but empty") << gbk << "Main"
                                       << "日期大写" << QVariant(true) << QVariant("");
    QTest::newRow("missing key: default as text") << gbk << "Main"
                                                  << "别的" << QVariant(true) << QVariant("True");
    QTest::newRow("Chinese value") << gbk << "qjdata"
                                   << "新郎" << QVariant("") << QVariant("张三");
    QTest::newRow("empty section") << gbk << ""
                                   << "默认模板ID" << QVariant(5) << QVariant(5);
    QTest::newRow("empty key") << gbk << "Main"
                               << "" << QVariant(5) << QVariant(5);
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[Main]\r\n默认模板ID=2\r\n") << "Main"
                                    << "默认模板ID" << QVariant(0) << QVariant("2");
}

void TestData::readSetting() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QVariant, def);
    QFETCH(QVariant, expected);
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    if (!file.isNull())
        folder.writeFile(SettingFileName, file);
    const QVariant result = ReadSetting(QString(), section, key, def);
    QCOMPARE(result.typeId(), expected.typeId());
    QCOMPARE(result, expected);
}

void TestData::writeSettingTexts() {
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    QVERIFY(WriteSetting(QString(), "Main", "日期大写", true));
    QVERIFY(WriteSetting(QString(), "Main", "默认模板ID", 3));
    QVERIFY(WriteSetting(QString(), "QJDATA", "厅/包厢", QString("二楼 牡丹厅")));
    QVERIFY(!WriteSetting(QString(), "", "默认模板ID", 1));
    QVERIFY(!WriteSetting(QString(), "Main", "", 1));
    const QByteArray bytes = folder.readFile(SettingFileName);
    QVERIFY(bytes.contains(QByteArray::fromHex("c8d5c6dab4f3d0b4") + "=True\r\n")); // GBK key
    QVERIFY(bytes.contains(QByteArray::fromHex("c4acc8cfc4a3b0e54944") + "=3\r\n"));
    QCOMPARE(ReadSetting(QString(), "QJDATA", "厅/包厢", QString()).toString(), QString("二楼 牡丹厅"));
    QCOMPARE(settingToInt(ReadSetting(QString(), "Main", "默认模板ID", 0), -1), 3);
    QCOMPARE(settingToBool(ReadSetting(QString(), "Main", "日期大写", false), false), true);
    // A word where a number or a flag belongs counts as the caller's fallback.
    QCOMPARE(settingToInt(QVariant("abc"), 7), 7);
    QCOMPARE(settingToBool(QVariant("yes please"), false), false);

    // An unwritable file reaches the caller and leaves nothing behind.
    folder.writeFile("blocker", "x");
    QVERIFY_THROWS_EXCEPTION(ProfileWriteError,
                             WriteSetting(folder.file("blocker/Setting.ini"), "Main", "k", 1));
}

void TestData::productConfigurationSelectsDatabaseKind() {
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    QVERIFY(!ProductConfig::load(folder.file(ProductConfigFileName)).asksForSqlServer());
    folder.writeFile(
        ProductConfigFileName,
        "[Product]\r\nRecord=Qingjian|ABC|1\r\nSqlServerSignature=abd\r\n[Database]\r\nPassword=pw\r\n");
    ProductConfig config = ProductConfig::load(folder.file(ProductConfigFileName));
    QVERIFY(config.present);
    QCOMPARE(config.databasePassword, QString("pw"));
    QVERIFY(!config.asksForSqlServer());
    config.sqlServerSignature = "abc";
    QVERIFY(config.asksForSqlServer());
    config.sqlServerSignature.clear();
    config.record = "Qingjian||1";
    QVERIFY(!config.asksForSqlServer());
}

void TestData::queryEditsAndAppendsRows() {
    TempProgramFolder folder;
    TestDataModule module;
    QVERIFY(module.connect(folder));
    Query query;
    query.Open("select * from ModList where TabID=1");
    query.Edit();
    query.SetField("Title", "改过的");
    query.SetField("left", 12);
    query.Post();
    query.Open("select * from ModList where TabID=1");
    QCOMPARE(query.FieldByName("Title").toString(), QString("改过的"));
    QCOMPARE(query.FieldByName("Left").toInt(), 12);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.FieldByName("NoSuchColumn"));

    query.Open("select * from ModItems where TabID=1");
    const int before = query.RecordCount();
    query.Append();
    query.SetField("TabID", 1);
    query.SetField("Note", "NEW");
    query.Post();
    query.Open("select * from ModItems where TabID=1");
    QCOMPARE(query.RecordCount(), before + 1);
}

QTEST_MAIN(TestData)
#include "test_data.moc"
