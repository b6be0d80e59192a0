// The data module and the settings routines, against a temporary copy of the
// sample database and a temporary "Setting.ini".
#include "AppState.h"
#include "Clock.h"
#include "ProductConfig.h"
#include "ProfileFile.h"
#include "ServerWatchdog.h"
#include "Settings.h"
#include "SqliteDriver.h"
#include "TDM.h"
#include "TestSupport.h"

#include "Schema.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

// Drives the data module, the settings routines and the product configuration against throwaway
// program folders. The tests build a TestDataModule and then reach the code under test through the
// global DM, while ScriptedDialogs answers and records the notices. TestData works on the SQLite
// file and on plain files, TestDataEngines repeats one set of tests for each database engine, and
// TestServerConnection needs a PostgreSQL server. The functions main() calls run the three classes
// one after the other in one process, so globals such as SqlServerMode, the fixed clock, the
// current folder and environment variables carry over unless a test puts them back.
class TestData : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its rows by name: it calls the slot with the _data ending first,
    // then the test once for each row added there. Rename both together, or the test runs without
    // its rows and QFETCH finds no column to read.
    void nullDefaultExpr_data();
    void nullDefaultExpr();

    void connectFailures_data();
    void connectFailures();
    void connectUsesOnlyTheProgramFolder();
    void damageCheckOncePerChange_data();
    void damageCheckOncePerChange();
    void readOnlyDatabaseStillReads_data();
    void readOnlyDatabaseStillReads();
    void migratesVersion1Database();

    void transactionFailures_data();
    void transactionFailures();

    void showMessageBoxKinds_data();
    void showMessageBoxKinds();

    void readSetting_data();
    void readSetting();
    void writeSettingTexts();
    void readOnlySettingsReadOneState();
    void sqliteDriverAnswersAsQtsPlugin();
    void productConfigurationSelectsDatabaseKind();
};

// What the program asks of either database: the file and the template server,
// from one table.
class TestDataEngines : public QObject {
    Q_OBJECT

private slots:
    // Rows added in this slot are global to the class: Qt Test goes through all the tests below
    // once for each of them, with init() and cleanup() around every single run.
    void initTestCase_data();
    void init();
    void cleanup();

    void templateListSqlRunsInBothDialects();
    void itemListSqlTreatsNullAsVisible();
    void getDateAnswersTheClock();
    void transactionRollsBackUncommitted();
    void queryErrorsNameTheStatement();
    void readParameter_data();
    void readParameter();
    void queryEditsAndAppendsRows();
    void queryShowsWhatItWrote();

private:
    // The order of these two members matters. Members are destroyed in reverse order, so the
    // module with its open database goes before the folder that holds the database file, just as
    // in cleanup().
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TestDataModule> module;
};

void TestDataEngines::initTestCase_data() {
    addEngineRows();
}

void TestDataEngines::init() {
    // A test skipped in init() left its module and folder: they go first.
    module.reset();
    // Both old objects are released before new ones are built. An assignment from make_unique
    // constructs the new object first and destroys the old one afterwards, so without the resets
    // two folders, and then two modules, would exist at the same time.
    folder.reset();
    folder = std::make_unique<TempProgramFolder>();
    module = std::make_unique<TestDataModule>();
    QJ_CONNECT(*module, *folder);
}

void TestDataEngines::cleanup() {
    module.reset();
    folder.reset();
}

void TestData::nullDefaultExpr_data() {
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("def");
    QTest::addColumn<bool>("quote");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file, quoted") << false << "0" << true << "iif(isnull(Hide),'0',Hide)";
    QTest::newRow("server, quoted") << true << "0" << true << "isnull(Hide,'0')";
    QTest::newRow("file, plain") << false << "0" << false << "iif(isnull(Hide),0,Hide)";
    QTest::newRow("server, plain") << true << "0" << false << "isnull(Hide,0)";
    // A quote inside a quoted default has to be doubled, or the SQL literal would end early: it's
    // must come out as 'it''s'. The plain form, with quote false, puts the default into the
    // expression as it stands, which suits numbers.
    QTest::newRow("quote doubled") << false << "it's" << true << "iif(isnull(Hide),'it''s',Hide)";
}

void TestData::nullDefaultExpr() {
    QFETCH(bool, server);
    QFETCH(QString, def);
    QFETCH(bool, quote);
    QFETCH(QString, expected);
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    TestDataModule module;
    // The dialect follows this global flag and not the kind of connection, so the expression can
    // be tested in both forms without any database, in an empty folder.
    SqlServerMode = server;
    QCOMPARE(DM->NullDefaultExpr(QStringLiteral("Hide"), def, quote), expected);
}

// The list statement, in either dialect, on rows whose Hide is null, 0, 1 and -1.
void TestDataEngines::templateListSqlRunsInBothDialects() {
    execSql("delete from ModList");
    // Worked through: 'one' and 'minus' are not 0 and drop out, although their iSort of 0 would
    // put them first. The null counts as 0 and stays. The rest sort by iSort and then TabID: zero
    // (1, 2), zero too (1, 6), text zero (2, 5), null (3, 1).
    execSql("insert into ModList (TabID, Title, Hide, iSort) values (1,'null',NULL,3),(2,'zero',0,1),"
            "(3,'one',1,0),(4,'minus',-1,0),(5,'text zero','0',2),(6,'zero too',0,1)");
    // The file runs both forms; the server the form that server mode writes.
    const QList<bool> dialects =
        currentEngine() == Engine::File ? QList<bool>{false, true} : QList<bool>{true};
    for (const bool server : dialects) {
        // Switching the flag changes only what NullDefaultExpr writes; the open connection stays
        // the same. On the file the second round therefore sends isnull(Hide,'0'), the server's
        // form, to SQLite and expects the same titles.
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

void TestDataEngines::itemListSqlTreatsNullAsVisible() {
    execSql("delete from ModItems");
    // Template 7 has a null, a 0 and a 1 in hidden. The null is read as 0, so A and B are left, C
    // is hidden, and D falls out because it belongs to template 8. That gives the count of 2
    // below.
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

// On the file getdate() is the program's clock; on the server it is the server's.
void TestDataEngines::getDateAnswersTheClock() {
    Clock::setFixed(QDateTime(QDate(2011, 10, 25), QTime(9, 7, 2)));
    Query query;
    query.Open("select getdate()");
    const QDateTime fromServer = DM->CurrentDateTime(QString());
    // The clock is released before the first comparison. A failing QCOMPARE returns from the test
    // at once, and a clock still fixed in 2011 would then reach the tests that follow. Both values
    // were read while it was fixed.
    Clock::setFixed(std::nullopt);
    if (currentEngine() == Engine::File) {
        // The first 19 characters are the date and time down to the second; whatever follows them,
        // such as a fraction, does not count here.
        QCOMPARE(query.Field(0).toString().left(19), QString("2011-10-25 09:07:02"));
        return;
    }
    QVERIFY(SqlServerMode);
    // The server's answer is held against the real time, with a minute's allowance. An answer
    // taken from the fixed clock would be years away, so passing shows that neither getdate() nor
    // CurrentDateTime used the program's clock.
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY2(qAbs(query.Field(0).toDateTime().secsTo(now)) < 60, qPrintable(query.Field(0).toString()));
    QVERIFY2(qAbs(fromServer.secsTo(now)) < 60, qPrintable(fromServer.toString(Qt::ISODate)));
}

namespace {

// The ways connectFailures() spoils the database before connecting. Bytes, Truncated and Sql take
// their particulars from the detail column of the row: the new content, the length to cut to, or
// the statements to run. The others need none.
enum class Damage { Missing, Folder, Bytes, Truncated, Page, Sql, Locked };

// The rows of a SELECT as text, sorted.
QStringList rowsOf(const QString& connection, const QString& select) {
    // The false keeps Qt from opening the connection by itself when it is closed, so a listing is
    // taken only from a connection the caller has opened.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    // A statement that fails becomes a single line holding its error text, so the cause shows up
    // in the comparison of the listings and not as a mere lack of rows.
    if (!query.exec(select))
        return {query.lastError().text()};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // A null is spelled NULL because its text would otherwise be empty, the same as for a
        // column that holds empty text. A migration that turned one into the other would then go
        // unnoticed.
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.isNull(i) ? QString("NULL") : query.value(i).toString());
        rows << values.join('|');
    }
    // A SELECT without an ORDER BY promises no order, so the rows are sorted as text to make two
    // listings comparable.
    rows.sort();
    return rows;
}

// What a migration must keep: the rows of every table, the indexes, the id counters.
QStringList contentOf(const QString& connection) {
    // Each table's name stands on a line of its own before its rows. migratesVersion1Database()
    // relies on this: it finds the rows of ModList between the line ModList and the line ModItems,
    // so the order of the tables here must stay as it is. The rowid comes first in each row, so
    // that a renumbered row shows as a difference.
    QStringList content;
    for (const QString table : {"ModList", "ModItems", "ModItemLib", "CSB"})
        content << table << rowsOf(connection, "select rowid, * from " + table);
    content << rowsOf(connection, "select * from sqlite_sequence"); // its own row ids do not matter
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.exec("select name, tbl_name from sqlite_master where type='index' order by name");
    while (query.next())
        content << "index " + query.value(0).toString() + " on " + query.value(1).toString();
    return content;
}

} // namespace

void TestData::connectFailures_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QByteArray>("detail"); // the bytes, the length cut to, or SQL run on the sample copy
    QTest::addColumn<QString>("reason");
    QByteArray noise(8192, '\0');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated. The array is
    // filled as 8192 / 4 = 2048 words of four bytes.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QTest::newRow("missing") << Damage::Missing << QByteArray() << "数据库文件不存在";
    QTest::newRow("a folder") << Damage::Folder << QByteArray() << "数据库路径不是文件";
    // The length is given because the text has a zero byte in it, at which a plain C string would
    // end. The 40 bytes are the 15 characters before it, the zero, the 23 characters after it and
    // the closing zero.
    QTest::newRow("Jet file") << Damage::Bytes << QByteArray("Standard Jet DB\0garbage garbage garbage", 40)
                              << "文件不是数据库";
    // SQLite itself takes a file of no bytes for a new, empty database. The module has to refuse
    // it all the same, and as no database, not as one that lacks tables.
    QTest::newRow("empty file") << Damage::Bytes << QByteArray("") << "文件不是数据库";
    QTest::newRow("random bytes") << Damage::Bytes << noise << "文件不是数据库";
    QTest::newRow("cut in the first page") << Damage::Truncated << QByteArray("300") << "文件不是数据库";
    // The two cuts are told apart: with 300 bytes left the file no longer counts as a database,
    // while with 4096 it is still recognised as one and the loss is reported as damage.
    QTest::newRow("cut after the first page")
        << Damage::Truncated << QByteArray("4096") << "数据库文件已损坏";
    QTest::newRow("damaged page") << Damage::Page << QByteArray() << "数据库文件已损坏";
    QTest::newRow("locked") << Damage::Locked << QByteArray() << "数据库文件已被其他程序锁定";
    QTest::newRow("no ModItems") << Damage::Sql << QByteArray("drop table ModItems") << "缺少数据表 ModItems";
    QTest::newRow("no Zoom") << Damage::Sql << QByteArray("alter table ModList drop column Zoom")
                             << "数据表 ModList 缺少字段 Zoom";
    QTest::newRow("no FontUnderLine")
        << Damage::Sql << QByteArray("alter table ModItems drop column FontUnderLine")
        << "数据表 ModItems 缺少字段 FontUnderLine";
    QTest::newRow("newer schema")
        << Damage::Sql << QByteArray("pragma user_version = 99")
        << QString("数据库版本 99 高于本程序支持的版本 %1").arg(CurrentSchemaVersion);
}

