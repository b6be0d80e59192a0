// Guest tables: CSV in the encodings spreadsheet programs save, with quoted fields; XLSX sheets with
// shared and inline texts, numbers and gaps; the header row of names; and files that are refused with a
// reason in Chinese instead of being read into memory or crashing.
#include "GuestTableFile.h"
#include "XlsxFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Lets GuestRows be a column of test data, which is kept as a QVariant. The macro specializes a Qt
// template, so it has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(GuestRows)

// Cells by column: the column (from 0) and how many.
using CellCounts = QHash<int, int>;

namespace {

// The bytes of text as UTF-16 little endian with its byte order mark.
QByteArray utf16le(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    // Works on UTF-16 units, low byte first: 张 is U+5F20 and gives 20 5F. A character beyond
    // U+FFFF is two units here already and needs no special case.
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The rows of a file of the given name and content, read through GuestTableFile.
GuestRows readRows(const QString& name, const QByteArray& content, int sheet = 0) {
    // The folder and the file go away when this function returns, so the rows have to be complete
    // by then.
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    // The QVERIFY macros return without a value and cannot be used in a function that returns
    // rows, so a failed write ends the program.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the test file");
    file.close();
    return GuestTableFile(file.fileName()).rows(sheet);
}

// zip with the checksum of its part at path changed (in the part's header and in the directory), so that
// the part unzips whole and only its end tells that it is broken.
QByteArray withBadChecksum(QByteArray zip, const QByteArray& path) {
    // A part's path stands twice in a zip: after the 30 fixed bytes of its own header and after
    // the 46 of its directory entry. The first hit is at local + 30, so the second search starts
    // one byte further on.
    const qsizetype local = zip.indexOf(path) - 30; // the part's header: "PK\3\4", checksum at 14
    const qsizetype central = zip.indexOf(path, local + 31) - 46; // its directory entry: checksum at 16
    // A path that is not found gives a negative offset, and a hit inside some other data fails the
    // signature test, so no unrelated byte is changed below.
    if (local < 0 || central < 0 || !zip.mid(local).startsWith("PK\x03\x04") ||
        !zip.mid(central).startsWith("PK\x01\x02"))
        qFatal("no part %s in the zip", path.constData());
    // Flips the lowest bit of the stored checksum. Both copies get the same change, so they still
    // agree with each other and only the unzipped data contradicts them.
    zip[local + 14] = char(zip[local + 14] ^ 1);
    zip[central + 16] = char(zip[central + 16] ^ 1);
    return zip;
}

// A sheet of guests: a header (shared texts), a number, a gap of one row, an inline text in rich runs
// with a phonetic run, a row without the name, cells without references, a formula's text and a boolean.
const QByteArray GuestSheet =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>"
    "<row r=\"4\"><c r=\"A4\" s=\"3\"/><c r=\"B4\" t=\"inlineStr\"><is><r><t>李</t></r><r><t>四</t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>li</t></rPh></is></c></row>"
    "<row r=\"5\"><c r=\"A5\"><v>3</v></c></row>"
    "<row><c><v>1.5E+3</v></c><c t=\"str\"><f>CONCAT(\"王\",\"五\")</f><v>王五</v></c></row>"
    "<row r=\"7\"><c r=\"C7\" t=\"b\"><v>1</v></c><c r=\"D7\"><v>0.25</v></c></row>";

} // namespace

class TestGuestTableFile : public QObject {
    Q_OBJECT
private slots:
    void csvRows_data();
    void csvRows();
    void csvRefused_data();
    void csvRefused();
    void xlsxSheets();
    void xlsxCells_data();
    void xlsxCells();
    void xlsxRefused_data();
    void xlsxRefused();
    void guestLimit_data();
    void guestLimit();
    void nameHeader_data();
    void nameHeader();
};

void TestGuestTableFile::csvRows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GuestRows>("rows");
    // Inside quotes a comma and a line break belong to the field, and two quotes stand for one:
    // "说""好""" is read as 说"好". The CRLF within the last name is kept as it is.
    QTest::newRow("UTF-8 with BOM, quoted fields")
        << QByteArray("\xEF\xBB\xBF姓名,备注\r\n\"李四, 王芳\",\"说\"\"好\"\"\"\r\n\"张\r\n三\",x\r\n")
        << GuestRows{{"姓名", "备注"}, {"李四, 王芳", "说\"好\""}, {"张\r\n三", "x"}};
    // A row has as many fields as its line: "a,,c" gives three, a lone comma two empty ones, and a
    // pair of quotes one empty field. Short rows are not filled up.
    QTest::newRow("UTF-8 without BOM, LF, empty fields, no final line end")
        << QByteArray("a,,c\n,\n\"\"\nlast") << GuestRows{{"a", "", "c"}, {"", ""}, {""}, {"last"}};
    QTest::newRow("UTF-16 LE with BOM")
        << utf16le("姓名,桌号\r\n张三,1\r\n") << GuestRows{{"姓名", "桌号"}, {"张三", "1"}};
    QTest::newRow("UTF-16 BE with BOM")
        << QByteArray::fromHex("feff5f204e09002c0031000a") << GuestRows{{"张三", "1"}};
    QTest::newRow("GBK") << QByteArray::fromHex("d0d5c3fb2cd7c0bac50d0ad5c5c8fd2c310d0a")
                         << GuestRows{{"姓名", "桌号"}, {"张三", "1"}};
    // 楸拌鲍 in GBK is valid UTF-8 too, but for rare characters: "鱰豫".
    QTest::newRow("GBK, a line that is UTF-8 by chance")
        << QByteArray::fromHex("d0d5c3fb0ae9b1b0e8b1ab0a") << GuestRows{{"姓名"}, {"楸拌鲍"}};
    QTest::newRow("GB18030, a character beyond GBK")
        << QByteArray::fromHex("953282362c310d0a") << GuestRows{{QString::fromUtf8("𠀀"), "1"}};
    // With no comma in the text, the tab is taken as the separator.
    QTest::newRow("tabs, no comma") << QByteArray("姓名\t桌号\n张三\t1\n")
                                    << GuestRows{{"姓名", "桌号"}, {"张三", "1"}};
    // A quote opens a quoted field only at the field's start; later in the field it is an ordinary
    // character and is kept.
    QTest::newRow("a quote inside an unquoted field")
        << QByteArray("张\"三\",1\n") << GuestRows{{"张\"三\"", "1"}};
    QTest::newRow("CR only") << QByteArray("a\rb\r") << GuestRows{{"a"}, {"b"}};
}

