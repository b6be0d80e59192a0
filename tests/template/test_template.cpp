// Item records in and out of ModItems, and the layout of controls over the card.
#include "AppState.h"
#include "Controls.h"
#include "ItemScrollBox.h"
#include "TComponesInfoFile.h"
#include "TEmbedPrintEdit.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {
constexpr int Tab = 50;

QString row(int id, const QString& note, const QString& rest) {
    return QStringLiteral("insert into ModItems (id, TabID, Note, %1) values (%2, %3, '%4', %5)")
        .arg(rest.section('|', 0, 0))
        .arg(id + 1000) // clear of the sample rows
        .arg(Tab)
        .arg(QString(note).replace('\'', QLatin1String("''")))
        .arg(rest.section('|', 1));
}

const QString Full =
    QStringLiteral("Text, x1, y1, x2, y2, Width, Height, hidden, FontName, FontSize, FontBold, "
                   "FontItalic, FontUnderLine|");
} // namespace

class TestTemplate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void loadsEveryRowInIdOrder();
    void emptyTemplate();
    void saveWritesRecordsBack();
    void saveEdgeCases();
    void saveFailures_data();
    void saveFailures();
    void damagedTableIsAnError();

    void layOutControls();
    void indexOfItem_data();
    void indexOfItem();
    void foldedCodes_data();
    void foldedCodes();
    void oneControlPerFoldedCode_data();
    void oneControlPerFoldedCode();
    void labelsGoToTextWhileSaving();
    void templateWithoutRecordsHidesEarlierControls();

private:
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TestDataModule> module;
};

// Every test runs on the database file and on the template server.
void TestTemplate::initTestCase_data() {
    addEngineRows();
}

void TestTemplate::init() {
    // A test skipped in init() left its module and folder: they go first.
    module.reset();
    folder.reset();
    folder = std::make_unique<TempProgramFolder>();
    module = std::make_unique<TestDataModule>();
    QJ_CONNECT(*module, *folder);
    execSql(row(30, "YQR", Full + "'受邀人', 10, 20, 30, 40, 120, 24, 0, '宋体', 14, 1, 0, 1"));
    execSql(row(10, "XL", Full + "'新郎', 1, 2, 3, 4, 50, 22, 1, '黑体', 12, 0, 1, 0"));
    execSql(row(20, "O'Brien", "Text|'引号'")); // null booleans and numbers
}

void TestTemplate::cleanup() {
    module.reset();
    folder.reset();
}

void TestTemplate::loadsEveryRowInIdOrder() {
    const TSaveMemoList list = TComponesInfoFile(Tab).LoadFromDatabase();
    QCOMPARE(list.size(), std::size_t(3));
    QCOMPARE(list[0]->Note, QString("XL"));
    QCOMPARE(list[1]->Note, QString("O'Brien"));
    QCOMPARE(list[2]->Note, QString("YQR"));

    TSaveMemo xl;
    xl.Note = "XL";
    xl.Text = "新郎";
    xl.x1 = 1, xl.y1 = 2, xl.x2 = 3, xl.y2 = 4, xl.Width = 50, xl.Height = 22;
    xl.Hidden = true, xl.FontName = "黑体", xl.FontSize = 12, xl.FontItalic = true;
    QVERIFY(*list[0] == xl); // hidden rows are loaded too

    const TSaveMemo& nulls = *list[1];
    QVERIFY(!nulls.Hidden && !nulls.FontBold && !nulls.FontItalic && !nulls.FontUnderLine);
    QCOMPARE(nulls.x1, 0);
}

void TestTemplate::emptyTemplate() {
    const TSaveMemoList list = TComponesInfoFile(999).LoadFromDatabase();
    QVERIFY(list.empty());
    TComponesInfoFile(999).SaveToDatabase(list);
}