// Every failure gives the one notice, with the file and the reason after it, asks
// the program to end, and leaves the file as it was.
void TestData::connectFailures() {
    QFETCH(Damage, damage);
    QFETCH(QByteArray, detail);
    QFETCH(QString, reason);
    TempProgramFolder folder(damage == Damage::Missing || damage == Damage::Folder
                                 ? TempProgramFolder::Content::Empty
                                 : TempProgramFolder::Content::Sample);
    const QString path = folder.file("Tolvane.dll");
    // Declared outside the switch so that the lock taken in the Locked case is still held when the
    // module tries to connect. It is let go only after the notices have been checked.
    std::unique_ptr<OtherConnection> holder;
    switch (damage) {
    case Damage::Missing:
        break;
    case Damage::Folder:
        QDir().mkpath(path);
        break;
    case Damage::Bytes:
        folder.writeFile("Tolvane.dll", detail);
        break;
    case Damage::Truncated:
        QVERIFY(QFile::resize(path, detail.toLongLong()));
        break;
    case Damage::Page:
        damageTablePage(path, "ModItems");
        break;
    case Damage::Sql:
        // The connection is a temporary and is destroyed at the end of this statement, so it is
        // gone before the file is read below and before the module connects.
        OtherConnection(path).exec(QString::fromUtf8(detail));
        break;
    case Damage::Locked:
        holder = std::make_unique<OtherConnection>(path);
        // The update stays uncommitted inside an exclusive transaction, which keeps other
        // connections from reading the file, not only from writing it.
        holder->exec("begin exclusive; update ModList set Title=Title");
        break;
    }
    // Taken after the damage is done and before connecting, so the comparison at the end shows
    // what the attempt to connect changed and nothing else.
    const QByteArray before = folder.readFile("Tolvane.dll");
    ScriptedDialogs dialogs;
    TestDataModule module;
    // The expected warning must be announced before the call that logs it. Qt Test also fails the
    // test if the message never comes, so this line checks the log entry as well as keeping the
    // output quiet.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot connect to the database"));
    QVERIFY(!module.connect(folder));
    QVERIFY(DM->TerminateRequested());
    QVERIFY(!DM->Connected());
    QCOMPARE(DM->ConnectFailureReason(), reason);
    // Comparing the whole list checks two things at once: that exactly one notice was shown, and
    // that its text is the fixed sentence, the full path and the reason, each parted by a carriage
    // return.
    QCOMPARE(dialogs.texts(), QStringList({TDM::ConnectFailedText + "\r" + path + "\r" + reason}));
    QCOMPARE(dialogs.shown.first().kind, MessageKind::Information);
    holder.reset();
    // SQLite by default creates a missing file when it opens it. This makes sure that a refused
    // start leaves no new database behind under a missing name, and that a folder of that name is
    // still a folder.
    QCOMPARE(QFileInfo(path).isFile(), damage != Damage::Missing && damage != Damage::Folder);
    QCOMPARE(folder.readFile("Tolvane.dll"), before);
}

void TestData::damageCheckOncePerChange_data() {
    QTest::addColumn<QString>("change"); // what happens to the database file between two starts
    QTest::addColumn<int>("checks");     // damage checks the second start runs
    QTest::addColumn<QString>("reason"); // why the second start refuses the file; empty: it connects
    QTest::newRow("unchanged") << "none" << 0 << "";
    // The print command opens the database only to read it, and records its check all the same.
    QTest::newRow("unchanged, the first start only reading") << "none, read-only first" << 0 << "";
    // A FIFO would block the writing of the record, and the start with it.
    QTest::newRow("unchanged, a FIFO where the record is written") << "none, FIFO first" << 0 << "";
    QTest::newRow("a page damaged") << "page" << 1 << "数据库文件已损坏";
    // Same size, same inode, modification time put back: only the change time tells.
    QTest::newRow("a page damaged, time put back") << "page, time back" << 1 << "数据库文件已损坏";
    QTest::newRow("written by another program") << "write" << 1 << "";
    QTest::newRow("replaced by a copy") << "copy" << 1 << "";
    QTest::newRow("a record of another size") << "record of another size" << 1 << "";
    QTest::newRow("a cut record") << "cut record" << 1 << "";
    // Written in the file system's clock step of the file's last change, a record proves nothing.
    QTest::newRow("a record as old as the file") << "record as old as the file" << 1 << "";
}

