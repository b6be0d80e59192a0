// "qingjian calibrate" in-process on an application without widgets: the sheet's
// crosses where the texts' arithmetic puts them, offsets and zoom worked out from what was
// measured on it that put a printed card's texts where they belong on that printer, and a
// sheet measured once, only while the template is as the sheet was printed.
#include "CalibrateCommand.h"
#include "CupsTestQueue.h"
#include "FontAliases.h"
#include "PrintCommand.h"
#include "ProgramFiles.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

const QString Landscape = QStringLiteral("横式请柬 240×170");
constexpr double PointsPerMm = 72 / 25.4;

// The print values of the template's row, and its version.
struct StoredRow {
    int left = 0;
    int top = 0;
    double zoom = 0;
    qint64 version = 0;
    bool operator==(const StoredRow&) const = default;
};

// Runs statements on the program folder's database, behind the program's back, and
// answers the landscape template's row.
StoredRow onDatabase(const TempProgramFolder& folder, const QStringList& statements = {}) {
    StoredRow row;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(folder.file("Tolvane.dll"));
        if (!db.open())
            qFatal("cannot open the test database");
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                qFatal("%s", qPrintable(query.lastError().text()));
        }
        QSqlQuery query(db);
        query.exec(
            QStringLiteral("select Left, Top, Zoom, Version from ModList where Title='%1'").arg(Landscape));
        if (query.next())
            row = {query.value(0).toInt(), query.value(1).toInt(), query.value(2).toDouble(),
                   query.value(3).toLongLong()};
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return row;
}

int calibrate(const QStringList& arguments) {
    return runCalibrateCommand(QStringList{"qingjian", "--template", Landscape} + arguments);
}

// The same, answering what the command wrote on stderr too.
int calibrate(const QStringList& arguments, QString& told) {
    QTemporaryFile file;
    if (!file.open())
        qFatal("cannot make a file for stderr");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    const int status = calibrate(arguments);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    told = QString::fromUtf8(file.readAll());
    return status;
}

// Where a word of page 1 starts, in millimetres from the paper's corner.
QPointF wordMm(const QString& pdf, const QString& word) {
    const std::optional<QPointF> found = pdfWordPosition(pdf, word);
    if (!found)
        return QPointF(-1000, -1000);
    return *found / PointsPerMm;
}

bool near(QPointF found, QPointF expected, double within) {
    return std::abs(found.x() - expected.x()) < within && std::abs(found.y() - expected.y()) < within;
}

QString describe(QPointF found, QPointF expected) {
    return QStringLiteral("at (%1, %2) mm, expected (%3, %4)")
        .arg(found.x(), 0, 'f', 3)
        .arg(found.y(), 0, 'f', 3)
        .arg(expected.x(), 0, 'f', 3)
        .arg(expected.y(), 0, 'f', 3);
}

} // namespace

class TestCalibrateCommand : public QObject {
    Q_OBJECT
private slots:
    void sheetCrossesWhereTheTextsGo_data();
    void sheetCrossesWhereTheTextsGo();
    void measurementsMoveTheCardsTexts_data();
    void measurementsMoveTheCardsTexts();
    void aSheetIsMeasuredOnce_data();
    void aSheetIsMeasuredOnce();
    void refusals_data();
    void refusals();
    void aSheetIsFollowedToThePrinter();
};

void TestCalibrateCommand::sheetCrossesWhereTheTextsGo_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPointF>("A");
    QTest::addColumn<QPointF>("B");
    // Each cross's centre, where its letter's cell starts, lies at its place on the card moved by the
    // offsets: at zoom 6 one unit is 254 / (96 × 31.4) = 0.084262 mm, at zoom 8 254 / (96 × 33.4) =
    // 0.079217 mm. The crosses' units are whole, so a centre may miss by half a unit.
    QTest::newRow("no offsets") << 0 << 0 << 6 << QPointF(20, 20) << QPointF(220, 150);
    // 40 × 0.079217 = 3.169; −30 × 0.079217 = −2.377
    QTest::newRow("offsets and zoom of its own")
        << 40 << -30 << 8 << QPointF(23.169, 17.623) << QPointF(223.169, 147.623);
}