void TestTemplate::saveWritesRecordsBack() {
    TComponesInfoFile store(Tab);
    TSaveMemoList list = store.LoadFromDatabase();
    for (const auto& record : list) {
        record->x1 += 7;
        record->y2 += 3;
        record->Text += "改";
        record->Hidden = !record->Hidden;
        record->FontBold = !record->FontBold;
        record->FontName = "楷体";
        record->FontSize = 20;
    }
    bool handledMeanwhile = false;
    QMetaObject::invokeMethod(
        qApp, [&handledMeanwhile] { handledMeanwhile = true; }, Qt::QueuedConnection);
    store.SaveToDatabase(list);
    QVERIFY(!handledMeanwhile); // no window messages while the write transaction is open
    QVERIFY(!QApplication::overrideCursor());
    const TSaveMemoList again = store.LoadFromDatabase();
    QCOMPARE(again.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        QVERIFY2(*again[i] == *list[i], qPrintable(list[i]->Note)); // the quoted note found its own row
}

void TestTemplate::saveEdgeCases() {
    // Two rows with one note: both load; saving writes only the first row.
    execSql(row(40, "YQR", Full + "'第二', 0, 0, 0, 0, 10, 10, 0, '宋体', 9, 0, 0, 0"));
    TComponesInfoFile store(Tab);
    TSaveMemoList list = store.LoadFromDatabase();
    QCOMPARE(list.size(), std::size_t(4));
    list[3]->x1 = 555; // the second YQR record
    list[2]->x1 = 444; // the first one, saved before it
    store.SaveToDatabase(list);
    TSaveMemoList again = store.LoadFromDatabase();
    QCOMPARE(again.size(), std::size_t(4));
    QCOMPARE(again[2]->x1, 555); // first YQR row got the last record written for that note
    QCOMPARE(again[3]->x1, 0);   // second YQR row untouched
    // A record whose row was deleted after the load fails the save whole: nothing
    // is written and nothing is inserted.
    execSql("delete from ModItems where id=1010");
    list[0]->x1 = 333;
    list[1]->x1 = 222;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.SaveToDatabase(list));
    again = store.LoadFromDatabase();
    QCOMPARE(again.size(), std::size_t(3));
    QVERIFY(again[0]->x1 != 222);
    QCOMPARE(again[1]->x1, 555);
}

enum class Obstacle { OtherWriter, OtherReader, ReadOnly, RolledBack };

void TestTemplate::saveFailures_data() {
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("failing");      // on the file
    QTest::addColumn<QString>("failingThere"); // on the server; empty: the obstacle is the file's own
    // On the server another computer writing holds the row it writes.
    QTest::newRow("another program writing")
        << Obstacle::OtherWriter << "BEGIN IMMEDIATE"
        << "UPDATE \"moditems\" SET \"x1\"=?,\"hidden\"=? WHERE \"id\"=?";
    QTest::newRow("another program reading") << Obstacle::OtherReader << "COMMIT"
                                             << "";
    QTest::newRow("read-only database") << Obstacle::ReadOnly << "BEGIN IMMEDIATE"
                                        << "BEGIN";
    // SQLite ends the transaction itself (a full disk does the same), the server
    // loses it with the connection: the rest must not go in one by one.
    QTest::newRow("rolled back half-way")
        << Obstacle::RolledBack << "UPDATE \"ModItems\" SET \"x1\"=? WHERE \"id\"=?"
        << "UPDATE \"moditems\" SET \"x1\"=? WHERE \"id\"=?";
}

