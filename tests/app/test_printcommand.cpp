// "qingjian print" end to end: the real executable prints the sample card into a
// PDF, and poppler reads back the pages, the texts and where they stand.
#include "FontAliases.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <optional>

namespace {

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

Result run(const QStringList& arguments, const QString& home) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the command must cope without a display itself
    static QTemporaryDir runtime;                          // keeps Qt quiet about a missing runtime folder
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QJ_QINGJIAN_EXE),
                  QStringList{QStringLiteral("print"), QStringLiteral("--home"), home} + arguments);
    if (!process.waitForFinished(120000))
        process.kill();
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QString tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pageText(const QString& pdf, int page) {
    const QString number = QString::number(page);
    return tool(QStringLiteral("pdftotext"), {"-f", number, "-l", number, "-layout", pdf, "-"});
}

// Where pdftotext finds a word on page 1: its left and top edges, in points.
std::optional<QPointF> wordPosition(const QString& pdf, const QString& word) {
    const QString html = tool(QStringLiteral("pdftotext"), {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    static const QRegularExpression pattern(QString::fromLatin1(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(3) == word)
            return QPointF(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return std::nullopt;
}

// The position arithmetic of the card, in dots of a 1200 dpi page seen from a 96 dpi screen.
int toDots(int units, double zoom) {
    const long double inner = std::nearbyint(units * 12.5L * 10000.0L / (25.4L + zoom));
    return int(std::nearbyint(inner / 1000.0L));
}

} // namespace

class TestPrintCommand : public QObject {
    Q_OBJECT
private slots:
    void batchOfThreeGuests();
    void textsStandWhereTheFormulaPutsThem();
    void guestFiles_data();
    void guestFiles();
    void wrongCommands_data();
    void wrongCommands();
    void databaseThatCannotBeOpened();
};

void TestPrintCommand::batchOfThreeGuests() {
    TempProgramFolder folder;
    const QString pdf = folder.file("cards.pdf");
    const Result result = run({"--guest", "张三先生", "--guest", "李四女士", "--guest", "王五", "--set",
                               "XL=王小明", "--set", "xn=李小红", "--pdf", pdf},
                              folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QString info = tool("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\n")), qPrintable(info));
    QVERIFY2(info.contains("680 x 482 pts"), qPrintable(info)); // 240 × 170 mm, landscape
    const QStringList names{"张三先生", "李四女士", "王五"};
    for (int page = 1; page <= 3; ++page) {
        const QString text = pageText(pdf, page);
        QVERIFY2(text.contains(names[page - 1]), qPrintable(text));
        QVERIFY(text.contains("王小明") && text.contains("李小红"));
        for (int other = 0; other < 3; ++other)
            QCOMPARE(text.contains(names[other]), other == page - 1);
    }

    // The portrait template, and one card without guests.
    const Result portrait = run({"--template", "竖式请柬 170×240", "--pdf", pdf}, folder.path());
    QVERIFY2(portrait.exitCode == 0, qPrintable(portrait.err));
    const QString portraitInfo = tool("pdfinfo", {pdf});
    QVERIFY(portraitInfo.contains(QRegularExpression("Pages:\\s+1\\n")));
    QVERIFY2(portraitInfo.contains("482 x 680 pts"), qPrintable(portraitInfo));
}

void TestPrintCommand::textsStandWhereTheFormulaPutsThem() {
    TempProgramFolder folder;
    const QString pdf = folder.file("card.pdf");
    const Result result = run({"--set", "XL=王小明", "--set", "ADDR1=金茂大厦", "--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));

    // W: the average width of 宋体 14 pt on the page, measured as the printer does.
    QPdfWriter probe(folder.file("probe.pdf"));
    probe.setResolution(1200);
    QPainter painter(&probe);
    QFont song(QStringLiteral("宋体"));
    song.setPointSize(14);
    painter.setFont(song);
    const int W = painter.fontMetrics().averageCharWidth();
    painter.end();
    QVERIFY2(W > 100 && W < 130, qPrintable(QString::number(W))); // half an em of 14 pt at 1200 dpi

    // x1, y1 of the sample template's items, Zoom 6, no offsets, no unprintable margin.
    const struct {
        QString word;
        int x1;
        int y1;
    } items[] = {{"王小明", 318, 939}, {"金茂大厦", 418, 1256}};
    for (const auto& item : items) {
        const std::optional<QPointF> found = wordPosition(pdf, item.word);
        QVERIFY2(found, qPrintable(item.word));
        const double x = (toDots(item.x1, 6.0) + 2 * W) * 72.0 / 1200.0;
        const double y = toDots(item.y1, 6.0) * 72.0 / 1200.0;
        QVERIFY2(std::abs(found->x() - x) < 0.5 && std::abs(found->y() - y) < 0.5,
                 qPrintable(QStringLiteral("%1 at %2,%3, expected %4,%5")
                                .arg(item.word)
                                .arg(found->x())
                                .arg(found->y())
                                .arg(x)
                                .arg(y)));
    }
}

void TestPrintCommand::guestFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("GBK, CRLF") << QByteArray::fromHex("d5c5c8fd0d0a0d0ac0eecbc40d0a"); // 张三, blank, 李四
    QTest::newRow("UTF-8") << QByteArray("张三\n\n李四\n");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF张三\r\n李四");
}

void TestPrintCommand::guestFiles() {
    QFETCH(QByteArray, content);
    TempProgramFolder folder;
    folder.writeFile("guests.txt", content);
    const QString pdf = folder.file("cards.pdf");
    const Result result = run({"--guests", folder.file("guests.txt"), "--pdf", pdf}, folder.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(pageText(pdf, 1).contains("张三"));
    QVERIFY(pageText(pdf, 2).contains("李四"));
    QVERIFY(tool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));
}

void TestPrintCommand::wrongCommands_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("toPdf");
    QTest::newRow("unknown template") << QStringList{"--template", "没有这个"} << true;
    QTest::newRow("unknown item code") << QStringList{"--set", "NOPE=1"} << true;
    QTest::newRow("item of another template") << QStringList{"--set", "DIAN=点"} << true;
    QTest::newRow("--set without =") << QStringList{"--set", "XL"} << true;
    QTest::newRow("unreadable guests file") << QStringList{"--guests", "/nonexistent/guests.txt"} << true;
    QTest::newRow("unknown printer") << QStringList{"--printer", "no-such-printer"} << false;
    QTest::newRow("no output") << QStringList{} << false;
    QTest::newRow("two outputs") << QStringList{"--printer", "p"} << true;
    QTest::newRow("stray argument") << QStringList{"extra"} << true;
}

// A wrong command says so in one line, exits with 2 and prints nothing.
void TestPrintCommand::wrongCommands() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, toPdf);
    TempProgramFolder folder;
    const QString pdf = folder.file("cards.pdf");
    if (toPdf)
        arguments << "--pdf" << pdf;
    const Result result = run(arguments, folder.path());
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err.trimmed().count('\n'), 0);
    QVERIFY2(result.err.startsWith("qingjian print: "), qPrintable(result.err));
    QVERIFY(!QFile::exists(pdf));
}

// The start-up's own notice, a failing status, the file left alone, nothing printed.
void TestPrintCommand::databaseThatCannotBeOpened() {
    TempProgramFolder folder;
    folder.writeFile("Tolvane.dll", "not a database at all");
    const QString pdf = folder.file("cards.pdf");
    const Result result = run({"--pdf", pdf}, folder.path());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("数据库连接失败，请检查数据库设置是否正确！"), qPrintable(result.err));
    QCOMPARE(folder.readFile("Tolvane.dll"), QByteArray("not a database at all"));
    QVERIFY(!QFile::exists(pdf));
}

int main(int argc, char** argv) {
    // Measure fonts the way the program does: with its aliases for Windows names.
    installFontAliases(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"));
    QApplication app(argc, argv);
    TestPrintCommand test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_printcommand.moc"