void TestGuestTableFile::csvRows() {
    QFETCH(QByteArray, bytes);
    QFETCH(GuestRows, rows);
    // The bytes are parsed directly and then read from a file, and both ways have to agree. The
    // capital letters in the name check that the ending is recognised in either case.
    QCOMPARE(parseCsvRows(bytes), rows);
    QCOMPARE(readRows("名单.CSV", bytes), rows);
}

void TestGuestTableFile::csvRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("a quote never closed")
        << QByteArray("a,b\n张三,\"先生\n李四,1\n") << "第 2 行的引号没有结束，文件可能不完整。";
    QTest::newRow("neither UTF-8 nor GBK")
        << QByteArray("张三\n\x81\x20\xFF\n")
        << "第 2 行的文字无法识别：文件应为 UTF-8、UTF-16（带 BOM）或 GBK 编码。";
    // The first arg() fills %1 with the line. The second fills %2 with the encoding of the lines
    // before it and %3 with that of the line itself.
    const QString mixed =
        "第 %1 行的编码与前面的行不同（前面是 %2，这一行是 %3）：整个文件既不是 UTF-8 也不是 GBK "
        "编码，没有导入。请把整个文件存为同一种编码后再导入。";
    // The UTF-8 lines are GBK too, byte for byte: read whole as GBK they were other characters.
    QTest::newRow("UTF-8 lines, then a GBK line")
        << QByteArray("姓名,桌号\r\n张三,1\r\n\xC0\xEE\xCB\xC4,2\r\n") << mixed.arg(3).arg("UTF-8", "GBK");
    QTest::newRow("GBK lines, then a UTF-8 line")
        << QByteArray("Name\n\xD5\xC5\xC8\xFD\n\n王五\n") << mixed.arg(4).arg("GBK", "UTF-8");
    // One line end more than the limit of 1048576; empty rows count towards it.
    QTest::newRow("too many rows") << QByteArray("\n").repeated(1048577)
                                   << "表格超过 1048576 行，不像是亲友名单，没有导入。";
    // 1000 commas separate 1001 fields, one more than allowed.
    QTest::newRow("too many columns")
        << QByteArray(",").repeated(1000) << "表格超过 1000 列，不像是亲友名单，没有导入。";
}