// A save that cannot begin or commit reaches the caller; the database keeps the
// template as it was, the records keep the edits, and the cursor is restored.
void TestTemplate::saveFailures() {
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, failing);
    QFETCH(QString, failingThere);
    const bool server = currentEngine() == Engine::Server;
    if (server && failingThere.isEmpty())
        QSKIP("readers do not hold writers back on the server");
    const QString path = folder->file("Tolvane.dll");
    std::unique_ptr<ReadOnlyPath> readOnly;
    if (obstacle == Obstacle::ReadOnly && server) {
        execSql("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    } else if (obstacle == Obstacle::ReadOnly) {
        readOnly = std::make_unique<ReadOnlyPath>(path);
        if (!readOnly->error().isEmpty())
            QSKIP(qPrintable(readOnly->error()));
        QVERIFY(module->connect(*folder));
    }
    TComponesInfoFile store(Tab);
    const TSaveMemoList stored = store.LoadFromDatabase();
    TSaveMemoList list = store.LoadFromDatabase();
    for (const auto& record : list)
        record->x1 += 100;
    std::unique_ptr<OtherConnection> other;
    if (!server) {
        execSql("pragma busy_timeout = 50");
        other = std::make_unique<OtherConnection>(path);
    }
    if (obstacle == Obstacle::OtherWriter && server) {
        execSql("SET lock_timeout = '200ms'");
        module->database()->exec("begin; update ModItems set y1=y1 where Note='O''Brien'");
    } else if (obstacle == Obstacle::OtherWriter) {
        other->exec("begin immediate; update CSB set csText=csText");
    }
    if (obstacle == Obstacle::OtherReader)
        other->exec("begin; select count(*) from ModItems");
    if (obstacle == Obstacle::RolledBack && server)
        // The connection ends in the middle of the save, as when the server stops.
        module->database()->exec("create function stop() returns trigger language plpgsql as $$ begin "
                                 "if old.Note = 'XL' then perform pg_terminate_backend(pg_backend_pid()); "
                                 "end if; return new; end $$; "
                                 "create trigger stop before update on ModItems for each row "
                                 "execute function stop()");
    else if (obstacle == Obstacle::RolledBack)
        execSql("create trigger stop before update on ModItems when old.Note='XL' "
                "begin select raise(rollback, 'stopped'); end");
    QString message;
    try {
        store.SaveToDatabase(list);
    } catch (const DatabaseError& error) {
        message = error.what();
    }
    QVERIFY2(message.endsWith("; SQL: " + (server ? failingThere : failing)), qPrintable(message));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(list[0]->x1, stored[0]->x1 + 100);
    if (obstacle == Obstacle::OtherWriter && server)
        module->database()->exec("rollback");
    else if (obstacle == Obstacle::OtherWriter || obstacle == Obstacle::OtherReader)
        other->exec("rollback");
    if (server) // a new connection to the same database, as the program's next start makes
        QVERIFY(module->reconnect(*folder));
    const TSaveMemoList again = store.LoadFromDatabase();
    QCOMPARE(again.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        QVERIFY(*again[i] == *stored[i]);
}

// A load statement that fails is an error naming it, never a template without items.
void TestTemplate::damagedTableIsAnError() {
    const bool server = currentEngine() == Engine::Server;
    // The server keeps its own files whole: there the table is gone.
    if (server)
        module->database()->exec("drop table ModItems");
    else
        damageTablePage(folder->file("Tolvane.dll"), "ModItems");
    try {
        const TSaveMemoList list = TComponesInfoFile(Tab).LoadFromDatabase();
        QFAIL(qPrintable(QString("loaded %1 records from a damaged table").arg(list.size())));
    } catch (const DatabaseError& error) {
        const QString message = error.what();
        QVERIFY2(message.startsWith(server ? "ERROR:  relation \"moditems\" does not exist"
                                           : "database disk image is malformed") &&
                     message.endsWith("; SQL: select * from ModItems where tabid=50 order by id"),
                 error.what());
    }
}

void TestTemplate::layOutControls() {
    ItemScrollBox box;
    const auto add = [&box](QWidget* control, const char* name, bool visible = true, int tag = 0) {
        control->setObjectName(name);
        box.adopt(control);
        control->setVisible(visible);
        setControlTag(control, tag);
        return control;
    };
    execSql(row(50, "QTCopyRight", Full + "'版权', 0, 0, 5, 5, 80, 20, 0, '宋体', 9, 0, 0, 0"));
    execSql(row(60, "CHK", Full + "'勾选', 0, 0, 70, 80, 90, 25, 0, '宋体', 30, 1, 0, 0"));
    execSql(row(70, "QTXZSJR", Full + "'标记', 0, 0, 7, 8, 96, 40, 1, '宋体', 9, 0, 0, 0"));
    execSql(row(80, " DUP ", Full + "'一', 0, 0, 11, 12, 13, 14, 0, '宋体', 9, 0, 0, 0"));
    execSql(row(90, "DUP", Full + "'二', 0, 0, 21, 22, 23, 24, 0, '宋体', 9, 0, 0, 0"));
    execSql(row(95, "SD", Full + "'时段', 0, 0, 31, 32, 60, 24, 0, '宋体', 12, 0, 0, 0"));

    QWidget* yqr = add(new QLineEdit, "YQR", false);
    QWidget* xl = add(new QLineEdit, "XL", false);
    QWidget* copyright = add(new QLineEdit, "QTCopyRight");
    auto* check = static_cast<QCheckBox*>(add(new QCheckBox("原样"), "CHK"));
    QWidget* shape = add(new ShapeControl, "QTXZSJR", false);
    QWidget* dup = add(new QPlainTextEdit, "DUP");
    QWidget* stale = add(new QLineEdit, "OLD", true, 99);  // laid out by an earlier surface
    QWidget* never = add(new QLineEdit, "NEVER", true, 0); // never laid out
    QWidget* lower = add(new QLineEdit, "yqr", true, 0);   // letter case must match
    auto* period = static_cast<QComboBox*>(add(new QComboBox, "SD"));
    period->setFrame(false); // flat, as every control is made
    const QFont checkFont = check->font();
    ItemBackColor = MainItemBackColor;

    TEmbedPrintEdit surface(&box, Tab);

    QCOMPARE(yqr->geometry(), QRect(30, 40, 120, 24));
    QCOMPARE(controlTag(yqr), 99);
    QVERIFY(!yqr->isHidden());
    QCOMPARE(yqr->toolTip(), QString("受邀人"));
    QCOMPARE(yqr->font().pointSize(), 14);
    QVERIFY(yqr->font().bold() && yqr->font().underline() && !yqr->font().italic());
    QCOMPARE(yqr->palette().color(QPalette::Base), QColor(Qt::white));

    QVERIFY(xl->isHidden()); // hidden record: laid out but invisible
    QCOMPARE(controlTag(xl), 99);
    QVERIFY(copyright->isHidden());
    QVERIFY(!shape->isHidden()); // marker shapes show whatever their record says

    QCOMPARE(check->geometry(), QRect(70, 80, 90, 25));
    QCOMPARE(check->text(), QString("原样"));
    QCOMPARE(check->font(), checkFont);

    QCOMPARE(dup->geometry(), QRect(11, 12, 13, 14)); // first record in id order, names trimmed
    QVERIFY(stale->isHidden());
    QVERIFY(!never->isHidden());
    QCOMPARE(controlTag(never), 0);
    QCOMPARE(controlTag(lower), 0);
    QVERIFY(period->hasFrame()); // combo boxes get their soft bevel
    QCOMPARE(period->toolTip(), QString("时段"));
}

void TestTemplate::indexOfItem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << "YQR" << false << 2;
    QTest::newRow("blanks around") << " YQR\t" << false << 2;
    QTest::newRow("lower case") << "yqr" << false << -1;
    QTest::newRow("quote") << "O'Brien" << false << 1;
    QTest::newRow("unknown") << "ZZ" << false << -1;
    QTest::newRow("while saving") << "YQR" << true << -1;
}