// The whole file is read for damage once after each change, not at every start.
void TestData::damageCheckOncePerChange() {
    QFETCH(QString, change);
    QFETCH(int, checks);
    QFETCH(QString, reason);
    TempProgramFolder folder;
    const QString path = folder.file("Tolvane.dll");
    const QString record = path + ".checked";
    // The first start's record then comes a clock step after the copy of the sample.
    const auto changeTime = [](const QString& file) {
        // The change time is returned as one number of nanoseconds so that two times compare
        // directly: 5 s and 20 ns give 5000000020. A file that cannot be examined gives -1, which
        // is earlier than any real time here.
        struct stat status {};
        return ::stat(QFile::encodeName(file).constData(), &status) == 0
                   ? qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec
                   : -1;
    };
    // The probe does not exist at first and counts as -1, so it is written at least once. It is
    // then rewritten until the file system stamps it later than the database. Waiting for the
    // stamp itself, and not for a fixed time, works whatever the length of the file system's clock
    // step.
    while (changeTime(folder.file("probe")) <= changeTime(path))
        folder.writeFile("probe", "a file written now");
    if (change == "none, FIFO first")
        QCOMPARE(::mkfifo(QFile::encodeName(record + ".part").constData(), 0644), 0);
    const int before = damageChecksRun();
    {
        // The inner block ends the first start completely: its module is destroyed before the file
        // is changed, so the second start can learn of the earlier check from the record on disk.
        TestDataModule module;
        module.dm.setOpenReadOnly(change == "none, read-only first");
        QVERIFY(module.connect(folder));
        QCOMPARE(DM->ReadOnly(), change == "none, read-only first");
    }
    // No record exists at the first start, so every row must run exactly one check here, including
    // the one that opens the database only to read it and the one with the FIFO in the way.
    QCOMPARE(damageChecksRun() - before, 1);
    QVERIFY(QFileInfo(record).isFile());

    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    // This matches two rows, "page" and "page, time back". Both damage the same table's page; only
    // the second goes on to put the times back.
    if (change.startsWith("page")) {
        damageTablePage(path, "ModItems");
        if (change == "page, time back") {
            // utimensat can set the access and modification times but not the change time, which
            // the system moves to the present with this very call. That is the one trace left for
            // the second start to notice.
            const timespec times[2] = {status.st_atim, status.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
        QCOMPARE(QFileInfo(path).size(), qint64(status.st_size));
    } else if (change == "write") {
        OtherConnection(path).exec("update ModList set Title = Title || '（新）'");
        // Confirms that the change time really moved. Were it still the same, the row would say
        // nothing about how a changed file is noticed.
        QVERIFY(changeTime(path) > qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec);
    } else if (change == "copy") {
        // The copy has the same bytes but is another file, with an inode and a change time of its
        // own, and the rename puts it in the database's place in one step. Equal content is not
        // enough to skip the check.
        QVERIFY(QFile::copy(path, path + ".copy"));
        QCOMPARE(::rename(QFile::encodeName(path + ".copy").constData(), QFile::encodeName(path).constData()),
                 0);
    } else if (change == "record of another size") {
        QByteArray facts = folder.readFile("Tolvane.dll.checked");
        const QByteArray size = QByteArray::number(qint64(status.st_size));
        // The size is searched for with a space on either side, so that its digits cannot match
        // inside a longer number. The check before the replacement keeps the row honest: had the
        // size not been found, the record would stay valid and the edit would do nothing.
        QVERIFY(facts.contains(" " + size + " "));
        facts.replace(" " + size + " ", " " + QByteArray::number(qint64(status.st_size) + 1) + " ");
        folder.writeFile("Tolvane.dll.checked", facts);
    } else if (change == "record as old as the file") {
        // The record's time is set equal to the database's change time, not before it. This pins
        // the limit: a record has to be later than the file's last change to count.
        const timespec times[2] = {status.st_ctim, status.st_ctim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(record).constData(), times, 0), 0);
    } else if (change == "cut record") {
        // One byte is missing at the end, as after a write that broke off. Such a record must
        // count as none, which costs one more check but does not refuse the database.
        folder.writeFile("Tolvane.dll.checked", folder.readFile("Tolvane.dll.checked").chopped(1));
    }

    // The counter runs on through the whole process, so the second start is measured from here.
    // For the damaged rows the one check counted is the one that refuses the file.
    const int second = damageChecksRun();
    ScriptedDialogs dialogs;
    TestDataModule module;
    if (!reason.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot connect to the database"));
    QCOMPARE(module.connect(folder), reason.isEmpty());
    QCOMPARE(damageChecksRun() - second, checks);
    QCOMPARE(DM->ConnectFailureReason(), reason);
}

void TestData::connectUsesOnlyTheProgramFolder() {
    TempProgramFolder folder;
    TestDataModule module;
    const QString previous = QDir::currentPath();
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    // A file of that name in the current folder is not looked at, nor changed.
    const QByteArray junk("junk that is no database");
    QFile current(elsewhere.filePath("Tolvane.dll"));
    QVERIFY(current.open(QIODevice::WriteOnly) && current.write(junk) == junk.size());
    current.close();
    // The result is kept and the current folder put back before anything is verified. A failing
    // QVERIFY returns at once, and the following tests would then run in a temporary folder that
    // has been deleted.
    const bool connected = DM->ConnectDatabase("", "", "", "Tolvane.dll");
    QDir::setCurrent(previous);
    QVERIFY(connected);
    QCOMPARE(DM->DatabasePath(), folder.file("Tolvane.dll"));
    QVERIFY(current.open(QIODevice::ReadOnly));
    QCOMPARE(current.readAll(), junk);
    // An absolute name is used as it is.
    const QString copy = elsewhere.filePath("copy.db");
    QVERIFY(QFile::copy(folder.file("Tolvane.dll"), copy));
    QVERIFY(DM->ConnectDatabase("", "", "", copy));
    QCOMPARE(DM->DatabasePath(), copy);
}

void TestData::readOnlyDatabaseStillReads_data() {
    QTest::addColumn<bool>("folderOnly"); // the folder is read-only, the file writable
    QTest::addColumn<int>("version");
    QTest::newRow("read-only file") << false << CurrentSchemaVersion;
    QTest::newRow("read-only folder") << true << CurrentSchemaVersion;
    QTest::newRow("read-only file of schema 1") << false << 1;
}

// Shows and reads as usual; every write fails with an error that names it; the
// file is never changed and no older schema is brought up to date.
void TestData::readOnlyDatabaseStillReads() {
    QFETCH(bool, folderOnly);
    QFETCH(int, version);
    TempProgramFolder folder;
    const QString path = folder.file("Tolvane.dll");
    // Only the version number is set back; the tables keep their current shape. That is enough
    // here, since the point is that the module notes the old number, warns and leaves it alone.
    if (version != CurrentSchemaVersion)
        OtherConnection(path).exec(QString("pragma user_version = %1").arg(version));
    const ReadOnlyPath readOnly(folderOnly ? folder.path() : path, folderOnly ? path : QString());
    // Where the path cannot be made read-only, the writes below could succeed and the row would
    // prove nothing, so it is skipped with the reason.
    if (!readOnly.error().isEmpty())
        QSKIP(qPrintable(readOnly.error()));
    const QByteArray before = folder.readFile("Tolvane.dll");
    const QStringList filesBefore = QDir(folder.path()).entryList(QDir::Files);
    ScriptedDialogs dialogs;
    TestDataModule module;
    if (version != CurrentSchemaVersion)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be written: schema version 1"));
    QVERIFY(module.connect(folder));
    QVERIFY(DM->ReadOnly());
    QVERIFY(dialogs.shown.isEmpty());
    Query query;
    query.Open("select * from ModItems where TabID=1 order by id");
    QVERIFY(query.RecordCount() > 10);

    // Edit() and SetField() work on the row in memory and raise nothing, even on a read-only
    // database. The error comes with Post(), which sends the UPDATE, and its text must name that
    // statement.
    query.Edit();
    query.SetField("x1", 1);
    try {
        query.Post();
        QFAIL("a write to a read-only database succeeded");
    } catch (const DatabaseError& error) {
        QVERIFY2(QString(error.what()).contains("; SQL: UPDATE \"ModItems\" SET \"x1\"=?"), error.what());
    }
    // The constructor is what throws: a transaction starts with BEGIN IMMEDIATE, which asks for
    // the right to write at once and so fails before any statement of the caller has run.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Transaction());
    QCOMPARE(folder.readFile("Tolvane.dll"), before);
    // No journal left behind; the record of the damage check beside the file is no part of the database.
    QStringList filesAfter = QDir(folder.path()).entryList(QDir::Files);
    // removeOne() does nothing when the name is not in the list, so the same lines serve both
    // cases: a record written beside a read-only file, and none where the folder cannot be written
    // to.
    filesAfter.removeOne("Tolvane.dll" + DamageCheckRecordSuffix);
    QCOMPARE(filesAfter, filesBefore);
    QCOMPARE(OtherConnection(path).value("pragma user_version").toInt(), version);
}

// A database of schema 1 is brought to the current schema with every row, id, index, id
// counter and column of its own as it was; its texts then compare without regard
// to letter case.
void TestData::migratesVersion1Database() {
    TempProgramFolder folder;
    const QString path = folder.file("Tolvane.dll");
    // The sample copy is removed first, so that the connection below starts a new file and builds
    // it from the old schema, followed by the seed rows that need its tables.
    QFile::remove(path);
    QFile schema(QStringLiteral(QJ_DATA_FIXTURES "/schema-v1.sql"));
    QFile seed(QStringLiteral(QJ_SEED_SQL));
    QVERIFY(schema.open(QIODevice::ReadOnly) && seed.open(QIODevice::ReadOnly));
    QStringList before;
    {
        OtherConnection old(path);
        old.exec(QString::fromUtf8(schema.readAll() + seed.readAll()));
        // Each statement prepares a later check. 'ABC' is looked up as 'abc' after the migration.
        // Row 950 is added and deleted, so the id counter stands at 950 while the highest id left
        // is 900. The extra column Remark must come through with its text.
        old.exec("insert into CSB values (3,'ABC','大写',1,NULL);"
                 "insert into ModItems (id, TabID, Note, Text) values (900, 9, 'Mixed', '留着');"
                 "insert into ModItems (id, TabID, Note) values (950, 9, 'gone');"
                 "delete from ModItems where id=950;"
                 "alter table ModItems add column Remark TEXT;" // a column of the user's own
                 "update ModItems set Remark='自己的' where id=900");
        QCOMPARE(old.value("pragma user_version").toInt(), 1);
        // Before the migration 'abc' does not find 'ABC'. The same search near the end finds the
        // row, which shows that the difference comes from the migration and was not there from the
        // start.
        QCOMPARE(old.value("select count(*) from CSB where csName='abc'").toInt(), 0);
        before = contentOf(old.connectionName());
    }
    // Each template gains its version, 0 with nobody named, and an empty sheet (the card's own
    // paper), after its own columns.
    QStringList migrated = before;
    // The rows of ModList lie between the two marker lines, both left out of the loop. The suffix
    // stands for four new columns: 0, two nulls and an empty text, which is why it ends with a
    // bar. A row "1|1|x" is expected as "1|1|x|0|NULL|NULL|".
    for (qsizetype i = migrated.indexOf("ModList") + 1; i < migrated.indexOf("ModItems"); ++i)
        migrated[i] += "|0|NULL|NULL|";
    TestDataModule module;
    QVERIFY(module.connect(folder));
    QCOMPARE(contentOf(TDM::ConnectionName), migrated);
    // Guards the comparison itself: two listings that both lacked the tables could be equal as
    // well, so a table and an index that must be there are looked for by name.
    QVERIFY(before.contains("ModItems") && before.contains("index ModItems_TabID on ModItems"));

    Query query;
    query.Open("pragma user_version");
    QCOMPARE(query.Field(0).toInt(), CurrentSchemaVersion);
    query.Open("select count(*) from ModPictures");
    QCOMPARE(query.Field(0).toInt(), 0);
    query.Open("select * from CSB where csName='abc'");
    QCOMPARE(query.FieldByName("csText").toString(), QString("大写"));
    query.Open("select * from ModItems where note='MIXED' and TabID=9");
    QCOMPARE(query.FieldByName("Remark").toString(), QString("自己的"));
    query.Open("select * from ModList where title='横式请柬 240×170'");
    QCOMPARE(query.RecordCount(), 1);
    query.Open("select * from ModItemLib where note=(select lower(note) from ModItemLib limit 1)");
    QCOMPARE(query.RecordCount(), 1);
    // The counter still remembers the deleted id.
    execSql("insert into ModItems (TabID, Note) values (9, 'new')");
    query.Open("select max(id) from ModItems");
    // The next id is one above the remembered 950. Had the migration rebuilt the table without its
    // counter, the new row would have followed 900 and received 901.
    QCOMPARE(query.Field(0).toInt(), 951);
}

// Who stands in the way of the transaction: no connection at all, a transaction already begun on
// the same connection, or another connection that is writing or reading.
enum class Holder { NotConnected, OwnTransaction, OtherWriter, OtherReader };

void TestData::transactionFailures_data() {
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<QString>("failing"); // the statement the error names
    QTest::newRow("not connected") << Holder::NotConnected << "BEGIN IMMEDIATE";
    QTest::newRow("a transaction already open") << Holder::OwnTransaction << "BEGIN IMMEDIATE";
    QTest::newRow("another program writing") << Holder::OtherWriter << "BEGIN IMMEDIATE";
    // A reader does not stop BEGIN IMMEDIATE, which only reserves the right to write. The commit
    // needs the file to itself and fails while the reader keeps its shared lock, so here the error
    // comes at the last step.
    QTest::newRow("another program reading") << Holder::OtherReader << "COMMIT";
}

// A transaction that cannot begin or commit throws, naming the statement; what it
// changed is rolled back and the connection is left without a transaction.
void TestData::transactionFailures() {
    QFETCH(Holder, holder);
    QFETCH(QString, failing);
    TempProgramFolder folder;
    TestDataModule module;
    std::unique_ptr<OtherConnection> other;
    if (holder != Holder::NotConnected) {
        QVERIFY(module.connect(folder));
        // SQLite waits this many milliseconds for a lock before it gives up. The short time keeps
        // the rows with a second connection quick; the locks are held until the end, so waiting
        // longer would not help.
        execSql("pragma busy_timeout = 50");
        other = std::make_unique<OtherConnection>(folder.file("Tolvane.dll"));
    }
    if (holder == Holder::OwnTransaction)
        execSql("begin");
    if (holder == Holder::OtherWriter)
        other->exec("begin immediate; update CSB set csText=csText");
    // A plain BEGIN takes no lock yet. The SELECT does, and because the transaction stays open the
    // shared lock outlasts the statement.
    if (holder == Holder::OtherReader)
        other->exec("begin; select count(*) from ModList");
    QString message;
    try {
        Transaction transaction;
        execSql("update ModList set Title='改了' where TabID=1");
        transaction.commit();
    } catch (const DatabaseError& error) {
        // The message stays empty when nothing is thrown, so the check below also fails if the
        // transaction went through without an error.
        message = error.what();
    }
    QVERIFY2(message.endsWith("; SQL: " + failing), qPrintable(message));
    if (holder == Holder::NotConnected)
        return;
    // The transaction begun by hand must have survived the failed attempt to open a second one.
    // This statement would itself fail if none were open.
    if (holder == Holder::OwnTransaction)
        execSql("rollback");
    // The other connection goes first, since its lock would stand in the way of the fresh
    // transaction at the end, which shows that the module's connection can begin and commit again.
    other.reset();
    QCOMPARE(OtherConnection(folder.file("Tolvane.dll")).value("select Title from ModList where TabID=1"),
             QVariant("横式请柬 240×170"));
    Transaction again;
    again.commit();
}

void TestDataEngines::transactionRollsBackUncommitted() {
    {
        // Leaving the block without commit() is what is tested: the destructor has to undo the
        // delete, as it also must when an exception leaves a block early.
        Transaction transaction;
        execSql("delete from ModItems");
    }
    Query query;
    query.Open("select count(*) from ModItems");
    QVERIFY(query.Field(0).toInt() > 0);
}

void TestDataEngines::queryErrorsNameTheStatement() {
    Query query;
    QString error;
    // Callers that drop the error text still leave it in the log.
    const bool server = currentEngine() == Engine::Server;
    // PostgreSQL folds names without quotes to lower case, so its message says nope, while SQLite
    // repeats the name as it was written. The statement at the end of the error keeps the caller's
    // spelling on both.
    const QString missing = server ? "ERROR:  relation \"nope\" does not exist" : "no such table: Nope";
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^OpenQuery: " + QRegularExpression::escape(missing) +
                                            "(.|\\n)*; SQL: select \\* from Nope$"));
    DM->OpenQuery("select * from Nope", query, error);
    QVERIFY(!query.Active());
    QVERIFY2(error.startsWith(missing) && error.endsWith("; SQL: select * from Nope"), qPrintable(error));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^RunTempQuery: (.|\\n)*; SQL: select nothing from Nope$"));
    // Unlike OpenQuery, this call hands no error text back. The caller can tell a failure only
    // from the inactive qryTemp, and the log holds the reason.
    DM->RunTempQuery("select nothing from Nope");
    QVERIFY(!DM->qryTemp.Active());

    query.Open("select * from ModList where TabID=1");
    query.Edit();
    // Row 2 exists already, so the key is refused when the row is posted. The statement expected
    // below shows how Post() writes: only the changed column is set, and the row is found by its
    // key, here the same column.
    query.SetField("TabID", 2); // taken
    try {
        query.Post();
        QFAIL("a duplicate key was written");
    } catch (const DatabaseError& failure) {
        QVERIFY2(QString(failure.what())
                     .endsWith(server ? "; SQL: UPDATE \"modlist\" SET \"tabid\"=? WHERE \"tabid\"=?"
                                      : "; SQL: UPDATE \"ModList\" SET \"TabID\"=? WHERE \"TabID\"=?"),
                 failure.what());
    }
}

