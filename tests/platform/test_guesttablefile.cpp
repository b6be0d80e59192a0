// Guest tables: CSV in the encodings spreadsheet programs save, with quoted fields; XLSX sheets with
// shared and inline texts, numbers and gaps; the header row of names; and files that are refused with a
// reason in Chinese instead of being read into memory or crashing.
#include "GuestTableFile.h"
#include "XlsxFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(GuestRows)

namespace {

// The bytes of text as UTF-16 little endian with its byte order mark.
QByteArray utf16le(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The rows of a file of the given name and content, read through GuestTableFile.
GuestRows readRows(const QString& name, const QByteArray& content, int sheet = 0) {
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the test file");
    file.close();
    return GuestTableFile(file.fileName()).rows(sheet);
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
    void xlsxRefused_data();
    void xlsxRefused();
    void nameHeader_data();
    void nameHeader();
};

void TestGuestTableFile::csvRows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GuestRows>("rows");
    QTest::newRow("UTF-8 with BOM, quoted fields")
        << QByteArray("\xEF\xBB\xBF姓名,备注\r\n\"李四, 王芳\",\"说\"\"好\"\"\"\r\n\"张\r\n三\",x\r\n")
        << GuestRows{{"姓名", "备注"}, {"李四, 王芳", "说\"好\""}, {"张\r\n三", "x"}};
    QTest::newRow("UTF-8 without BOM, LF, empty fields, no final line end")
        << QByteArray("a,,c\n,\n\"\"\nlast") << GuestRows{{"a", "", "c"}, {"", ""}, {""}, {"last"}};
    QTest::newRow("UTF-16 LE with BOM")
        << utf16le("姓名,桌号\r\n张三,1\r\n") << GuestRows{{"姓名", "桌号"}, {"张三", "1"}};
    QTest::newRow("UTF-16 BE with BOM")
        << QByteArray::fromHex("feff5f204e09002c0031000a") << GuestRows{{"张三", "1"}};
    QTest::newRow("GBK") << QByteArray::fromHex("d0d5c3fb2cd7c0bac50d0ad5c5c8fd2c310d0a")
                         << GuestRows{{"姓名", "桌号"}, {"张三", "1"}};
    QTest::newRow("GB18030, a character beyond GBK")
        << QByteArray::fromHex("953282362c310d0a") << GuestRows{{QString::fromUtf8("𠀀"), "1"}};
    QTest::newRow("tabs, no comma") << QByteArray("姓名\t桌号\n张三\t1\n")
                                    << GuestRows{{"姓名", "桌号"}, {"张三", "1"}};
    QTest::newRow("a quote inside an unquoted field")
        << QByteArray("张\"三\",1\n") << GuestRows{{"张\"三\"", "1"}};
    QTest::newRow("CR only") << QByteArray("a\rb\r") << GuestRows{{"a"}, {"b"}};
}

void TestGuestTableFile::csvRows() {
    QFETCH(QByteArray, bytes);
    QFETCH(GuestRows, rows);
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
    QTest::newRow("too many rows") << QByteArray("a\n").repeated(100001)
                                   << "表格超过 100000 行，不像是亲友名单，没有导入。";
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
    // The most rows there may be are read.
    QCOMPARE(parseCsvRows(QByteArray("a\n").repeated(100000)).size(), 100000);
}

void TestGuestTableFile::xlsxSheets() {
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
    QCOMPARE(namesInColumn(rows, 1, 0), QStringList({"张三", "李四", "王五"}));
    QCOMPARE(table.rows(1), GuestRows({{}, {}, {"", "赵六"}}));
    try {
        table.rows(2);
        QFAIL("read a third sheet");
    } catch (const GuestTableError& error) {
        QCOMPARE(error.message(), QString("工作簿中没有第 3 个工作表。"));
    }
}

void TestGuestTableFile::xlsxRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString notWorkbook = "这不是有效的 Excel 工作簿（.xlsx）文件，或文件已损坏。";
    QTest::newRow("not a zip file") << QByteArray("姓名,桌号\n张三,1\n") << notWorkbook;
    QTest::newRow("a zip without a workbook") << zipParts({{"word/document.xml", "<w/>"}}) << notWorkbook;
    QTest::newRow("a shared text that is not there")
        << makeXlsx({{"名单", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"}}, {"张三"})
        << notWorkbook;
    QTest::newRow("broken XML") << makeXlsx({{"名单", "<row r=\"1\"><c r=\"A1\"><v>1</v></row>"}}, {})
                                << notWorkbook;
    QTest::newRow("a row too far down")
        << makeXlsx({{"名单", "<row r=\"100001\"><c r=\"A100001\"><v>1</v></c></row>"}}, {})
        << "表格超过 100000 行，不像是亲友名单，没有导入。";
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

void TestGuestTableFile::nameHeader_data() {
    QTest::addColumn<GuestRows>("rows");
    QTest::addColumn<int>("row"); // -1: no header
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("names"); // in the column, below the header
    QTest::newRow("姓名 in the second column")
        << GuestRows{{"序号", "姓名"}, {"1", " 张三 "}, {"2", ""}, {"3", "李四"}} << 0 << 1
        << QStringList{"张三", "李四"};
    QTest::newRow("after empty rows, blanks around it")
        << GuestRows{{}, {"", ""}, {"", " 宾客 "}, {"", "王五"}} << 2 << 1 << QStringList{"王五"};
    for (const char* word : {"名字", "受邀人", "亲友"})
        QTest::newRow(word) << GuestRows{{word}, {"张三"}} << 0 << 0 << QStringList{"张三"};
    QTest::newRow("a header word below the first row")
        << GuestRows{{"名单"}, {"姓名"}, {"张三"}} << -1 << 0 << QStringList{"名单", "姓名", "张三"};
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
    QCOMPARE(namesInColumn(rows, column, row), names);
}

QTEST_GUILESS_MAIN(TestGuestTableFile)
#include "test_guesttablefile.moc"
