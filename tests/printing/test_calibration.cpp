#include "Calibration.h"

#include <QTest>

// The sheet's arithmetic against a model printer that shifts and scales what it
// prints: the settings worked out from what it did must put the texts where they
// belong on that printer.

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
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("shift");
    QTest::addColumn<int>("newLeft");
    QTest::addColumn<int>("newTop");
    QTest::addColumn<int>("newZoom");

    QTest::newRow("an exact printer keeps its settings") << 0 << 0 << 6 << 1.0 << QPointF() << 0 << 0 << 6;
    // 1.5 / 0.084262 = 17.8 units left; 2.0 / 0.084262 = 23.7 units down.
    QTest::newRow("shifted (+1.5, -2.0) mm") << 0 << 0 << 6 << 1.0 << QPointF(1.5, -2.0) << -18 << 24 << 6;
    // The same printer: what it needs does not depend on what the sheet was printed with.
    QTest::newRow("shifted, from offsets of its own")
        << 40 << -30 << 6 << 1.0 << QPointF(1.5, -2.0) << -18 << 24 << 6;
    // 31.4 × 1.03 = 32.34: zoom 7, a unit of 0.081662 mm.
    // ((20 + 0.8) / 1.03 − 4.94) / 0.081662 − 179 = 7.8; (20 − 1.2) / 1.03 / 0.081662 − 237 = −13.5
    QTest::newRow("3 % too large and shifted") << 0 << 0 << 6 << 1.03 << QPointF(-0.8, 1.2) << 8 << -13 << 7;
    // 31.4 × 0.97 = 30.46: zoom 5, a unit of 0.087035 mm.
    // (20 / 0.97 − 4.94) / 0.087035 − 179 = 1.1; 20 / 0.97 / 0.087035 − 237 = −0.1
    QTest::newRow("3 % too small") << 0 << 0 << 6 << 0.97 << QPointF() << 1 << 0 << 5;
}

void TestCalibration::settingsFromMeasurements() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, zoom);
    QFETCH(double, scale);
    QFETCH(QPointF, shift);
    QFETCH(int, newLeft);
    QFETCH(int, newTop);
    QFETCH(int, newZoom);

    const PrintSettings printed{left, top, zoom};
    const CalibrationSheet sheet = calibrationSheet(Card, zoom, ScreenDpi, TextShift);
    const QPointF measuredA = calibrationLanding(sheet.A, sheet, printed, ScreenDpi, scale, shift);
    const QPointF measuredB = calibrationLanding(sheet.B, sheet, printed, ScreenDpi, scale, shift);

    QString problem;
    const std::optional<Calibration> found =
        calibrate(sheet, printed, measuredA, measuredB, ScreenDpi, &problem);
    QVERIFY2(found, qPrintable(problem));
    QCOMPARE(found->settings.Left, newLeft);
    QCOMPARE(found->settings.Top, newTop);
    QCOMPARE(found->settings.Zoom, newZoom);
    QVERIFY(qAbs(found->measuredScale - scale) < 1e-3);

    // Cross A now lands where it belongs, within half a unit and what the crosses' own
    // rounding leaves; the errors said are the model printer's.
    const QPointF landsA = calibrationLanding(sheet.A, sheet, found->settings, ScreenDpi, scale, shift);
    QVERIFY2(QLineF(landsA, sheet.A.wanted).length() < 0.1,
             qPrintable(QStringLiteral("A lands at %1, %2").arg(landsA.x()).arg(landsA.y())));
    QVERIFY(QLineF(landsA - sheet.A.wanted, found->errorA).length() < 1e-9);
    // B is off by no more than the scale the whole-number zoom leaves.
    const QPointF landsB = calibrationLanding(sheet.B, sheet, found->settings, ScreenDpi, scale, shift);
    const double apart = QLineF(sheet.A.wanted, sheet.B.wanted).length();
    QVERIFY2(QLineF(landsB, sheet.B.wanted).length() < qAbs(found->scaleLeft) * apart + 0.1,
             qPrintable(QStringLiteral("B lands at %1, %2").arg(landsB.x()).arg(landsB.y())));
    QVERIFY(qAbs(found->scaleLeft) < 0.017); // half a zoom step at most

    // When A was measured off by some millimetres and the scale was right, every text of a
    // card moves back by as much.
    if (scale == 1.0) {
        const QPointF off = measuredA - sheet.A.wanted;
        const CalibrationCross text{QPoint(1200, 900), QPointF()};
        const QPointF moved = calibrationLanding(text, sheet, found->settings, ScreenDpi, scale, shift) -
                              calibrationLanding(text, sheet, printed, ScreenDpi, scale, shift);
        QVERIFY2(QLineF(moved, -off).length() < 0.1,
                 qPrintable(QStringLiteral("moved by %1, %2").arg(moved.x()).arg(moved.y())));
    }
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
    QVERIFY(!calibrate(sheet, {0, 0, 6}, measuredA, measuredB, ScreenDpi, &problem));
    QVERIFY2(problem.contains(says), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TestCalibration)
#include "test_calibration.moc"