void TestDataEngines::readParameter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("text") << "软件名称" << 0 << QVariant("结婚请柬打印软件");
    QTest::newRow("value") << "默认字体" << 1 << QVariant(12);
    // Kinds 0, 1 and 2 ask for the text, the value and the remark. A null field is treated like a
    // missing row: the default for values is returned, and only kind 0 uses the default for texts.
    QTest::newRow("null remark gives value default") << "默认字体" << 2 << QVariant("vd");
    QTest::newRow("missing row, text default") << "没有" << 0 << QVariant("td");
    QTest::newRow("missing row, value default") << "没有" << 1 << QVariant("vd");
    QTest::newRow("quote in name") << "it's" << 0 << QVariant("quoted");
}

void TestDataEngines::readParameter() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QVariant, expected);
    execSql("delete from CSB");
    execSql("insert into CSB values (1,'软件名称','结婚请柬打印软件',1,NULL),(2,'默认字体','宋体',12,NULL),"
            "(1,'it''s','quoted',NULL,NULL)");
    // The font row is stored under tag 2, the other two under tag 1. The name that does not exist
    // is asked for under tag 1, so it fails by its name and not by its tag.
    const int tag = name == "默认字体" ? 2 : 1;
    const QVariant result = DM->ReadParameter(tag, name, QString("td"), QString("vd"), kind);
    // Compared as text, so that a stored 12 passes whichever number type the engine returns it in.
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
    // An unknown kind shows no box and answers false. The scripted answer is true, so a box shown
    // by mistake would betray itself in the result too. For kinds 0 to 2 it is the other way
    // round: they return true although the scripted answer is false.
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
    // What comes back depends on how the lookup fails. Without a file the default returns with its
    // own type, here the number 0; when the file is there but the key is not, it returns as text,
    // so true becomes "True". Stored values are text, "3" and not 3.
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
    // A null array means that no file is written at all, which is a different case from a file
    // that exists without content.
    if (!file.isNull())
        folder.writeFile(SettingFileName, file);
    const QVariant result = ReadSetting(QString(), section, key, def);
    // The types are compared on their own because QVariant can call two values of different number
    // types equal, and the type of the answer is part of what callers rely on.
    QCOMPARE(result.typeId(), expected.typeId());
    QCOMPARE(result, expected);
}