void TestCalibrateCommand::sheetCrossesWhereTheTextsGo() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, zoom);
    QFETCH(QPointF, A);
    QFETCH(QPointF, B);
    TempProgramFolder folder;
    onDatabase(folder,
               {QStringLiteral("update ModList set Left=%1, Top=%2, Zoom=%3").arg(left).arg(top).arg(zoom)});
    const QString pdf = folder.file("sheet.pdf");

    QCOMPARE(calibrate({"--sheet", "--pdf", pdf}), 0);

    const QPointF a = wordMm(pdf, "A");
    const QPointF b = wordMm(pdf, "B");
    QVERIFY2(near(a, A, 0.1), qPrintable(describe(a, A)));
    QVERIFY2(near(b, B, 0.1), qPrintable(describe(b, B)));
    // The scale along the top edge counts from the paper's edge: "100" stands beside its tick.
    const QPointF hundred = wordMm(pdf, "100");
    QVERIFY2(std::abs(hundred.x() - 100.5) < 0.1, qPrintable(describe(hundred, QPointF(100.5, 3))));
    QStringList words;
    for (const PdfWord& word : pdfWords(pdf))
        words << word.text;
    QVERIFY(words.size() > 30); // the numbers of both scales
    // And the values the sheet is measured against.
    const QString values = QStringLiteral("打印参数：左 %1 上 %2 缩放 %3 版本").arg(left).arg(top).arg(zoom);
    QVERIFY2(words.join(' ').contains(values), qPrintable(words.join(' ')));
}

void TestCalibrateCommand::measurementsMoveTheCardsTexts_data() {
    QTest::addColumn<int>("left"); // the template's, with which the sheet is printed
    QTest::addColumn<int>("top");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("scale"); // the printer puts what belongs at P at scale × P + shift
    QTest::addColumn<QPointF>("shift");
    QTest::addColumn<double>("newZoom");
    // 1.5 / 0.084262 = 17.8 units; 2.0 / 0.084262 = 23.7 units.
    QTest::newRow("a shifted printer") << 0 << 0 << 6.0 << 1.0 << QPointF(1.5, -2.0) << 6.0;
    // What the printer needs does not depend on the offsets the sheet was printed with.
    QTest::newRow("the same, from offsets and a zoom of its own")
        << 40 << -30 << 8.0 << 1.0 << QPointF(1.5, -2.0) << 8.0;
    // 31.4 × 1.01 = 31.714: zoom 6.3.
    QTest::newRow("a printer 1 % too large") << 0 << 0 << 6.0 << 1.01 << QPointF() << 6.3;
    QTest::newRow("1 % too large and shifted") << 0 << 0 << 6.0 << 1.01 << QPointF(-0.8, 1.2) << 6.3;
    // 31.4 × 0.99 = 31.086
    QTest::newRow("1 % too small, from offsets of its own") << 25 << 10 << 6.0 << 0.99 << QPointF() << 5.7;
}

