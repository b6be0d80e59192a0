// The template tables as typed rows: what a row reads as, the checks of its print
// values, the order of the lists, and that a statement that cannot run is an error.
#include "Query.h"
#include "TDM.h"
#include "TemplateTables.h"
#include "TestSupport.h"

#include <QTest>

// Lets a TemplateRowChange be held in a QVariant, which is how Qt Test carries the "change" column
// from writeTemplateWritesOnlyWhatChanges_data to the QFETCH in the test.
Q_DECLARE_METATYPE(TemplateRowChange)

namespace {

// Gives the first column of the first row. A query without rows gives an invalid QVariant, which
// toInt() turns into 0 and toString() into an empty string, so a check against 0 or "" can't tell
// a missing row from such a value.
QVariant value(const QString& sql) {
    Query query;
    query.Open(sql);
    return query.Eof() ? QVariant() : query.Field(0);
}

} // namespace

// Each test gets a folder and a data module of its own from init(), changes the tables by plain
// SQL and then reads them through TemplateTables. The ids the tests insert (801 and up, 901 and
// up) and the template numbers 60 and 61 keep their rows apart from template 1, which several
// tests change in place.
class TestTemplateTables : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void templateRow_data();
    void templateRow();
    void templateListShowsShownTemplatesInOrder();
    void itemsInIdOrderHiddenIncluded();
    void itemCellsReadAsTheyAreStored();
    void libraryInItsOrder();
    void libraryMissingFromTemplate();
    void writeTemplateWritesOnlyWhatChanges_data();
    void writeTemplateWritesOnlyWhatChanges();
    void writeTemplateOfNoRowFails();
    void unreadableTablesAreErrors_data();
    void unreadableTablesAreErrors();

private:
    // Declared before module, so that it is destroyed after it: members go in reverse order, and
    // the module is connected to this folder.
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TestDataModule> module;
};

// Rows added here are Qt Test's global data: every test function runs once for each of them,
// multiplied by the function's own data rows. currentEngine() lets a test skip the rows that an
// engine can't hold.
void TestTemplateTables::initTestCase_data() {
    addEngineRows();
}

// Qt Test calls this before each data row, not just once per function. The old module and folder
// go first, since assigning a new folder directly would create it while the old one still exists.
void TestTemplateTables::init() {
    module.reset();
    folder.reset();
    folder = std::make_unique<TempProgramFolder>();
    module = std::make_unique<TestDataModule>();
    QJ_CONNECT(*module, *folder);
}

// Also runs after a failed or skipped row. The module goes before the folder it is connected to.
void TestTemplateTables::cleanup() {
    module.reset();
    folder.reset();
}

void TestTemplateTables::templateRow_data() {
    QTest::addColumn<QString>("change"); // of template 1, 横式请柬 240×170: 240 × 170 mm, offsets 0, zoom 6
    QTest::addColumn<QString>("problem");
    QTest::addColumn<double>("left"); // as read
    QTest::addColumn<int>("printLeft");
    QTest::addColumn<int>("printTop");
    QTest::addColumn<double>("zoom"); // as a window opens it
    const QString title = QStringLiteral("模板“横式请柬 240×170”的");
    QTest::newRow("as stored") << "Left=0"
                               << "" << 0.0 << 0 << 0 << 6.0;
    // Half to even takes 12.5 to 12 and -13.5 to -14. Rounding half away from zero would give 13
    // and -14, so it is the 12.5 that tells the two rules apart. Left itself still reads as 12.5:
    // only the print value is rounded.
    QTest::newRow("offsets rounded half to even, the zoom kept") << "Left='12.5', Top=-13.5, Zoom=6.5"
                                                                 << "" << 12.5 << 12 << -14 << 6.5;
    // In a row with a problem the two print offsets are fillers, as the test compares them only
    // when the problem is empty. Left=7 shows that one unprintable value doesn't stop the others
    // from being read.
    QTest::newRow("a width that is no number")
        << "Width='abc', Left=7" << title + "请柬宽度(Width，毫米)“abc”无法打印：不是数字" << 7.0 << 0 << 0
        << 6.0;
    // One above the upper limit of 999. The window still opens with 1000, and only printing is
    // refused.
    QTest::newRow("a zoom out of range")
        << "Zoom=1000" << title + "缩放参数(Zoom)“1000”无法打印：应在 -25 到 999 之间" << 0.0 << 0 << 0
        << 1000.0;
    // Height and Top are both unprintable here, and the message names Height alone.
    QTest::newRow("the first problem is the one told")
        << "Height=5, Top='x'" << title + "请柬高度(Height，毫米)“5”无法打印：应在 10 到 2000 之间" << 0.0
        << 0 << 0 << 6.0;
    QTest::newRow("a null offset reads as 0") << "Left=NULL, Top=3"
                                              << "" << 0.0 << 0 << 3 << 6.0;
}