void TestData::writeSettingTexts() {
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    QVERIFY(WriteSetting(QString(), "Main", "日期大写", true));
    QVERIFY(WriteSetting(QString(), "Main", "默认模板ID", 3));
    // The slash is part of the key's name here and must not be taken as a step into a subgroup;
    // the value is read back below under the same name.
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

// Within a read-only scope nothing is written and every setting comes from the file as first read there,
// a missing file included; after the scope the file is read as it is again.
void TestData::readOnlySettingsReadOneState() {
    TempProgramFolder folder(TempProgramFolder::Content::Empty);
    {
        const SettingsReadOnlyScope readOnly;
        // This first read settles the state for the whole scope: there is no file. Although the
        // file is written right after it, the next read still returns the default as the number 0,
        // not the stored "1".
        QCOMPARE(ReadSetting(QString(), "Main", "k", 0), QVariant(0)); // no file yet
        folder.writeFile(SettingFileName, "[Main]\r\nk=1\r\nj=2\r\n");
        QCOMPARE(ReadSetting(QString(), "Main", "k", 0), QVariant(0));
        QVERIFY(!WriteSetting(QString(), "Main", "k", 5));
    }
    {
        const SettingsReadOnlyScope readOnly;
        // A new scope reads the file afresh. From then on j stays "2" though the new content no
        // longer has it, and k stays "1" though the file says 3. After the scope the file's own 3
        // is seen.
        QCOMPARE(ReadSetting(QString(), "Main", "k", 0), QVariant("1"));
        folder.writeFile(SettingFileName, "[Main]\r\nk=3\r\n");
        QCOMPARE(ReadSetting(QString(), "Main", "j", 0), QVariant("2"));
        QCOMPARE(ReadSetting(QString(), "Main", "k", 0), QVariant("1"));
    }
    QCOMPARE(ReadSetting(QString(), "Main", "k", 0), QVariant("3"));
    // The content is exactly what the test wrote last, so the refused write of 5 was not kept back
    // and carried out at the end of the scope.
    QCOMPARE(folder.readFile(SettingFileName), QByteArray("[Main]\r\nk=3\r\n"));
}

namespace {

// What a connection answers to a run of statements, line by line: success, the error's four parts, the
// columns with their types, every value with its type, the rows changed and the row id made.
QStringList transcript(QSqlDatabase db) {
    struct Step {
        const char* sql;
        QVariantList values;
    };
    // The steps build on each other and must keep their order. The first makes the table, two
    // inserts fill it, the third breaks the unique constraint, and the delete at the end leaves
    // one row, which the read-only part of the caller counts. Others try odd input: too few
    // values, two statements in one text, spaces after the semicolon.
    const Step steps[] = {
        {"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT UNIQUE, n NUMERIC, r REAL, b BLOB, d DATETIME, i "
         "INT, "
         "f BOOLEAN)",
         {}},
        {"INSERT INTO t (a, n, r, b, i, f) VALUES (?, ?, ?, ?, ?, ?)",
         {QStringLiteral("张三"), 1.5, 2, QByteArray("\x01\x00\x02", 3), QVariant(QMetaType::fromType<int>()),
          true}},
        {"INSERT INTO t (a, n, d) VALUES (?, ?, ?)",
         {QString(""), qlonglong(1) << 40, QDateTime(QDate(2030, 5, 1), QTime(10, 8, 9, 7))}},
        {"INSERT INTO t (a) VALUES ('张三')", {}}, // the unique constraint
        {"SELECT id, a, n, r, b, d, i, f, NULL AS z, 3 AS k, 1.0 AS x, 'y' AS s FROM t ORDER BY id", {}},
        {"SELECT * FROM t WHERE a = ?", {QStringLiteral("nobody")}},
        {"SELECT * FROM nosuch", {}},
        {"SELECT ?, ?", {1}},
        {"SELECT 1; SELECT 2", {}},
        {"SELECT 1;  ", {}},
        {"UPDATE t SET i = coalesce(i, 0) + 1", {}},
        {"SELECT count(*) FROM t WHERE a IS ? OR a = :name OR a = ?",
         {QString(), QStringLiteral("张三"), QString("")}},
        {"SELECT typeof(?) AS a, typeof(?) AS b, typeof(?) AS c, typeof(?) AS d, ? AS e",
         {qulonglong(5), QByteArray(), 7u, false, -2.5}},
        {"DELETE FROM t WHERE id = ?", {qlonglong(1)}},
    };
    QStringList lines;
    for (const Step& step : steps) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        bool ok = query.prepare(QString::fromUtf8(step.sql));
        // Values are bound even when the statement could not be prepared, but it is executed only
        // after a successful prepare. The error then comes from the step that failed first.
        for (const QVariant& value : step.values)
            query.addBindValue(value);
        ok = ok && query.exec();
        const QSqlError error = query.lastError();
        // The first arg() call fills five places in one pass, so a percent sign in an error text
        // is not taken for a place of its own. The second call fills the remaining %6 with the
        // error's type.
        lines << QStringLiteral("%1: %2 | %3 | %4 | %5 | %6")
                     .arg(QString::fromUtf8(step.sql), ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                          error.driverText(), error.databaseText(), error.nativeErrorCode())
                     .arg(int(error.type()));
        if (!ok)
            continue;
        if (query.isSelect()) {
            const QSqlRecord record = query.record();
            QStringList columns;
            // The declared type of each column is listed apart from the types of the values, since
            // SQLite lets single values differ from their column and a driver could get one right
            // and the other wrong.
            for (int i = 0; i < record.count(); ++i)
                columns << record.fieldName(i) + u':' +
                               QString::fromLatin1(record.field(i).metaType().name());
            lines << QStringLiteral("  columns ") + columns.join(u' ');
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < record.count(); ++i) {
                    const QVariant value = query.value(i);
                    // Bytes are written in hex because they may include a zero: 01 00 02 becomes
                    // 010002. The mark for null keeps a null text apart from an empty one, which
                    // would otherwise print alike.
                    values << QStringLiteral("%1=%2%3").arg(
                        QString::fromLatin1(value.typeName()),
                        value.typeId() == QMetaType::QByteArray ? value.toByteArray().toHex()
                                                                : value.toString(),
                        value.isNull() ? QStringLiteral("(null)") : QString());
                }
                lines << QStringLiteral("  row ") + values.join(u' ');
            }
            // next() returns false both at the end of the rows and on an error, so the line
            // records which of the two ended the loop.
            lines << QStringLiteral("  end, error %1").arg(query.lastError().isValid());
        } else {
            lines << QStringLiteral("  changed %1, id %2")
                         .arg(query.numRowsAffected())
                         .arg(query.lastInsertId().toString());
        }
    }
    lines << QStringLiteral("key ") + db.primaryIndex(QStringLiteral("t")).fieldName(0);
    return lines;
}

} // namespace

