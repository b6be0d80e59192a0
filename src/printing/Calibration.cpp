/*
 * Turns the measured positions of two printed crosses into new print offsets and a new zoom.
 * calibrationSheet places the crosses in print units, printCalibrationSheet puts them on paper,
 * and calibrateSheet hands the measurements to calibrate, which solves for the printer's scale and
 * shift, then the zoom, then the offsets. calibrationLanding is the forward model that calibrate
 * inverts and also uses to predict the remaining error. The sheet is recomputed from the placement
 * for the calculation, so placement, screen resolution and text indent must be those it was
 * printed with. storeCalibration writes the accepted result over the template version the sheet
 * belongs to.
 */
#include "Calibration.h"

#include "Printer.h"
#include "Query.h"
#include "TEmbedPrintEdit.h"
#include "TemplateLimits.h"
#include "TemplateTables.h"
#include "TemplateVersion.h"

#include <QLineF>
#include <cmath>

namespace {

// A printer that scales by more than this is not what the sheet measures: the numbers
// were typed wrongly or measured from the wrong edge.
constexpr double MinScale = 0.8;
// The reciprocal of MinScale, so shrinking and enlarging by the same factor are judged alike.
constexpr double MaxScale = 1.25;

void tell(QString* problem, const QString& text) {
    if (problem)
        *problem = text;
}

// The zoom whose print unit is unitMm.
double zoomOfUnit(double unitMm, double screenDpi) {
    // Inverts a unit that shrinks as 25.4 / (25.4 + zoom): the unit of zoom 0 gives 0, half that
    // unit gives 25.4, and a larger one gives a negative zoom.
    constexpr double mmPerInch = 25.4;
    return printUnitMm(0, screenDpi) * mmPerInch / unitMm - mmPerInch;
}

// A zoom as it is stored and shown: one decimal.
double oneDecimal(double zoom) {
    // In the default rounding mode ties go to the even digit: 1.25 becomes 12.5, then 12, then
    // 1.2. Infinity and NaN pass through, so the caller tests the result.
    return std::nearbyint(zoom * 10) / 10;
}

} // namespace

double offsetStepMm(double zoom, double screenDpi) {
    return printUnitMm(zoom, screenDpi);
}

CalibrationSheet calibrationSheet(QSizeF cardMm, double zoom, double screenDpi, QPointF textShiftMm) {
    const double unit = printUnitMm(zoom, screenDpi);
    const auto cross = [&](QPointF wanted) {
        // The renderer adds the text shift itself, so it is taken off first. With a unit of 0.25
        // mm and a shift of 4 mm across, 20 mm becomes (20 - 4) / 0.25 = 64 units. Rounding moves
        // a cross by up to half a unit; wanted keeps the exact place.
        return CalibrationCross{QPoint(int(std::nearbyint((wanted.x() - textShiftMm.x()) / unit)),
                                       int(std::nearbyint((wanted.y() - textShiftMm.y()) / unit))),
                                wanted};
    };
    const QPointF a(CalibrationMarginMm, CalibrationMarginMm);
    const QPointF b(cardMm.width() - CalibrationMarginMm, cardMm.height() - CalibrationMarginMm);
    return {cross(a), cross(b), textShiftMm};
}

QPointF calibrationLanding(const CalibrationCross& cross, const CalibrationSheet& sheet,
                           const PrintSettings& settings, double screenDpi, double scale, QPointF shift) {
    const double unit = printUnitMm(settings.Zoom, screenDpi);
    const QPointF exact((cross.units.x() + settings.Left) * unit + sheet.textShiftMm.x(),
                        (cross.units.y() + settings.Top) * unit + sheet.textShiftMm.y());
    // The printer scales the text shift along with the position, and its own shift comes last and
    // unscaled: 64 units plus Left 2 at 0.25 mm plus 4 mm make 20.5 mm, which at scale 1.02 and
    // shift 1 mm lands at 21.91 mm.
    return exact * scale + shift;
}