// A template's row is read once with its print values checked: a window may still
// open a template that cannot print, and the print is refused with the first problem.
void TestTemplateTables::templateRow() {
    QFETCH(QString, change);
    QFETCH(QString, problem);
    QFETCH(double, left);
    QFETCH(int, printLeft);
    QFETCH(int, printTop);
    QFETCH(double, zoom);
    // The server's columns are numbers of their own kind: whole offsets, no text.
    if (currentEngine() == Engine::Server && (change.contains('\'') || change.contains(".5")))
        QSKIP("the server keeps no such value");
    // The change is pasted in as SQL text, so a data row can store a quoted text, a fraction or
    // NULL in a number column.
    execSql("update ModList set " + change + " where TabID=1");

    TemplateRow row;
    QVERIFY(TemplateTables().readTemplate(1, row));
    QCOMPARE(row.TabID, 1);
    QCOMPARE(row.Title, QStringLiteral("横式请柬 240×170"));
    QCOMPARE(row.PicName, QStringLiteral("card_landscape.jpg"));
    QVERIFY(row.HV);
    QCOMPARE(row.Left, left);
    // The reading itself doesn't fail on an unprintable value: it succeeds and leaves the reason
    // in PrintProblem, which stays empty when the template can print.
    QCOMPARE(row.PrintProblem, problem);
    QCOMPARE(row.opened().Zoom, zoom);
    if (problem.isEmpty()) {
        const TemplatePrintValues values = row.printValues();
        QCOMPARE(values.cardSizeMm, QSizeF(240, 170));
        QCOMPARE(values.left, printLeft);
        QCOMPARE(values.top, printTop);
    } else {
        // printValues() has to throw here, with the same text that PrintProblem holds. If it
        // returns, QFAIL records the failure and leaves the function.
        try {
            row.printValues();
            QFAIL("printed with a value it cannot print with");
        } catch (const PrintValueError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), problem);
        }
    }
    // A template that isn't there is an ordinary false, not a DatabaseError; the error is kept for
    // statements that can't run.
    QVERIFY(!TemplateTables().readTemplate(99, row));
}

void TestTemplateTables::templateListShowsShownTemplatesInOrder() {
    // Reads the list anew on each call, so the same lambda serves before and after the updates.
    const auto titles = [] {
        QStringList list;
        for (const TemplateRow& row : TemplateTables().readTemplateList())
            list << row.Title;
        return list;
    };
    QCOMPARE(titles(), QStringList({"横式请柬 240×170", "竖式请柬 170×240"}));
    execSql("update ModList set iSort=5 where TabID=1");
    // Hide=NULL counts as shown, so template 3 joins the list. Its iSort of 2 puts it ahead of
    // template 1, which now has 5.
    execSql("update ModList set Hide=NULL, iSort=2 where TabID=3");
    QCOMPARE(titles(), QStringList({"竖式请柬 170×240", "旧式请柬（停用）", "横式请柬 240×170"}));
}