// The program's own SQLite driver answers as Qt's QSQLITE plugin, which it stands in for: the same
// values with the same types, the same errors, on a database file opened for writing and read-only.
void TestData::sqliteDriverAnswersAsQtsPlugin() {
    QTemporaryDir folder;
    QStringList answers[2];
    // Side 0 is the program's own driver and side 1 Qt's plugin. Each works on a new file of its
    // own, so that both start from an empty database and row ids and change counts can be
    // compared.
    for (int side = 0; side < 2; ++side) {
        const QString name = QStringLiteral("compare%1").arg(side);
        const QString path = folder.filePath(name + QStringLiteral(".db"));
        {
            // The connection and its queries live in an inner block because removeDatabase() must
            // be called when nothing uses the connection any longer; Qt warns otherwise, and the
            // queries left over stop working.
            QSqlDatabase db =
                side == 0 ? addSqliteDatabase(name) : QSqlDatabase::addDatabase("QSQLITE", name);
            QCOMPARE(isSqliteDatabase(db), side == 0);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            answers[side] = transcript(db);
            db.close();
            // Connect options take effect when a connection is opened, so the database is closed
            // first and then opened again read-only.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(db.open());
            QSqlQuery write(db);
            QVERIFY(!write.exec(QStringLiteral("INSERT INTO t (a) VALUES ('x')")));
            answers[side] << write.lastError().driverText() + u'|' + write.lastError().databaseText() + u'|' +
                                 write.lastError().nativeErrorCode();
            QSqlQuery read(db);
            QVERIFY(read.exec(QStringLiteral("SELECT count(*) FROM t")) && read.next());
            answers[side] << read.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // The lengths are compared first so that the loop can index both lists. Comparing line by line
    // makes a failure show the one statement or row that differs and not two whole transcripts.
    QCOMPARE(answers[0].size(), answers[1].size());
    for (qsizetype i = 0; i < answers[0].size(); ++i)
        QCOMPARE(answers[0].at(i), answers[1].at(i));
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
    // The signature is held against the second part of Record without regard to letter case: with
    // ABC there, "abd" is refused and "abc" is accepted.
    config.sqlServerSignature = "abc";
    QVERIFY(config.asksForSqlServer());
    config.sqlServerSignature.clear();
    config.record = "Qingjian||1";
    QVERIFY(!config.asksForSqlServer());
}

void TestDataEngines::queryEditsAndAppendsRows() {
    Query query;
    query.Open("select * from ModList where TabID=1");
    query.Edit();
    query.SetField("Title", "改过的");
    query.SetField("left", 12);
    query.Post();
    // The row is opened again so that the values come from the database and not from the edited
    // row in memory. The column was set as left and is read as Left, so both directions ignore
    // letter case.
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

// An open query shows its own edits at once and reads columns whatever the letter
// case of the name; a new statement brings its own columns.
void TestDataEngines::queryShowsWhatItWrote() {
    Query query;
    query.Open("select * from ModList where TabID=1");
    QVERIFY(!query.FieldByName("Title").toString().isEmpty());
    query.Open("select * from ModItems where TabID=1 order by id");
    // The same Query object has just found Title in ModList. Columns looked up for one statement
    // must not be carried over to the next, or a field of the wrong table would be read here.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.FieldByName("Title")); // a column of ModList
    const QString firstNote = query.FieldByName("Note").toString();
    query.Next();
    const QString secondNote = query.FieldByName("NOTE").toString();
    const int x1 = query.FieldByName("x1").toInt();

    query.Edit();
    query.SetField("X1", x1 + 7);
    // A changed field is visible before it is posted; Cancel() then brings the old value back. The
    // second round posts the same change, and the query must stay on the second row with its other
    // columns untouched.
    QCOMPARE(query.FieldByName("x1").toInt(), x1 + 7);
    query.Cancel();
    QCOMPARE(query.FieldByName("x1").toInt(), x1);
    query.Edit();
    query.SetField("x1", x1 + 7);
    query.Post();
    QCOMPARE(query.FieldByName("x1").toInt(), x1 + 7);
    QCOMPARE(query.FieldByName("note").toString(), secondNote);
    query.First();
    QCOMPARE(query.FieldByName("Note").toString(), firstNote);

    query.Append();
    query.SetField("TabID", 1);
    query.SetField("Note", "NEW");
    query.Post();
    // After an appended row is posted the query stands on that row, not on the one it stood on
    // before.
    QCOMPARE(query.FieldByName("Note").toString(), QString("NEW"));
    // Asking the database again, with the note bound as a value, shows that the posted x1 was
    // stored and was written to the row meant.
    query.Open("select * from ModItems where TabID=1 and Note=?", {secondNote});
    QCOMPARE(query.FieldByName("x1").toInt(), x1 + 7);
    query.Open("select * from ModItems where Note='NEW'");
    QCOMPARE(query.RecordCount(), 1);
    // FontName and Width were never set, so these values were filled in by the database from the
    // table's definition. That means Append() leaves fields that were not set out of its INSERT.
    QCOMPARE(query.FieldByName("FontName").toString(), QString("宋体")); // the column's default
    QCOMPARE(query.FieldByName("Width").toInt(), 100);
    query.Close();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.FieldByName("Note"));
}

// Connecting to the template server as the product configuration says: the
// password's places, and every way the connection can fail.
class TestServerConnection : public QObject {
    Q_OBJECT

private slots:
    void connectsWithPassword_data();
    void connectsWithPassword();
    void connectFailures_data();
    void connectFailures();
    void serverStopsAnswering_data();
    void serverStopsAnswering();
    void serverStopsAnsweringAsTheConnectionOpens();
};

namespace {
const QString SecretRole = "qj_secret_user";
// The quote inside is deliberate. It has to survive three notations: doubled in the SQL statement,
// behind a backslash in the password file, and as it is in Product.ini.
const QString Secret = "s3cret'pw";
} // namespace

void TestServerConnection::connectsWithPassword_data() {
    QTest::addColumn<QString>("where"); // "ini": Password in Product.ini, "pgpass": PGPASSFILE
    QTest::newRow("Product.ini readable by its owner only") << "ini";
    QTest::newRow("PostgreSQL's password file") << "pgpass";
}

// A role that must log in with its password gets it from Product.ini or from the
// password file; the password never shows in what the program says.
void TestServerConnection::connectsWithPassword() {
    QFETCH(QString, where);
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    initTestServerDatabase(server, *database, folder.file("Img/"));
    // Roles belong to the whole server and not to one database, so one left by a run that broke
    // off would still be there and make the CREATE ROLE fail.
    server.exec("DROP ROLE IF EXISTS " + SecretRole);
    server.exec("CREATE ROLE " + SecretRole + " LOGIN PASSWORD 's3cret''pw' IN ROLE qj_password_users");
    server.exec("GRANT ALL ON DATABASE " + database->name() + " TO " + SecretRole);
    database->exec("GRANT ALL ON ALL TABLES IN SCHEMA public TO " + SecretRole);
    QByteArray extra = "UserID=" + SecretRole.toUtf8() + "\r\n";
    QTemporaryDir home;
    const QString pgpass = home.filePath("pgpass");
    if (where == "ini") {
        extra += "Password=" + Secret.toUtf8() + "\r\n";
    } else {
        QFile file(pgpass);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString("*:*:*:%1:s3cret\\'pw\n").arg(SecretRole).toUtf8());
        file.close();
        // libpq ignores a password file that the group or others may read, so without this step
        // the row would fail for want of a password.
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    // The line with the server's usual user is replaced by the lines in extra, so the secret role
    // takes its place and, in the "ini" row only, its password follows.
    const QByteArray config =
        server.productConfig(database->name()).replace("UserID=" + server.user().toUtf8() + "\r\n", extra);
    folder.writeFile(ProductConfigFileName, config);
    QVERIFY(QFile::setPermissions(folder.file(ProductConfigFileName), QFile::ReadOwner | QFile::WriteOwner));
    // Set in both rows. For "ini" it points to a file that does not exist, so that a password file
    // in the home folder of whoever runs the tests cannot supply the password in its place.
    qputenv("PGPASSFILE", QFile::encodeName(where == "pgpass" ? pgpass : home.filePath("none")));
    ScriptedDialogs dialogs;
    // The outcome is kept and judged only after the cleaning up, so that a refused connection does
    // not leave the role and the environment variable behind.
    bool connected = false;
    {
        TestDataModule module;
        connected = DM->ConnectConfigured(ProductConfig::load(folder.file(ProductConfigFileName)));
        if (connected) {
            Query query;
            query.Open("select current_user");
            QCOMPARE(query.Field(0).toString(), SecretRole);
            QVERIFY(!DM->DatabasePath().contains(Secret));
        }
    }
    qunsetenv("PGPASSFILE");
    // PostgreSQL refuses to drop a role that still holds rights. The rights on the database are
    // revoked here, those on its tables vanish with the database, and only then can the role go.
    // The module has already been destroyed, so its connection no longer holds the database open.
    server.exec("REVOKE ALL ON DATABASE " + database->name() + " FROM " + SecretRole);
    database.reset();
    server.exec("DROP ROLE " + SecretRole);
    QVERIFY2(connected, qPrintable(dialogs.texts().join('|')));
    QVERIFY(dialogs.shown.isEmpty());
}

enum class ServerTrouble {
    Unreachable,
    UnknownRole,
    WrongPassword,
    NoPassword,
    NoCatalog,
    EmptyDatabase,
    ExposedPassword,
    BadPort,
    TablesChanged // the template tables made, then changed by the statements of the row
};

void TestServerConnection::connectFailures_data() {
    QTest::addColumn<ServerTrouble>("trouble");
    QTest::addColumn<QString>("reason");         // a part of the reason shown
    QTest::addColumn<QStringList>("statements"); // run on the template tables, as the role $ROLE can log in
    QTest::newRow("no server at the socket")
        << ServerTrouble::Unreachable << "No such file or directory" << QStringList();
    QTest::newRow("unknown role") << ServerTrouble::UnknownRole << "role \"nobody_here\" does not exist"
                                  << QStringList();
    QTest::newRow("wrong password") << ServerTrouble::WrongPassword << "password authentication failed"
                                    << QStringList();
    QTest::newRow("no password") << ServerTrouble::NoPassword << "no password supplied" << QStringList();
    QTest::newRow("no such database")
        << ServerTrouble::NoCatalog << "database \"no_such_db\" does not exist" << QStringList();
    QTest::newRow("database without templates")
        << ServerTrouble::EmptyDatabase << "qingjian db init" << QStringList();
    QTest::newRow("password others can read")
        << ServerTrouble::ExposedPassword << "chmod 600" << QStringList();
    QTest::newRow("port no number") << ServerTrouble::BadPort << "Port" << QStringList();
    QTest::newRow("no ModItems") << ServerTrouble::TablesChanged << "缺少数据表 ModItems"
                                 << QStringList{"DROP TABLE ModItems"};
    QTest::newRow("no Zoom") << ServerTrouble::TablesChanged << "数据表 ModList 缺少字段 Zoom"
                             << QStringList{"ALTER TABLE ModList DROP COLUMN Zoom"};
    QTest::newRow("newer schema")
        << ServerTrouble::TablesChanged
        << QString("数据库版本 99 高于本程序支持的版本 %1").arg(CurrentSchemaVersion)
        << QStringList{"UPDATE QjSchema SET Version = 99"};
    // The rights are told table by table, of the tables there are, for reading and for writing.
    QTest::newRow("rights missing")
        << ServerTrouble::TablesChanged
        << "没有使用模板数据表的权限，缺少：SELECT（csb）；UPDATE（modpictures）。"
        << QStringList{"DROP TABLE ModItemLib", "CREATE ROLE $ROLE LOGIN",
                       "GRANT ALL ON ALL TABLES IN SCHEMA public TO $ROLE", "REVOKE SELECT ON csb FROM $ROLE",
                       "REVOKE UPDATE ON ModPictures FROM $ROLE"};
}

// One notice with the server's reason, the program asked to end, and the database
// file beside the program never used in the server's place.
void TestServerConnection::connectFailures() {
    QFETCH(ServerTrouble, trouble);
    QFETCH(QString, reason);
    QFETCH(QStringList, statements);
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    // The process id in the name keeps two runs on the same server from dropping each other's
    // role.
    const QString role = "qj_changed_" + QString::number(QCoreApplication::applicationPid());
    bool roleMade = false;
    const QByteArray user = "UserID=" + server.user().toUtf8() + "\r\n";
    QByteArray config = server.productConfig(database->name());
    switch (trouble) {
    case ServerTrouble::Unreachable:
        config.replace("Server=" + server.socket().toUtf8(), "Server=" + folder.file("nowhere").toUtf8());
        break;
    case ServerTrouble::UnknownRole:
        config.replace(user, "UserID=nobody_here\r\n");
        break;
    case ServerTrouble::WrongPassword:
    case ServerTrouble::NoPassword:
        server.exec("DROP ROLE IF EXISTS " + SecretRole);
        server.exec("CREATE ROLE " + SecretRole + " LOGIN PASSWORD 'right' IN ROLE qj_password_users");
        config.replace(user, "UserID=" + SecretRole.toUtf8() + "\r\n" +
                                 (trouble == ServerTrouble::WrongPassword ? "Password=wrong\r\n" : ""));
        break;
    case ServerTrouble::NoCatalog:
        config.replace("Catalog=" + database->name().toUtf8(), "Catalog=no_such_db");
        break;
    case ServerTrouble::EmptyDatabase:
        break;
    case ServerTrouble::ExposedPassword:
        // Added at the end, the line belongs to the last section of the file. The value itself
        // does not matter: the file is given rights that let others read it, and the start must be
        // refused for that, without showing the value.
        config += "Password=QX7395\r\n";
        break;
    case ServerTrouble::BadPort:
        // Puts a letter before the number, so 5432 would become x5432, which is no port.
        config.replace("Port=", "Port=x");
        break;
    case ServerTrouble::TablesChanged:
        initTestServerDatabase(server, *database, folder.file("Img/"));
        server.exec("DROP ROLE IF EXISTS " + role);
        // Each statement is taken as a copy because replace() changes it in place. A row that
        // creates a role is recognised by its CREATE ROLE statement; it then logs in as that role
        // and drops it at the end, while the other rows keep the server's usual user.
        for (QString statement : statements) {
            roleMade = roleMade || statement.startsWith("CREATE ROLE");
            database->exec(statement.replace("$ROLE", role));
        }
        if (roleMade)
            config.replace(user, "UserID=" + role.toUtf8() + "\r\n");
        break;
    }
    folder.writeFile(ProductConfigFileName, config);
    const QFile::Permissions readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(
        folder.file(ProductConfigFileName),
        trouble == ServerTrouble::ExposedPassword ? readable : QFile::ReadOwner | QFile::WriteOwner));
    // Points to no file, so that no password from elsewhere can turn a row that expects a failure
    // into a successful login.
    qputenv("PGPASSFILE", QFile::encodeName(folder.file("no-pgpass")));
    ScriptedDialogs dialogs;
    TestDataModule module;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^(cannot connect to the database|the product "
                                                          "configuration .* is refused)"));
    QVERIFY(!DM->ConnectConfigured(ProductConfig::load(folder.file(ProductConfigFileName))));
    qunsetenv("PGPASSFILE");
    // The program stays in server mode after the failure. Together with the missing connection
    // this shows that it did not turn to the database file instead.
    QVERIFY(SqlServerMode);
    QVERIFY(DM->TerminateRequested());
    QVERIFY(!DM->Connected());
    QCOMPARE(dialogs.texts().size(), 1);
    const QString text = dialogs.texts().first();
    QVERIFY2(text.contains(reason), qPrintable(text));
    QCOMPARE(dialogs.shown.first().kind, MessageKind::Information);
    // Two kinds of refusal have different texts. A configuration that is not accepted is reported
    // with the path of Product.ini at the end; once a connection was tried, the notice starts with
    // the usual sentence and the server. Neither may show the password.
    if (trouble == ServerTrouble::ExposedPassword || trouble == ServerTrouble::BadPort) {
        QVERIFY2(text.endsWith(folder.file(ProductConfigFileName)), qPrintable(text));
        QVERIFY(!text.contains("QX7395"));
    } else {
        QVERIFY2(text.startsWith(TDM::ConnectFailedText + "\r服务器 "), qPrintable(text));
        QVERIFY(!text.contains("wrong"));
    }
    QVERIFY(!text.contains(folder.file("Tolvane.dll")));
    if (trouble == ServerTrouble::WrongPassword || trouble == ServerTrouble::NoPassword)
        server.exec("DROP ROLE " + SecretRole);
    if (roleMade) {
        // The role holds rights on the tables of this database, and PostgreSQL will not drop it
        // while it does, so the database goes first.
        database.reset();
        server.exec("DROP ROLE " + role);
    }
}