std::optional<Calibration> calibrate(const CalibrationSheet& sheet, const PrintSettings& printed,
                                     QPointF measuredA, QPointF measuredB, double screenDpi,
                                     QString* problem) {
    // Written as a negated "greater than" so that NaN is refused too. Passing it also means the
    // measured distance is above zero.
    if (!(measuredB.x() > measuredA.x() && measuredB.y() > measuredA.y())) {
        tell(problem, QStringLiteral("测得的位置不对：十字B应在十字A的右下方。请从纸的左边和上边量起。"));
        return std::nullopt;
    }
    const QPointF unitsApart = sheet.B.units - sheet.A.units;
    const double unitsDistance = std::hypot(unitsApart.x(), unitsApart.y());
    const double printedUnit = printUnitMm(printed.Zoom, screenDpi);
    // Offsets and text shift move both crosses alike and drop out of the distance. A 40 × 40 mm
    // card puts A and B on one spot; the division by zero then gives infinity, which the next test
    // refuses.
    const double scale = QLineF(measuredA, measuredB).length() / (unitsDistance * printedUnit);
    if (!std::isfinite(scale) || scale < MinScale || scale > MaxScale) {
        tell(problem, QStringLiteral("测得的两个十字相距 %1 毫米，应为约 %2 毫米，相差太多。请重新测量。")
                          .arg(QLineF(measuredA, measuredB).length(), 0, 'f', 1)
                          .arg(unitsDistance * printedUnit, 0, 'f', 1));
        return std::nullopt;
    }
    // What the printer adds to every position, the shift s × ... leaves over.
    const QPointF shift = measuredA - calibrationLanding(sheet.A, sheet, printed, screenDpi, scale, {});

    // The unit that puts the crosses as far apart as they belong, on this printer.
    const double wantedUnit = QLineF(sheet.A.wanted, sheet.B.wanted).length() / unitsDistance / scale;
    // Rounded before the limits are tested, so the value tested is the one that is returned.
    const double zoom = oneDecimal(zoomOfUnit(wantedUnit, screenDpi));
    if (!std::isfinite(zoom) || zoom < MinPrintZoom || zoom > MaxPrintZoom) {
        tell(problem, QStringLiteral("算出的缩放参数超出了允许的范围（%1 至 %2）。请重新测量。")
                          .arg(MinPrintZoom)
                          .arg(MaxPrintZoom));
        return std::nullopt;
    }
    // The offsets that put the point midway between the crosses, the card's centre, where it
    // belongs: the scale the zoom leaves then errs as much at A as at B, the other way.
    const double unit = printUnitMm(zoom, screenDpi);
    // The unit above comes from the rounded zoom, not from wantedUnit, so the offsets suit the
    // zoom that will really be used.
    const QPointF wantedMiddle = (sheet.A.wanted + sheet.B.wanted) / 2;
    // Converted to QPointF before halving, because QPoint division rounds to whole units and would
    // lose the half of an odd sum.
    const QPointF unitsMiddle = QPointF(sheet.A.units + sheet.B.units) / 2;
    const auto offset = [&](double wanted, double shiftOf, double textShift, double units) {
        // calibrationLanding solved for the offset on one axis. Wanted 100, shift 1, scale 1.1: 99
        // / 1.1 = 90; less a text shift of 4 is 86; at 0.25 mm a unit that is 344, and less 340
        // units the offset is 4.
        return std::nearbyint(((wanted - shiftOf) / scale - textShift) / unit - units);
    };
    const double left = offset(wantedMiddle.x(), shift.x(), sheet.textShiftMm.x(), unitsMiddle.x());
    const double top = offset(wantedMiddle.y(), shift.y(), sheet.textShiftMm.y(), unitsMiddle.y());
    // Tested while still double, since converting a value outside int's range is undefined.
    if (std::abs(left) > MaxPrintOffset || std::abs(top) > MaxPrintOffset) {
        tell(problem,
             QStringLiteral("算出的打印偏移超出了允许的范围（±%1）。请重新测量。").arg(MaxPrintOffset));
        return std::nullopt;
    }

    Calibration result;
    result.settings = {int(left), int(top), zoom};
    result.errorA =
        calibrationLanding(sheet.A, sheet, result.settings, screenDpi, scale, shift) - sheet.A.wanted;
    result.errorB =
        calibrationLanding(sheet.B, sheet, result.settings, screenDpi, scale, shift) - sheet.B.wanted;
    result.measuredScale = scale;
    // Positive when the crosses will still stand too far apart: a unit of 0.251 where 0.25 is
    // wanted leaves 0.004.
    result.scaleLeft = unit / wantedUnit - 1.0;
    return result;
}

CalibrationSheet calibrationSheetFor(const CardPlacement& placement) {
    // Only size and zoom shape the sheet; the placement's offsets enter the calculation through
    // printSettingsOf.
    return calibrationSheet(placement.CardSizeMm, placement.Zoom, ScreenLogicalDpi(),
                            QPointF(TextIndentMm(), 0));
}