void TestTemplateTables::itemsInIdOrderHiddenIncluded() {
    // 902 is inserted before 901, so rows that come back in order of insertion would fail the
    // comparison below.
    execSql(
        "insert into ModItems (id, TabID, Note, Text, iContrlType, x1, y1, x2, y2, Width, Height, hidden, "
        "FontName, FontSize, FontBold, FontItalic, FontUnderLine) values "
        "(902, 60, 'B', '乙', 2, 1, 2, 3, 4, 5, 6, 1, '黑体', 12, 1, 0, 1), "
        "(901, 60, 'A', '甲', 3, -1, -2, -3, -4, 50, 60, 0, '宋体', 9, 0, 1, 0)");
    // Null columns read as 0, empty or false.
    execSql(
        "insert into ModItems (id, TabID, Note, Text, iContrlType, x1, y1, x2, y2, Width, Height, hidden, "
        "FontName, FontSize, FontBold, FontItalic, FontUnderLine) values "
        "(903, 60, 'C', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    const std::vector<TemplateItemRow> items = TemplateTables().readItems(60);
    QCOMPARE(items.size(), std::size_t(3));

    TemplateItemRow a;
    a.id = 901, a.iContrlType = 3, a.Note = "A", a.Text = "甲";
    a.x1 = -1, a.y1 = -2, a.x2 = -3, a.y2 = -4, a.Width = 50, a.Height = 60;
    a.FontName = "宋体", a.FontSize = 9, a.FontItalic = true;
    TemplateItemRow b;
    b.id = 902, b.iContrlType = 2, b.Note = "B", b.Text = "乙";
    b.x1 = 1, b.y1 = 2, b.x2 = 3, b.y2 = 4, b.Width = 5, b.Height = 6, b.Hidden = true;
    b.FontName = "黑体", b.FontSize = 12, b.FontBold = true, b.FontUnderLine = true;
    // Only id and Note are set: the other members keep their defaults, which is what the NULL
    // columns of row 903 must read as.
    TemplateItemRow c;
    c.id = 903, c.Note = "C";
    // id and iContrlType are compared on their own too, because QCOMPARE prints both numbers on a
    // mismatch while QVERIFY2 can only name the row by its Note.
    for (const auto& [read, expected] :
         {std::pair{items[0], a}, std::pair{items[1], b}, std::pair{items[2], c}}) {
        QCOMPARE(read.id, expected.id);
        QCOMPARE(read.iContrlType, expected.iContrlType);
        QVERIFY2(read == expected, qPrintable(read.Note));
    }

    // What a card prints from: the same rows without the label, the control's place and size.
    const std::vector<TemplateItemRow> printed = TemplateTables().readPrintItems(60);
    QCOMPARE(printed.size(), std::size_t(3));
    for (std::size_t i = 0; i < printed.size(); ++i) {
        // The expected print row is made from the full row checked above, with Text, x2, y2, Width
        // and Height set back to empty or 0. x1, y1, the font and the hidden flag must come
        // through unchanged.
        TemplateItemRow expected = items[i];
        expected.Text.clear();
        expected.x2 = expected.y2 = expected.Width = expected.Height = 0;
        QCOMPARE(printed[i].id, expected.id);
        QCOMPARE(printed[i].iContrlType, expected.iContrlType);
        QVERIFY2(printed[i] == expected, qPrintable(expected.Note));
    }
}

// Every cell of every row reads as a row read through a query reads it: texts that
// repeat the row before's, or differ from it only after a shared start, texts beyond
// ASCII, empty and null texts, numbers kept as text and texts kept as numbers.
void TestTemplateTables::itemCellsReadAsTheyAreStored() {
    // Neighbouring rows are chosen for what they share. Note goes from XN to XNa and back to XN,
    // and Text from 新郎 to its first character 新, then to empty, then to NULL. Row 916 stores 77 as
    // a Note and '2' and '11' in number columns.
    execSql("insert into ModItems (id, TabID, Note, Text, iContrlType, x1, y1, hidden, FontName, FontSize, "
            "FontBold) values "
            "(911, 61, 'XL', '新郎', 0, 1, 2, 0, '宋体', 12, 1), "
            "(912, 61, 'XN', '新郎', 0, 3, 4, 0, '宋体', 12, 0), "
            "(913, 61, 'XNa', '新', 0, 5, 6, 0, '宋体a', 12, 0), "
            "(914, 61, 'XN', '', 1, 7, 8, 1, 'Arial', 14, 0), "
            "(915, 61, 'XN', NULL, 1, 9, 10, 0, NULL, NULL, NULL), "
            "(916, 61, 77, 'Arial', '2', '11', 12.0, '1', 'Arial', 14.5, 2), "
            "(917, 61, '宾客', '宾客', 2, -1, -2, 0, '宋体', 9, 0)");
    // The expected rows come from itemRowOf() over a plain query, so the test holds readItems()
    // and readPrintItems() to that one conversion instead of to values written out here.
    Query query;
    query.Open("select * from ModItems where tabid=61 order by id");
    std::vector<TemplateItemRow> expected;
    for (query.First(); !query.Eof(); query.Next())
        expected.push_back(TemplateTables::itemRowOf(query));
    // Without this count an empty result would let the loop below pass without comparing anything.
    QCOMPARE(expected.size(), std::size_t(7));
    QCOMPARE(expected[5].Note, QString("77"));

    const std::vector<TemplateItemRow> items = TemplateTables().readItems(61);
    const std::vector<TemplateItemRow> printed = TemplateTables().readPrintItems(61);
    // QCOMPARE leaves the function on a mismatch, so the loop never indexes past the end of a
    // shorter list.
    QCOMPARE(items.size(), expected.size());
    QCOMPARE(printed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Names the failing row by its index: 5 stands for id 916. It is a named variable because
        // constData() points into it.
        const QByteArray at = QByteArray::number(qulonglong(i));
        QCOMPARE(items[i].id, expected[i].id);
        QCOMPARE(items[i].iContrlType, expected[i].iContrlType);
        QVERIFY2(items[i] == expected[i], at.constData());
        // QString's == takes a null and an empty string as equal, so row 914 (empty Text) and row
        // 915 (NULL) are only told apart by isNull().
        QCOMPARE(items[i].Text.isNull(), expected[i].Text.isNull());
        TemplateItemRow printable = expected[i];
        printable.Text.clear();
        printable.x2 = printable.y2 = printable.Width = printable.Height = 0;
        QCOMPARE(printed[i].iContrlType, printable.iContrlType);
        QVERIFY2(printed[i] == printable, at.constData());
        QCOMPARE(printed[i].FontName.isNull(), expected[i].FontName.isNull());
    }
}

// Sorted by sort, then id: 802 and 803 share sort 1 and come in id order, then 801 with sort 2,
// which gives LA, LC, LB. Row 804 would come first with sort 0, but its iType 8 keeps it out of
// library 7.
void TestTemplateTables::libraryInItsOrder() {
    execSql(
        "insert into ModItemLib (id, sort, Note, Text, Hint, iType, iContrlType) values "
        "(801, 2, 'LB', '乙', '', 7, 0), (803, 1, 'LC', '丙', '提示', 7, 4), (802, 1, 'LA', '甲', '', 7, 2), "
        "(804, 0, 'OTHER', '', '', 8, 0)");
    const QList<ItemLibraryRow> library = TemplateTables().readLibrary(7);
    QStringList notes;
    for (const ItemLibraryRow& row : library)
        notes << row.Note;
    // Comes before the checks on library[1], since it also proves that there are three rows.
    QCOMPARE(notes, QStringList({"LA", "LC", "LB"}));
    QCOMPARE(library[1].Hint, QStringLiteral("提示"));
    QCOMPARE(library[1].iContrlType, 4);
    QCOMPARE(library[1].iType, 7);
}

// The statement does two jobs: its text decides which read the test calls, and the error must
// quote it after "; SQL: ". The ids in it therefore have to match the arguments in the test, such
// as TabID=1 for readTemplate(1).
void TestTemplateTables::unreadableTablesAreErrors_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("statement");
    // Quoted only up to "where": the check looks for this text within the message, so the rest of
    // the statement is left open.
    QTest::newRow("template list") << "alter table ModList rename column iSort to gone"
                                   << "select * from ModList where";
    QTest::newRow("template row") << "alter table ModList rename to ModListGone"
                                  << "select * from ModList where TabID=1";
    QTest::newRow("items") << "alter table ModItems rename to ModItemsGone"
                           << "select * from ModItems where tabid=1 order by id";
    // "select *" still runs after the rename, so the error has to come from looking up PicName in
    // the result, and it must quote the statement all the same.
    QTest::newRow("a column the template row lacks") << "alter table ModList rename column PicName to gone"
                                                     << "select * from ModList where TabID=1";
    QTest::newRow("a column the items lack") << "alter table ModItems rename column FontSize to gone"
                                             << "select * from ModItems where tabid=1 order by id";
    // What a card prints from, read straight from the file on SQLite.
    const QString printItems = "select id,iContrlType,Note,x1,y1,FontName,FontSize,hidden,FontUnderLine,"
                               "FontItalic,FontBold from ModItems where tabid=1 order by id";
    QTest::newRow("print items") << "alter table ModItems rename to ModItemsGone" << printItems;
    // This statement names FontSize itself, unlike the "select *" rows above.
    QTest::newRow("a column the print items lack")
        << "alter table ModItems rename column FontSize to gone" << printItems;
    QTest::newRow("library") << "alter table ModItemLib rename to ModItemLibGone"
                             << "select * from ModItemLib where iType=0 order by sort,id";
    QTest::newRow("library missing from a template")
        << "alter table ModItemLib rename to ModItemLibGone"
        << "select * from ModItemLib where Note not in (select Note from ModItems where TabID=1)";
}