void TestServerConnection::serverStopsAnswering_data() {
    QTest::addColumn<QString>("step");
    // The server process is stopped, as a hung server is; else it runs and the
    // statement waits for a lock another connection holds.
    QTest::addColumn<bool>("stopped");
    QTest::newRow("query, server process stopped") << "query" << true;
    QTest::newRow("prepared statement, server process stopped") << "statement" << true;
    QTest::newRow("commit, server process stopped") << "commit" << true;
    QTest::newRow("edited row written, server process stopped") << "post" << true;
    QTest::newRow("query waiting for a lock") << "query" << false;
    QTest::newRow("prepared statement waiting for a lock") << "statement" << false;
}

// A statement the server does not answer is given up at the limit: cancelled, and
// when the server process cannot act on the cancel, its connection cut. The caller
// hears that the server did not answer, and the next statement runs, on a new
// connection when the old one was cut.
void TestServerConnection::serverStopsAnswering() {
    QFETCH(QString, step);
    QFETCH(bool, stopped);
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    ScriptedDialogs dialogs;
    TestDataModule module;
    QVERIFY(module.connect(folder, Engine::Server));
    PgTestDatabase& database = *module.database();
    // Each PostgreSQL connection has a server process of its own, so its id tells whether a later
    // statement still uses the same connection.
    const auto backendPid = [] {
        Query pid;
        pid.Open("select pg_backend_pid()");
        return pid.Field(0).toLongLong();
    };
    const qint64 backend = backendPid();
    std::optional<Transaction> transaction;
    Query row;
    // The work before the step under test is done here, while the server still answers. For
    // "commit" the update has already succeeded, and for "post" the row is read and edited, so
    // that only the commit or the write meets the silence.
    if (step == "commit") {
        transaction.emplace();
        executeStatement(queryDatabase(QString()), "update ModList set Title='不该保存' where TabID=1");
    } else if (step == "post") {
        row.Open("select * from ModList where TabID=1");
        row.Edit();
        row.SetField("Title", "不该保存");
    }
    std::optional<StoppedServerProcess> process;
    bool locked = false;
    const auto releaseServer = [&] {
        // std::exchange clears the flag as it reads it, so the rollback is sent once although this
        // may be called twice, from the test and again from the guard.
        if (std::exchange(locked, false))
            database.exec("rollback");
        process.reset();
    };
    // The guard runs on every way out, including a failed check in the middle. It is declared
    // after the objects it uses and therefore runs before they are destroyed, so the module does
    // not close down against a server that is still held up.
    const auto cleanUp = qScopeGuard([&] {
        releaseServer();
        setServerStatementLimit({});
    });
    if (stopped) {
        process.emplace(server);
        QVERIFY(process->isStopped());
    } else {
        setServerStatementLimit(std::chrono::seconds(1));
        // An access exclusive lock conflicts even with a plain SELECT, so the query row waits as
        // well as the update. It lasts until the transaction ends, which is why the lock is
        // released by a rollback.
        database.exec("begin; lock table ModList in access exclusive mode");
        locked = true;
    }

    QElapsedTimer clock;
    clock.start();
    try {
        if (step == "query") {
            Query query;
            query.Open("select count(*) from ModList");
        } else if (step == "statement") {
            executeStatement(queryDatabase(QString()), "update ModList set Title=? where TabID=?",
                             {QString("不该保存"), 1});
        } else if (step == "commit") {
            transaction->commit();
        } else {
            row.Post();
        }
        QFAIL("the statement returned");
    } catch (const ServerNotResponding& error) {
        QCOMPARE(QString::fromUtf8(error.what()), serverNotRespondingText());
    }
    // Without the limit the statement waits as long as the server does; the bound is generous.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(serverNotRespondingText(), QString("模板服务器没有响应（超过 1 秒），请检查服务器后重试。"));
    // The two situations end differently. A process waiting for a lock can act on the cancel, so
    // its connection stays usable; a stopped process cannot, so the connection is given up.
    QCOMPARE(serverConnectionLost(queryDatabase(QString())), stopped);
    if (transaction)
        QVERIFY(!transaction->active());
    transaction.reset();
    // The lock must be gone before the last query, which reads the same table and would otherwise
    // run into the limit itself.
    if (locked)
        releaseServer();

    // The next statement runs on a new connection, which ends the old server
    // process: when that runs on, it carries out nothing it was sent.
    QCOMPARE(backendPid() != backend, stopped);
    if (process) {
        process->resume();
        const QString ended = QString("select count(*) from pg_stat_activity where pid=%1").arg(backend);
        // Waits until the old server process has gone. Counting the titles earlier could pass
        // merely because that process had not yet got round to the statement it was sent.
        QTRY_COMPARE_WITH_TIMEOUT(database.value(ended).toInt(), 0, 10000);
    }
    Query titles;
    titles.Open("select count(*) from ModList where Title='不该保存'");
    QCOMPARE(titles.Field(0).toInt(), 0);
}