PrintSettings printSettingsOf(const CardPlacement& placement) {
    // Filled by position: swapping Left and Top in PrintSettings would still compile and exchange
    // the two offsets.
    return {placement.Left, placement.Top, placement.Zoom};
}

CalibrationSheetRecord calibrationSheetRecord(const CardPlacement& placement, qint64 version) {
    return {placement.Left, placement.Top, placement.Zoom, placement.CardSizeMm, version, false};
}

CardPlacement placementOf(const CalibrationSheetRecord& sheet) {
    return {sheet.Left, sheet.Top, sheet.Zoom, sheet.CardSizeMm};
}

void printCalibrationSheet(PrintDevice& printer, QPageLayout::Orientation orientation,
                           const CardPlacement& placement, qint64 version) {
    const CalibrationSheet sheet = calibrationSheetFor(placement);
    const QString margin = QString::number(CalibrationMarginMm);
    // The crosses go out in units without offsets, as calibrationSheet made them; the placement
    // passed along carries the offsets. One arg fills both %1 marks of a caption.
    const QList<SheetCross> crosses{{sheet.A.units, QStringLiteral("A"),
                                     QStringLiteral("A：距纸左边%1毫米、上边%1毫米").arg(margin), false},
                                    {sheet.B.units, QStringLiteral("B"),
                                     QStringLiteral("B：距纸右边%1毫米、下边%1毫米").arg(margin), true}};
    // What the measurements of this sheet are worked out from, for the user to compare.
    const QString values = QStringLiteral("打印参数：左 %1 上 %2 缩放 %3 版本 %4")
                               .arg(placement.Left)
                               .arg(placement.Top)
                               .arg(QString::number(placement.Zoom))
                               .arg(version);
    PrintCalibrationSheet(printer, orientation, placement, crosses,
                          QStringLiteral("请量出十字A、B的中心到纸左边和上边的距离（毫米）\n") + values);
}

std::optional<Calibration> calibrateSheet(const CardPlacement& placement, const double (&measured)[4],
                                          QString* problem) {
    return calibrate(calibrationSheetFor(placement), printSettingsOf(placement),
                     QPointF(measured[0], measured[1]), QPointF(measured[2], measured[3]), ScreenLogicalDpi(),
                     problem);
}

qint64 storeCalibration(int TabID, qint64 sheetVersion, const PrintSettings& settings) {
    Transaction transaction;
    // Claimed inside the transaction and before the write, so a template changed since the sheet
    // was printed stops here with its print values untouched.
    const qint64 stored = claimTemplateVersion(TabID, sheetVersion);
    TemplateTables().writePrintPosition(TabID, settings.Left, settings.Top, settings.Zoom, transaction);
    transaction.commit();
    return stored;
}

QString calibrationReport(const PrintSettings& old, const Calibration& result) {
    const auto settings = [](const PrintSettings& values) {
        return QStringLiteral("左右偏移 %1，上下偏移 %2，缩放参数 %3")
            .arg(values.Left)
            .arg(values.Top)
            .arg(QString::number(values.Zoom));
    };
    const auto error = [](QPointF mm) {
        return QStringLiteral("(%1, %2)").arg(mm.x(), 0, 'f', 2).arg(mm.y(), 0, 'f', 2);
    };
    QStringList lines{QStringLiteral("原来的打印参数：") + settings(old),
                      QStringLiteral("校准后的打印参数：") + settings(result.settings),
                      QStringLiteral("校准后十字A还差 %1 毫米，十字B还差 %2 毫米。")
                          .arg(error(result.errorA), error(result.errorB))};
    // Less than this is not worth a word: a tenth of a millimetre over 200.
    constexpr double negligibleScale = 0.0005;
    // Judged by size alone, while the sign picks the word: 0.004 is reported as 偏大 with 0.40%, and
    // -0.0004 adds no line.
    if (std::abs(result.scaleLeft) >= negligibleScale)
        lines << QStringLiteral(
                     "缩放参数只取一位小数，文字之间的距离仍会%1约 %2%，误差平分在请柬中心的两边。")
                     .arg(result.scaleLeft > 0 ? QStringLiteral("偏大") : QStringLiteral("偏小"))
                     .arg(std::abs(result.scaleLeft) * 100, 0, 'f', 2);
    return lines.join(QLatin1Char('\n'));
}