// A statement that cannot run is never read as a table without rows.
void TestTemplateTables::unreadableTablesAreErrors() {
    QFETCH(QString, damage);
    QFETCH(QString, statement);
    execSql(damage);
    const TemplateTables tables;
    TemplateRow row;
    try {
        // The order of the tests matters. The template row's statement also begins with "select *
        // from ModList", so the longer prefix is tried first. Both library statements begin alike,
        // so "not in" is looked for before falling through to readLibrary().
        if (statement.startsWith("select * from ModList where TabID"))
            tables.readTemplate(1, row);
        else if (statement.startsWith("select * from ModList"))
            tables.readTemplateList();
        else if (statement.startsWith("select * from ModItems"))
            tables.readItems(1);
        else if (statement.startsWith("select id,"))
            tables.readPrintItems(1);
        else if (statement.contains("not in"))
            tables.readLibraryMissingFrom(1);
        else
            tables.readLibrary(0);
        QFAIL("read as no rows");
    } catch (const DatabaseError& error) {
        // Checks that the statement is quoted, not the engine's own wording in front of it.
        QVERIFY2(QString::fromUtf8(error.what()).contains("; SQL: " + statement), error.what());
    }
}

void TestTemplateTables::libraryMissingFromTemplate() {
    execSql("insert into ModItemLib (id, sort, Note, Text, Hint, iType, iContrlType) values "
            "(801, 1, 'LA', '甲', '', 7, 0), (802, 2, 'LB', '乙', '', 7, 2)");
    execSql("insert into ModItems (id, TabID, Note, Text, iContrlType) values (901, 60, 'LA', '甲', 0)");
    // Counted after the insert, so it includes LA and LB. Template 60 has only LA, so every
    // library row but that one must be reported, whatever its iType.
    const int library = value("select count(*) from ModItemLib").toInt();
    QStringList notes;
    for (const ItemLibraryRow& row : TemplateTables().readLibraryMissingFrom(60))
        notes << row.Note;
    QVERIFY(notes.contains("LB"));
    QVERIFY(!notes.contains("LA"));
    QCOMPARE(notes.size(), library - 1);
}

