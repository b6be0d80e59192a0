#include "Calibration.h"

#include <QTest>

// The sheet's arithmetic against a model printer that shifts and scales what it
// prints: the settings worked out from what it did must put the texts where they
// belong on that printer.

Q_DECLARE_METATYPE(PrintSettings)

namespace {

constexpr double ScreenDpi = 96;
// Two average widths of 宋体 14 pt, as the renderer shifts every text to the right.
const QPointF TextShift(4.94, 0);
const QSizeF Card(240, 170);

} // namespace

class TestCalibration : public QObject {
    Q_OBJECT

private slots:
    void theCrossesOfACard();
    void settingsFromMeasurements_data();
    void settingsFromMeasurements();
    void measurementsThatCannotBeASheets_data();
    void measurementsThatCannotBeASheets();
};

void TestCalibration::theCrossesOfACard() {
    // At zoom 6 one unit is 254 / (96 × 31.4) = 0.084262 mm.
    QCOMPARE(offsetStepMm(6, ScreenDpi), 254.0 / (96 * 31.4));
    const CalibrationSheet sheet = calibrationSheet(Card, 6, ScreenDpi, TextShift);
    // (20 − 4.94) / 0.084262 = 178.7; 20 / 0.084262 = 237.4
    QCOMPARE(sheet.A.units, QPoint(179, 237));
    QCOMPARE(sheet.A.wanted, QPointF(20, 20));
    // (220 − 4.94) / 0.084262 = 2552.3; 150 / 0.084262 = 1780.2
    QCOMPARE(sheet.B.units, QPoint(2552, 1780));
    QCOMPARE(sheet.B.wanted, QPointF(220, 150));
}

void TestCalibration::settingsFromMeasurements_data() {
    QTest::addColumn<PrintSettings>("printed");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("shift");
    QTest::addColumn<PrintSettings>("wanted"); // offsets of -1000: whatever puts the crosses in place

    QTest::newRow("an exact printer keeps its settings")
        << PrintSettings{0, 0, 6} << 1.0 << QPointF() << PrintSettings{0, 0, 6};
    // 1.5 / 0.084262 = 17.8 units left; 2.0 / 0.084262 = 23.7 units down.
    QTest::newRow("shifted (+1.5, -2.0) mm")
        << PrintSettings{0, 0, 6} << 1.0 << QPointF(1.5, -2.0) << PrintSettings{-18, 24, 6};
    // The same printer: what it needs does not depend on what the sheet was printed with.
    QTest::newRow("shifted, from offsets of its own")
        << PrintSettings{40, -30, 6} << 1.0 << QPointF(1.5, -2.0) << PrintSettings{-18, 24, 6};
    // A printer that scales by s needs 25.4 + zoom times s: 31.4 × 1.01 = 31.714, zoom 6.3.
    QTest::newRow("1 % too large") << PrintSettings{0, 0, 6} << 1.01 << QPointF()
                                   << PrintSettings{-1000, -1000, 6.3};
    QTest::newRow("1 % too large and shifted")
        << PrintSettings{0, 0, 6} << 1.01 << QPointF(-0.8, 1.2) << PrintSettings{-1000, -1000, 6.3};
    // 33.4 × 1.01 = 33.734
    QTest::newRow("1 % too large, from offsets and a zoom of its own")
        << PrintSettings{40, -30, 8} << 1.01 << QPointF(1.5, -2.0) << PrintSettings{-1000, -1000, 8.3};
    // 31.7 × 1.01 = 32.017: a sheet printed with a decimal zoom
    QTest::newRow("1 % too large at zoom 6.3")
        << PrintSettings{0, 0, 6.3} << 1.01 << QPointF() << PrintSettings{-1000, -1000, 6.6};
    // 31.4 × 0.97 = 30.458; 31.4 × 1.03 = 32.342
    QTest::newRow("3 % too small") << PrintSettings{0, 0, 6} << 0.97 << QPointF()
                                   << PrintSettings{-1000, -1000, 5.1};
    QTest::newRow("3 % too large and shifted")
        << PrintSettings{0, 0, 6} << 1.03 << QPointF(-0.8, 1.2) << PrintSettings{-1000, -1000, 6.9};
}

// The settings worked out from a model printer's sheet put both crosses within 0.2 mm of where
// they belong on that printer: the zoom's one decimal and the whole offsets leave no more.
void TestCalibration::settingsFromMeasurements() {
    QFETCH(PrintSettings, printed);
    QFETCH(double, scale);
    QFETCH(QPointF, shift);
    QFETCH(PrintSettings, wanted);

    const CalibrationSheet sheet = calibrationSheet(Card, printed.Zoom, ScreenDpi, TextShift);
    const QPointF measuredA = calibrationLanding(sheet.A, sheet, printed, ScreenDpi, scale, shift);
    const QPointF measuredB = calibrationLanding(sheet.B, sheet, printed, ScreenDpi, scale, shift);

    QString problem;
    const std::optional<Calibration> found =
        calibrate(sheet, printed, measuredA, measuredB, ScreenDpi, &problem);
    QVERIFY2(found, qPrintable(problem));
    QCOMPARE(found->settings.Zoom, wanted.Zoom);
    if (wanted.Left != -1000) {
        QCOMPARE(found->settings.Left, wanted.Left);
        QCOMPARE(found->settings.Top, wanted.Top);
    }
    QVERIFY(qAbs(found->measuredScale - scale) < 1e-3);

    for (const CalibrationCross& cross : {sheet.A, sheet.B}) {
        const QPointF off =
            calibrationLanding(cross, sheet, found->settings, ScreenDpi, scale, shift) - cross.wanted;
        QVERIFY2(qAbs(off.x()) <= 0.2 && qAbs(off.y()) <= 0.2,
                 qPrintable(QStringLiteral("a cross lands (%1, %2) mm off").arg(off.x()).arg(off.y())));
    }
    // The errors told are the model printer's.
    const QPointF offA =
        calibrationLanding(sheet.A, sheet, found->settings, ScreenDpi, scale, shift) - sheet.A.wanted;
    QVERIFY(QLineF(offA, found->errorA).length() < 1e-9);
}

void TestCalibration::measurementsThatCannotBeASheets_data() {
    QTest::addColumn<QPointF>("measuredA");
    QTest::addColumn<QPointF>("measuredB");
    QTest::addColumn<QString>("says");

    QTest::newRow("B left of A") << QPointF(220, 20) << QPointF(20, 150) << QStringLiteral("右下方");
    QTest::newRow("both the same") << QPointF(20, 20) << QPointF(20, 20) << QStringLiteral("右下方");
    QTest::newRow("measured from the far edges")
        << QPointF(20, 20) << QPointF(40, 30) << QStringLiteral("相差太多");
    QTest::newRow("a half too far apart")
        << QPointF(20, 20) << QPointF(320, 215) << QStringLiteral("相差太多");
}

void TestCalibration::measurementsThatCannotBeASheets() {
    QFETCH(QPointF, measuredA);
    QFETCH(QPointF, measuredB);
    QFETCH(QString, says);

    const CalibrationSheet sheet = calibrationSheet(Card, 6, ScreenDpi, TextShift);
    QString problem;
    QVERIFY(!calibrate(sheet, PrintSettings{0, 0, 6}, measuredA, measuredB, ScreenDpi, &problem));
    QVERIFY2(problem.contains(says), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TestCalibration)
#include "test_calibration.moc"
