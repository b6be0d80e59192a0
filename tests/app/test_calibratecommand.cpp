// "qingjian calibrate" in-process on an application without widgets: the sheet's
// crosses where the texts' arithmetic puts them, and offsets worked out from what was
// measured on it that move a printed card's texts by what the printer was off.
#include "CalibrateCommand.h"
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
#include <QTest>

namespace {

const QString Landscape = QStringLiteral("横式请柬 240×170");
constexpr double PointsPerMm = 72 / 25.4;

// The print values of the template's row, and its version.
struct StoredRow {
    int left = 0;
    int top = 0;
    int zoom = 0;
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
            row = {query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt(),
                   query.value(3).toLongLong()};
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return row;
}

int calibrate(const QStringList& arguments) {
    return runCalibrateCommand(QStringList{"qingjian", "--template", Landscape} + arguments);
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
    void refusals_data();
    void refusals();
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
    QVERIFY(pdfWords(pdf).size() > 30); // the numbers of both scales
}

void TestCalibrateCommand::measurementsMoveTheCardsTexts_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("measured");
    QTest::addColumn<StoredRow>("stored");
    // The printer puts everything 1.5 mm right of and 2.0 mm above where it belongs.
    // 1.5 / 0.084262 = 17.8 units; 2.0 / 0.084262 = 23.7 units.
    QTest::newRow("from no offsets") << 0 << 0 << 6 << "21.5,18,221.5,148" << StoredRow{-18, 24, 6, 1};
    // The same printer, the sheet printed with offsets (40, −30) at zoom 8: the offsets moved the
    // crosses by (3.169, −2.377) mm, so the printer put them (−1.669, +0.377) mm off; 1.669 /
    // 0.079217 = 21.1 and −0.377 / 0.079217 = −4.8 units. The texts move by (21 − 40) × 0.079217 =
    // −1.505 and (−5 + 30) × 0.079217 = +1.980 mm.
    QTest::newRow("from offsets and a zoom of its own")
        << 40 << -30 << 8 << "21.5,18,221.5,148" << StoredRow{21, -5, 8, 1};
}

void TestCalibrateCommand::measurementsMoveTheCardsTexts() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, zoom);
    QFETCH(QString, measured);
    QFETCH(StoredRow, stored);
    TempProgramFolder folder;
    onDatabase(folder, {QStringLiteral("update ModList set Left=%1, Top=%2, Zoom=%3, Version=0")
                            .arg(left)
                            .arg(top)
                            .arg(zoom)});
    const QString before = folder.file("before.pdf");
    const QString after = folder.file("after.pdf");
    const QStringList card{"qingjian", "--template", Landscape, "--set", "XL=王小明", "--pdf"};
    QCOMPARE(runPrintCommand(card + QStringList{before}), 0);

    QCOMPARE(calibrate({"--measured", measured}), 0);

    QCOMPARE(onDatabase(folder), stored);
    QCOMPARE(runPrintCommand(card + QStringList{after}), 0);
    const QPointF moved = wordMm(after, "王小明") - wordMm(before, "王小明");
    QVERIFY2(near(moved, QPointF(-1.5, 2.0), 0.1), qPrintable(describe(moved, QPointF(-1.5, 2.0))));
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

int main(int argc, char** argv) {
    installFontAliases(QStringLiteral(QJ_FONTS_DIR "/fonts.conf"));
    QGuiApplication app(argc, argv);
    TestCalibrateCommand test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_calibratecommand.moc"