void TestTemplateTables::writeTemplateWritesOnlyWhatChanges_data() {
    QTest::addColumn<QString>("before"); // of template 1: 240 × 170 mm, offsets 0, zoom 6, landscape
    QTest::addColumn<TemplateRowChange>("change");
    QTest::addColumn<QStringList>("after"); // Title, Width, Left, Zoom, sDefPrinter, PicName, HV as text

    // No member is set, which means that no column is to be written.
    TemplateRowChange none;
    QTest::newRow("nothing given, a value that is no number stays")
        << "Width='abc', Zoom=6.5" << none
        << QStringList{"横式请柬 240×170", "abc", "0", "6.5", "", "card_landscape.jpg", "1"};
    // HV = false is a value given, not a member left out: the column must change from 1 to 0.
    TemplateRowChange some;
    some.Left = -12;
    some.sDefPrinter = "PDF";
    some.HV = false;
    QTest::newRow("some given, the others stay")
        << "Width='abc', Zoom=6.5" << some
        << QStringList{"横式请柬 240×170", "abc", "-12", "6.5", "PDF", "card_landscape.jpg", "0"};
    // A Width that is given replaces even the stored 'abc'.
    TemplateRowChange all;
    all.Title = "新名字";
    all.Width = 200;
    all.Height = 100;
    all.Left = 3;
    all.Top = 4;
    all.Zoom = 7;
    all.sDefPrinter = "Office";
    all.PicName = "other.jpg";
    all.HV = true;
    QTest::newRow("every column given") << "Width='abc', Zoom=6.5" << all
                                        << QStringList{"新名字", "200", "3", "7", "Office", "other.jpg", "1"};
}