void TestGuestTableFile::csvRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        parseCsvRows(bytes);
        QFAIL("read");
    } catch (const GuestTableError& error) {
        QCOMPARE(error.message(), message);
    }
    // The same text through a file has to give the very same message, so reading from disk neither
    // hides nor rewords the reason.
    try {
        readRows("名单.csv", bytes);
        QFAIL("read the file");
    } catch (const GuestTableError& error) {
        QCOMPARE(error.message(), message);
    }
}

void TestGuestTableFile::xlsxSheets() {
    // Both sheets take their texts from one shared table, counted from 0: index 3 in the second
    // sheet is 赵六.
    const QByteArray workbook =
        makeXlsx({{"名单", GuestSheet}, {"Sheet2", "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>3</v></c></row>"}},
                 {"序号", "姓名", "张三", "赵六"});
    QTemporaryDir dir;
    QFile file(dir.filePath("名单.xlsx"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(workbook) == workbook.size());
    file.close();
    const GuestTableFile table(file.fileName());
    QCOMPARE(table.kind(), GuestTableFile::Kind::Xlsx);
    QCOMPARE(table.sheetNames(), QStringList({"名单", "Sheet2"}));
    const GuestRows rows = table.rows(0);
    // A row's place is its number less one, so the missing row 3 becomes an empty row. The row
    // without a number follows row 5 as row 6, and its cells start at column A. C7 puts two empty
    // cells before it, 1.5E+3 is written out as 1500, and the phonetic "li" is not part of 李四.
    QCOMPARE(rows, GuestRows({{"序号", "姓名"},
                              {"1", "张三"},
                              {},
                              {"", "李四"},
                              {"3"},
                              {"1500", "王五"},
                              {"", "", "TRUE", "0.25"}}));
    const std::optional<NameHeader> header = findNameHeader(rows);
    QVERIFY(header);
    QCOMPARE(header->row, 0);
    QCOMPARE(header->column, 1);
    // Reading starts below header row 0. The empty row, the row with only a number and the last
    // row, whose second cell is empty, give no name, so three are left.
    QCOMPARE(namesInColumn(rows, 1, 0), QStringList({"张三", "李四", "王五"}));
    // B3 is the only cell in the sheet; two empty rows and one empty cell keep it in its place.
    QCOMPARE(table.rows(1), GuestRows({{}, {}, {"", "赵六"}}));
    // Sheets are counted from 0 in the code and from 1 in the message, so index 2 is reported as
    // the third.
    try {
        table.rows(2);
        QFAIL("read a third sheet");
    } catch (const GuestTableError& error) {
        QCOMPARE(error.message(), QString("工作簿中没有第 3 个工作表。"));
    }
}

// Number formats of cell styles: 0 General, 1 built-in 14 (a date), 2 a custom date in Chinese, 3
// built-in 20 (a time), 4 a custom date and time, 5 a custom time in minutes, 6 a number with a quoted "d".
const QByteArray Styles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<styleSheet "
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"4\">"
    "<numFmt numFmtId=\"176\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"177\" formatCode=\"[$-804]yyyy/m/d\\ h:mm:ss\"/>"
    "<numFmt numFmtId=\"178\" formatCode=\"[h]:mm\"/>"
    "<numFmt numFmtId=\"179\" formatCode=\"0&quot; d&quot;\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs count=\"7\">"
    "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"176\"/><xf numFmtId=\"20\"/>"
    "<xf numFmtId=\"177\"/><xf numFmtId=\"178\"/><xf numFmtId=\"179\"/></cellXfs></styleSheet>";

// The cells of a sheet as a spreadsheet shows them: dates and times in their cell's format; error values
// and formulas saved without a result are left out, and counted.
void TestGuestTableFile::xlsxCells_data() {
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<bool>("date1904"); // the workbook counts days from 1904
    QTest::addColumn<GuestRows>("rows");
    QTest::addColumn<CellCounts>("errors"); // by column
    QTest::addColumn<CellCounts>("formulasWithoutValue");
    // Whole numbers count days and fractions are parts of a day: 0.75 is 18:00. Day 1 is
    // 1900-01-01, but 61 is 1900-03-01, as the count includes a 29 February 1900 that never was;
    // without it that date would be 31 + 28 + 1 = 60. A text cell stays text even in a date style,
    // so the last 46143 is unchanged.
    QTest::newRow("dates and times by their format")
        << QByteArray("<row r=\"1\"><c s=\"1\"><v>46143</v></c><c s=\"2\"><v>46143</v></c>"
                      "<c s=\"3\"><v>0.75</v></c><c s=\"4\"><v>46143.5</v></c><c s=\"5\"><v>0.5</v></c>"
                      "<c s=\"6\"><v>3</v></c><c s=\"0\"><v>46143</v></c><c><v>46143</v></c></row>"
                      "<row r=\"2\"><c s=\"1\"><v>1</v></c><c s=\"1\"><v>61</v></c>"
                      "<c s=\"1\" t=\"s\"><v>0</v></c><c s=\"1\" t=\"str\"><v>46143</v></c></row>")
        << false
        << GuestRows{{"2026-05-01", "2026-05-01", "18:00", "2026-05-01 12:00:00", "12:00", "3", "46143",
                      "46143"},
                     {"1900-01-01", "1900-03-01", "张三", "46143"}}
        << CellCounts{} << CellCounts{};
    // The same day as 46143 in the other rows: the two counts differ by 1462 days, so ignoring the
    // workbook's setting would give a date four years too early.
    QTest::newRow("days from 1904") << QByteArray("<row r=\"1\"><c s=\"1\"><v>44681</v></c></row>") << true
                                    << GuestRows{{"2026-05-01"}} << CellCounts{} << CellCounts{};
    // Column 0 has two error values; the one that comes from a formula counts as an error only.
    // Row 4 has a formula without a result in each of columns 0 and 1. In row 5 the second formula
    // has an empty <v>, which is a result, so it is not counted. Rows 2 to 4 stay as empty rows,
    // so later rows keep their places.
    QTest::newRow("errors and formulas without a result")
        << QByteArray(
               "<row r=\"1\"><c t=\"s\"><v>0</v></c></row>"
               "<row r=\"2\"><c t=\"e\"><v>#REF!</v></c></row>"
               "<row r=\"3\"><c t=\"e\"><f>VLOOKUP(A1,B:C,2,0)</f><v>#N/A</v></c></row>"
               "<row r=\"4\"><c t=\"str\"><f>A1&amp;\"先生\"</f></c><c><f>1+1</f></c></row>"
               "<row r=\"5\"><c t=\"str\"><f>A1</f><v>张三</v></c><c t=\"str\"><f>\"\"</f><v></v></c></row>")
        << false << GuestRows{{"张三"}, {}, {}, {}, {"张三"}} << CellCounts{{0, 2}}
        << CellCounts{{0, 1}, {1, 1}};
}

void TestGuestTableFile::xlsxCells() {
    QFETCH(QByteArray, sheet);
    QFETCH(bool, date1904);
    QFETCH(GuestRows, rows);
    QFETCH(CellCounts, errors);
    QFETCH(CellCounts, formulasWithoutValue);
    QTemporaryDir dir;
    QFile file(dir.filePath("名单.xlsx"));
    // A cell's s is an index into cellXfs. The cellStyleXfs list holds a date format at 0, so
    // using the wrong list would turn the plain 46143 of style 0 into a date.
    QList<std::pair<QString, QByteArray>> parts{{"xl/styles.xml", Styles}};
    // The setting is an attribute in the workbook part, so this case brings a workbook part of its
    // own, with the same single sheet name that is passed to makeXlsx().
    if (date1904)
        parts.append(std::pair<QString, QByteArray>{
            "xl/workbook.xml",
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<workbookPr date1904=\"1\"/><sheets><sheet name=\"名单\" sheetId=\"1\" r:id=\"rId1\"/>"
            "</sheets></workbook>"});
    const QByteArray workbook = makeXlsx({{"名单", sheet}}, {"张三"}, parts);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(workbook) == workbook.size());
    file.close();
    // Filled by rows() along with the result, so the counts may be compared only after that call.
    SkippedCells skipped;
    QCOMPARE(GuestTableFile(file.fileName()).rows(0, &skipped), rows);
    QCOMPARE(skipped.errors, errors);
    QCOMPARE(skipped.formulasWithoutValue, formulasWithoutValue);
}