void TestTemplate::indexOfItem() {
    QFETCH(QString, name);
    QFETCH(bool, saving);
    QFETCH(int, expected);
    ItemScrollBox box;
    TEmbedPrintEdit surface(&box, Tab);
    SavingTemplate = saving;
    QCOMPARE(surface.IndexOfItem(name), expected);
    SavingTemplate = false;
}

void TestTemplate::foldedCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("folded");
    QTest::newRow("capitals") << "YQR"
                              << "yqr";
    QTest::newRow("mixed, digits and signs") << "Bench_07 x@Z"
                                             << "bench_07 x@z";
    QTest::newRow("already folded") << "qtcopyright"
                                    << "qtcopyright";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("beyond ASCII") << "ÄÖ宾客Ω"
                                  << "äö宾客ω";
    QTest::newRow("full-width capitals") << "ＹＱＲ"
                                         << "ｙｑｒ";
}

// Codes compared without letter case: as Qt folds them, capitals of every script.
void TestTemplate::foldedCodes() {
    QFETCH(QString, code);
    QFETCH(QString, folded);
    QCOMPARE(foldedCode(code), folded);
}

void TestTemplate::oneControlPerFoldedCode_data() {
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("made"); // the rows that get a control
    QTest::newRow("letter case") << QStringList{"YQR", "yqr", "Yqr", "XL"} << QList<int>{0, 3};
    QTest::newRow("folded first") << QStringList{"xl", "XL", "xL"} << QList<int>{0};
    QTest::newRow("beyond ASCII") << QStringList{"ÄÖ", "äö", "ＹＱＲ", "ｙｑｒ", "YQR"}
                                  << QList<int>{0, 2, 4};
    // The kelvin sign folds to k: the same code as K and k.
    QTest::newRow("a sign folding to ASCII")
        << QStringList{"K1", QString(QChar(0x212A)) + "1", "k1"} << QList<int>{0};
    QTest::newRow("ASCII after the sign") << QStringList{QString(QChar(0x212A)) + "1", "K1"} << QList<int>{0};
    QTest::newRow("blanks are part of the code") << QStringList{"XL", "XL ", " xl"} << QList<int>{0, 1, 2};
    QTest::newRow("empty codes") << QStringList{"", "", "A"} << QList<int>{0, 2};
}

// The window makes one control per code, its letter case ignored as Qt folds it.
void TestTemplate::oneControlPerFoldedCode() {
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, made);
    std::vector<TemplateItemRow> rows(std::size_t(codes.size()));
    for (qsizetype i = 0; i < codes.size(); ++i)
        rows[std::size_t(i)].Note = codes[i];
    QList<int> controls;
    for (const TemplateItemRow* row : rowsWithControls(rows))
        controls << int(row - rows.data());
    QCOMPARE(controls, made);
}

void TestTemplate::labelsGoToTextWhileSaving() {
    ItemScrollBox box;
    auto* edit = new QLineEdit("打的字");
    edit->setObjectName("YQR");
    box.adopt(edit);
    SavingTemplate = true;
    TEmbedPrintEdit surface(&box, Tab);
    SavingTemplate = false;
    QCOMPARE(edit->text(), QString("受邀人"));
}

void TestTemplate::templateWithoutRecordsHidesEarlierControls() {
    ItemScrollBox box;
    auto* edit = new QLineEdit;
    edit->setObjectName("YQR");
    box.adopt(edit);
    {
        TEmbedPrintEdit first(&box, Tab);
        QVERIFY(!edit->isHidden());
    }
    TEmbedPrintEdit empty(&box, 999);
    QVERIFY(empty.ItemRecords.empty());
    QVERIFY(edit->isHidden());
    QCOMPARE(edit->geometry(), QRect(30, 40, 120, 24)); // left where it was
}

QTEST_MAIN(TestTemplate)
#include "test_template.moc"