// The sheet is measured as the model printer would put its crosses, and a card printed with
// what was stored lands, on that printer, within 0.2 mm of where it prints on an exact
// printer with no offsets.
void TestCalibrateCommand::measurementsMoveTheCardsTexts() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(double, zoom);
    QFETCH(double, scale);
    QFETCH(QPointF, shift);
    QFETCH(double, newZoom);
    TempProgramFolder folder;
    const QStringList card{"qingjian", "--template", Landscape, "--set", "XL=王小明", "--pdf"};
    onDatabase(folder, {QStringLiteral("update ModList set Left=0, Top=0, Zoom=%1").arg(zoom)});
    const QString exact = folder.file("exact.pdf");
    QCOMPARE(runPrintCommand(card + QStringList{exact}), 0);
    const StoredRow printed =
        onDatabase(folder, {QStringLiteral("update ModList set Left=%1, Top=%2").arg(left).arg(top)});
    const QString sheet = folder.file("sheet.pdf");
    QCOMPARE(calibrate({"--sheet", "--pdf", sheet}), 0);
    const auto onPrinter = [&](QPointF onPaper) { return onPaper * scale + shift; };
    const QPointF a = onPrinter(wordMm(sheet, "A"));
    const QPointF b = onPrinter(wordMm(sheet, "B"));

    QCOMPARE(
        calibrate({"--measured", QStringLiteral("%1,%2,%3,%4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())}),
        0);

    const StoredRow stored = onDatabase(folder);
    QCOMPARE(stored.zoom, newZoom);
    QCOMPARE(stored.version, printed.version + 1);
    const QString after = folder.file("after.pdf");
    QCOMPARE(runPrintCommand(card + QStringList{after}), 0);
    const QPointF lands = onPrinter(wordMm(after, "王小明"));
    const QPointF belongs = wordMm(exact, "王小明");
    QVERIFY2(near(lands, belongs, 0.2), qPrintable(describe(lands, belongs)));
}

void TestCalibrateCommand::aSheetIsMeasuredOnce_data() {
    QTest::addColumn<QStringList>("steps"); // sheet, measure, or change (the template, elsewhere)
    QTest::addColumn<int>("status");        // of the last step
    QTest::addColumn<QString>("says");      // on stderr
    QTest::newRow("no sheet printed") << QStringList{"measure"} << 2 << "还没有打印过校准纸";
    QTest::newRow("the same measurement twice")
        << QStringList{"sheet", "measure", "measure"} << 2 << "已经保存过了";
    QTest::newRow("the template changed since the sheet")
        << QStringList{"sheet", "change", "measure"} << 2 << "在打印校准纸之后被修改过";
    QTest::newRow("a new sheet after the change")
        << QStringList{"sheet", "change", "sheet", "measure"} << 0 << "";
    QTest::newRow("a new sheet after a measurement")
        << QStringList{"sheet", "measure", "sheet", "measure"} << 0 << "";
}

// A measurement is worked out from the values its sheet was printed with and stored once: a
// second time, or after the template changed, it would move the print again or from values
// the template no longer has.
void TestCalibrateCommand::aSheetIsMeasuredOnce() {
    QFETCH(QStringList, steps);
    QFETCH(int, status);
    QFETCH(QString, says);
    TempProgramFolder folder;
    const QString sheet = folder.file("sheet.pdf");
    StoredRow before;
    int last = -1;
    QString told;
    for (const QString& step : steps) {
        before = onDatabase(folder);
        if (step == "sheet")
            last = calibrate({"--sheet", "--pdf", sheet}, told);
        else if (step == "measure")
            last = calibrate({"--measured", "21.5,18,221.5,148"}, told);
        else
            onDatabase(folder, {"update ModList set Left=Left+5, Version=Version+1"});
    }

    QCOMPARE(last, status);
    QVERIFY2(told.contains(says), qPrintable(told));
    if (status != 0)
        QCOMPARE(onDatabase(folder), before);
    else
        QCOMPARE(onDatabase(folder).version, before.version + 1);
}

void TestCalibrateCommand::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("windowOpen");
    const QStringList good{"--measured", "21.5,18,221.5,148"};
    QTest::newRow("a window holds the folder") << good << true;
    QTest::newRow("a window holds the folder, sheet") << QStringList{"--sheet", "--pdf", "sheet.pdf"} << true;
    QTest::newRow("three numbers") << QStringList{"--measured", "21.5,18,221.5"} << false;
    QTest::newRow("a word") << QStringList{"--measured", "21.5,18,abc,148"} << false;
    QTest::newRow("five numbers") << QStringList{"--measured", "21.5,18,221.5,148,3"} << false;
    QTest::newRow("B left of A") << QStringList{"--measured", "221.5,18,21.5,148"} << false;
    QTest::newRow("a scale off by a half") << QStringList{"--measured", "20,20,120,85"} << false;
    QTest::newRow("unknown template")
        << QStringList{"--template", "没有这个", "--measured", "21.5,18,221.5,148"} << false;
    QTest::newRow("sheet without an output") << QStringList{"--sheet"} << false;
    QTest::newRow("both") << QStringList{"--sheet", "--pdf", "sheet.pdf", "--measured", "21.5,18,221.5,148"}
                          << false;
}

void TestCalibrateCommand::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, windowOpen);
    TempProgramFolder folder;
    QCOMPARE(calibrate({"--sheet", "--pdf", folder.file("printed.pdf")}), 0);
    const StoredRow before = onDatabase(folder);
    QLockFile window(folder.file(InstanceLockFileName));
    if (windowOpen)
        QVERIFY(window.tryLock(0));
    for (QString& argument : arguments)
        if (argument == "sheet.pdf")
            argument = folder.file(argument);

    QCOMPARE(calibrate(arguments), 2);

    QCOMPARE(onDatabase(folder), before);
    QVERIFY(!QFileInfo::exists(folder.file("sheet.pdf")));
}

// A sheet on a printer is done when the printer has finished it; one the printer refuses is said, so no
// numbers are measured on a sheet that never printed.
void TestCalibrateCommand::aSheetIsFollowedToThePrinter() {
    std::optional<CupsTestQueue> queue = CupsTestQueue::fromEnvironment();
    std::optional<CupsTestQueue> a4Only = CupsTestQueue::a4OnlyFromEnvironment();
    if (!queue || !a4Only)
        QSKIP(CupsTestQueue::PaperSkipReason);
    TempProgramFolder folder;
    const QStringList before = queue->arrived();
    QCOMPARE(calibrate({"--sheet", "--printer", queue->name()}), 0);
    QCOMPARE(queue->arrived().size(), before.size() + 1);

    // Sent at the card's size anyway, the printer that takes only A4 and Letter cancels it.
    QString told;
    QCOMPARE(calibrate({"--sheet", "--printer", a4Only->name(), "--paper", "card"}, told), 1);
    QVERIFY2(told.contains(QStringLiteral("no calibration sheet printed: 打印任务")), qPrintable(told));
}

int main(int argc, char** argv) {
    installFontAliases(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"));
    QGuiApplication app(argc, argv);
    TestCalibrateCommand test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_calibratecommand.moc"