void TestGuestTableFile::xlsxRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString notWorkbook = "这不是有效的 Excel 工作簿（.xlsx）文件，或文件已损坏。";
    // xlsxRefused() saves each row's bytes as 名单.xlsx, so this CSV text is refused as a broken
    // workbook and not read as CSV because of its content.
    QTest::newRow("not a zip file") << QByteArray("姓名,桌号\n张三,1\n") << notWorkbook;
    QTest::newRow("a zip without a workbook") << zipParts({{"word/document.xml", "<w/>"}}) << notWorkbook;
    // The table holds one text, so index 7 points past its end.
    QTest::newRow("a shared text that is not there")
        << makeXlsx({{"名单", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"}}, {"张三"})
        << notWorkbook;
    QTest::newRow("broken XML") << makeXlsx({{"名单", "<row r=\"1\"><c r=\"A1\"><v>1</v></row>"}}, {})
                                << notWorkbook;
    // The sheet's XML is complete and well formed, so parsing alone finds nothing wrong; the
    // checksum has to be compared once the part is read to its end.
    QTest::newRow("a sheet whose checksum does not match")
        << withBadChecksum(makeXlsx({{"名单", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}}, {}),
                           "xl/worksheets/sheet1.xml")
        << notWorkbook;
    QTest::newRow("shared texts whose checksum does not match")
        << withBadChecksum(
               makeXlsx({{"名单", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}}, {"张三"}),
               "xl/sharedStrings.xml")
        << notWorkbook;
    // The row's number alone breaks the limit, by one, though the sheet holds a single cell.
    QTest::newRow("a row too far down")
        << makeXlsx({{"名单", "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"}}, {})
        << "表格超过 1048576 行，不像是亲友名单，没有导入。";
    QTest::newRow("a row held twice")
        << makeXlsx(
               {{"名单", "<row r=\"5\"><c r=\"A5\"><v>1</v></c></row><row r=\"5\"><c r=\"A5\"><v>2</v></c>"
                         "</row>"}},
               {})
        << "工作表中第 5 行出现了两次，不知道该用哪一个，文件可能已损坏，没有导入。";
    // A row without a number takes the next free place, here 1, and so collides with the row that
    // names it. Places worked out this way have to be checked like written ones.
    QTest::newRow("a row held twice, the second without its number")
        << makeXlsx({{"名单", "<row><c><v>1</v></c></row><row r=\"1\"><c><v>2</v></c></row>"}}, {})
        << "工作表中第 1 行出现了两次，不知道该用哪一个，文件可能已损坏，没有导入。";
    QTest::newRow("a cell held twice")
        << makeXlsx({{"名单", "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row>"}}, {})
        << "工作表中单元格 B2 出现了两次，不知道该用哪一个，文件可能已损坏，没有导入。";
    // The second sheet part differs in letter case only, as read; then in nothing at all.
    const QString partTwice = "工作簿中有两个部分同名（%1），不知道该用哪一个，文件可能已损坏，没有导入。";
    QByteArray twoSheets = makeXlsx({{"名单", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"}},
                                    {"张三"}, {{"XL/worksheets/sheet1.xml", "<worksheet/>"}});
    QTest::newRow("two parts of one name, but for letter case")
        << twoSheets << partTwice.arg("XL/worksheets/sheet1.xml");
    // replace() changes twoSheets itself, so this has to come after the row above, which already
    // holds its own copy. Both spellings are equally long, so the offsets stored in the zip stay
    // right.
    QTest::newRow("two parts of one name")
        << twoSheets.replace("XL/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml")
        << partTwice.arg("xl/worksheets/sheet1.xml");
    // ZZZ is column 26 * 676 + 26 * 26 + 26 = 18278. The reference has to be refused before any
    // cells are filled in up to it.
    QTest::newRow("a column too far right")
        << makeXlsx({{"名单", "<row r=\"1\"><c r=\"ZZZ1\"><v>1</v></c></row>"}}, {})
        << "表格超过 1000 列，不像是亲友名单，没有导入。";
    // 65 MB of blanks unzip from a file of some 64 kB.
    QTest::newRow("a zip bomb") << makeXlsx({{"名单", ""}}, {},
                                            {{"xl/worksheets/sheet1.xml", QByteArray(65 * 1024 * 1024, ' ')}})
                                << "工作簿解压后太大（xl/worksheets/sheet1.xml 超过 64 MB），没有导入。";
}

void TestGuestTableFile::xlsxRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        readRows("名单.xlsx", bytes);
        QFAIL("read");
    } catch (const GuestTableError& error) {
        QCOMPARE(error.message(), message);
    }
}

// The most guests are counted in names: a header row and blank rows are no guests.
void TestGuestTableFile::guestLimit_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("names"); // -1: refused
    // Exactly as many names as allowed; the rows below add a header, blanks or one more name.
    const QByteArray names = QByteArray("张三\n").repeated(100000);
    // 100003 rows in all, but the header and the two blank lines are not counted, so the file is
    // accepted.
    QTest::newRow("CSV, a header and the most names") << "名单.csv"
                                                      << "姓名\n" + names + "\n\n"
                                                      << 100000;
    QTest::newRow("CSV, one name more") << "名单.csv" << names + "李四\n" << -1;
    QTest::newRow("text, the most names and blank lines") << "名单.txt"
                                                          << "\n" + names + "\n"
                                                          << 100000;
    // Rows 1, 100001 and 200002 are numbered and the 99998 after them run on to 300000. That makes
    // 2 + 99998 = 100000 names below the header, with long gaps between them.
    QTest::newRow("XLSX, a header and the most names")
        << "名单.xlsx"
        << makeXlsx(
               {{"名单", "<row r=\"1\"><c t=\"s\"><v>0</v></c></row><row r=\"100001\"><c t=\"s\"><v>1</v>"
                         "</c></row><row r=\"200002\"><c t=\"s\"><v>1</v></c></row>" +
                             QByteArray("<row><c t=\"s\"><v>1</v></c></row>").repeated(99998)}},
               {"姓名", "张三"})
        << 100000;
}

void TestGuestTableFile::guestLimit() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, names);
    // Read outside the try block: even the file with one name too many has to be read without an
    // error, as the limit applies only when the names are taken from a column.
    const GuestRows rows = readRows(file, content);
    const std::optional<NameHeader> header = findNameHeader(rows);
    try {
        // Without a header -1 is passed, and names are taken from the first row on. If the row
        // that should be refused is accepted, its 100001 names do not match -1 and the test fails.
        QCOMPARE(namesInColumn(rows, 0, header ? header->row : -1).size(), names);
    } catch (const GuestTableError& error) {
        // Also catches the opposite case: a row that should be accepted but throws has a count
        // here instead of -1.
        QCOMPARE(names, -1);
        QCOMPARE(error.message(), QString("表格中超过 100000 个名字，不像是亲友名单，没有导入。"));
    }
}