// The server process stops in the first statement the driver runs on a new
// connection, before the connection is handed over (a function of the database
// that stops its own process stands in for the server's version()): the opening
// is given up at the limit, and the user told that the server did not answer.
void TestServerConnection::serverStopsAnsweringAsTheConnectionOpens() {
    QJ_REQUIRE_PG_SERVER(server);
    TempProgramFolder folder;
    std::unique_ptr<PgTestDatabase> database = server.createDatabase();
    QVERIFY(database);
    initTestServerDatabase(server, *database, folder.file("Img/"));
    folder.writeFile(ProductConfigFileName, server.productConfig(database->name()));
    // With trap ahead of pg_catalog in the search path, a plain version() finds this function
    // first. It stops its own process through a shell command run by the server. A setting made by
    // ALTER DATABASE applies to sessions opened later, so the connection used here is not caught,
    // but the module's is.
    database->exec("create schema trap; create function trap.version() returns text language plpgsql as $$ "
                   "begin execute format('copy (select 1) to program %L', 'kill -STOP ' || "
                   "pg_backend_pid()); return pg_catalog.version(); end $$; alter database " +
                   database->name() + " set search_path = trap, pg_catalog, public");
    setServerStatementLimit(std::chrono::seconds(1));
    const auto cleanUp = qScopeGuard([&] {
        setServerStatementLimit({});
        // A stopped process cannot act on a request to end. The request is therefore sent first
        // and the process continued after it, so that it ends on waking. When no such session is
        // left, the query returns an empty text, and skipping empty parts leaves the loop nothing
        // to do.
        for (const QString& pid :
             database
                 ->value("select coalesce(string_agg(pid::text, ','), '') from pg_stat_activity where "
                         "datname=current_database() and application_name='qingjian'")
                 .toString()
                 .split(',', Qt::SkipEmptyParts)) {
            server.exec("select pg_terminate_backend(" + pid + ")");
            ::kill(pid_t(pid.toLongLong()), SIGCONT);
        }
    });
    ScriptedDialogs dialogs;
    TestDataModule module;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!DM->ConnectConfigured(ProductConfig::load(folder.file(ProductConfigFileName))));
    // The login's own bound (10 s) and the limit; without them the opening waits as long as the server.
    QVERIFY2(clock.elapsed() < 40000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(DM->ConnectFailureReason(), serverNotRespondingText());
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().first().endsWith(serverNotRespondingText()),
             qPrintable(dialogs.texts().first()));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestData data;
    TestDataEngines engines;
    // Each class is run in turn even when an earlier one failed. qExec() returns a number other
    // than zero on failure, and joining the results with "or" keeps any failure visible in the
    // exit code.
    int status = QTest::qExec(&data, argc, argv);
    status |= QTest::qExec(&engines, argc, argv);
    TestServerConnection server;
    status |= QTest::qExec(&server, argc, argv);
    return status;
}

#include "test_data.moc"