// A value the window left as it was shown is never rewritten, not even as the number it reads as.
void TestTemplateTables::writeTemplateWritesOnlyWhatChanges() {
    QFETCH(QString, before);
    QFETCH(TemplateRowChange, change);
    QFETCH(QStringList, after);
    if (currentEngine() == Engine::Server)
        QSKIP("the server keeps no such value");
    // Sets sDefPrinter to an empty text, so the rows that don't give a printer have a known value
    // to find again.
    execSql("update ModList set " + before + ", sDefPrinter='' where TabID=1");
    TemplateRow row;
    QVERIFY(TemplateTables().readTemplate(1, row));
    // Stored keeps the values as the table holds them, 'abc' and 6.5, beside the typed members.
    QCOMPARE(row.Stored.Width.toString(), QStringLiteral("abc"));
    QCOMPARE(row.Stored.Zoom.toString(), QStringLiteral("6.5"));
    QVERIFY(!row.Stored.Height.isNull());
    {
        // The block ends the transaction's life before the checks below read the table.
        Transaction transaction;
        TemplateTables().writeTemplate(1, change, transaction);
        transaction.commit();
    }
    QStringList stored;
    // Compared as text, so a Width of 'abc' that was rewritten as a number would show.
    for (const QString column : {"Title", "Width", "Left", "Zoom", "sDefPrinter", "PicName", "HV"})
        stored << value("select " + column + " from ModList where TabID=1").toString();
    QCOMPARE(stored, after);
    // The new title must be on exactly one row, so the write touched template 1 alone; with no
    // title given it is on none.
    QCOMPARE(value("select count(*) from ModList where Title='新名字'").toInt(), change.Title ? 1 : 0);
}

// Writing to a template that isn't there throws and names its number, instead of passing as an
// update of no rows. The count at the end shows that no row 99 was inserted in its place.
void TestTemplateTables::writeTemplateOfNoRowFails() {
    TemplateRowChange change;
    change.Title = "无";
    Transaction transaction;
    try {
        TemplateTables().writeTemplate(99, change, transaction);
        QFAIL("a row that is not there was written");
    } catch (const DatabaseError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("模板 99 不存在"));
    }
    QCOMPARE(value("select count(*) from ModList where TabID=99").toInt(), 0);
}

// The .moc file has to be included after this, as the Q_OBJECT class is defined in a .cpp: its
// meta-object code needs the full class and would otherwise be missing at link time.
QTEST_MAIN(TestTemplateTables)
#include "test_templatetables.moc"