void TestGuestTableFile::nameHeader_data() {
    QTest::addColumn<GuestRows>("rows");
    QTest::addColumn<int>("row"); // -1: no header
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("names"); // in the column, below the header
    // Blanks around a name are cut off and the empty cell is skipped, so three rows below the
    // header give two names.
    QTest::newRow("姓名 in the second column")
        << GuestRows{{"序号", "姓名"}, {"1", " 张三 "}, {"2", ""}, {"3", "李四"}} << 0 << 1
        << QStringList{"张三", "李四"};
    // Empty rows, and rows of empty cells, are passed over in the search but still counted, so the
    // header is row 2, counted from 0.
    QTest::newRow("after empty rows, blanks around it")
        << GuestRows{{}, {"", ""}, {"", " 宾客 "}, {"", "王五"}} << 2 << 1 << QStringList{"王五"};
    for (const char* word : {"名字", "受邀人", "亲友"})
        QTest::newRow(word) << GuestRows{{word}, {"张三"}} << 0 << 0 << QStringList{"张三"};
    // Only the first row with any text can be the header. 名单 is not a header word, so the search
    // ends there and 姓名 below it is taken as a name like the others.
    QTest::newRow("a header word below the first row")
        << GuestRows{{"名单"}, {"姓名"}, {"张三"}} << -1 << 0 << QStringList{"名单", "姓名", "张三"};
    // The whole cell has to be the word: 宾客姓名 contains 姓名 but is read as a name.
    QTest::newRow("a word that only holds one")
        << GuestRows{{"宾客姓名"}, {"张三"}} << -1 << 0 << QStringList{"宾客姓名", "张三"};
    QTest::newRow("nothing") << GuestRows{} << -1 << 0 << QStringList{};
}

void TestGuestTableFile::nameHeader() {
    QFETCH(GuestRows, rows);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QStringList, names);
    const std::optional<NameHeader> header = findNameHeader(rows);
    QCOMPARE(header.has_value(), row >= 0);
    if (header) {
        QCOMPARE(header->row, row);
        QCOMPARE(header->column, column);
    }
    // Uses the expected row and column, not the header that was found; a row of -1 means no
    // header, so the column is read from the top.
    QCOMPARE(namesInColumn(rows, column, row), names);
}

// Parsing tables needs no window system, so the test also runs without a display.
QTEST_GUILESS_MAIN(TestGuestTableFile)
#include "test_guesttablefile.moc"
