#include "Calibration.h"

#include "TEmbedPrintEdit.h"
#include "TemplateLimits.h"

#include <QLineF>
#include <cmath>

namespace {

// A printer that scales by more than this is not what the sheet measures: the numbers
// were typed wrongly or measured from the wrong edge.
constexpr double MinScale = 0.8;
constexpr double MaxScale = 1.25;

void tell(QString* problem, const QString& text) {
    if (problem)
        *problem = text;
}

// The zoom whose print unit is unitMm.
double zoomOfUnit(double unitMm, double screenDpi) {
    constexpr double mmPerInch = 25.4;
    return printUnitMm(0, screenDpi) * mmPerInch / unitMm - mmPerInch;
}

} // namespace

double offsetStepMm(double zoom, double screenDpi) {
    return printUnitMm(zoom, screenDpi);
}

CalibrationSheet calibrationSheet(QSizeF cardMm, double zoom, double screenDpi, QPointF textShiftMm) {
    const double unit = printUnitMm(zoom, screenDpi);
    const auto cross = [&](QPointF wanted) {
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
    return exact * scale + shift;
}

std::optional<Calibration> calibrate(const CalibrationSheet& sheet, const PrintSettings& printed,
                                     QPointF measuredA, QPointF measuredB, double screenDpi,
                                     QString* problem) {
    if (!(measuredB.x() > measuredA.x() && measuredB.y() > measuredA.y())) {
        tell(problem, QStringLiteral("测得的位置不对：十字B应在十字A的右下方。请从纸的左边和上边量起。"));
        return std::nullopt;
    }
    const QPointF unitsApart = sheet.B.units - sheet.A.units;
    const double unitsDistance = std::hypot(unitsApart.x(), unitsApart.y());
    const double printedUnit = printUnitMm(printed.Zoom, screenDpi);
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
    const double zoom = std::nearbyint(zoomOfUnit(wantedUnit, screenDpi));
    if (!std::isfinite(zoom) || zoom < MinPrintZoom || zoom > MaxPrintZoom) {
        tell(problem, QStringLiteral("算出的缩放参数超出了允许的范围（%1 至 %2）。请重新测量。")
                          .arg(MinPrintZoom)
                          .arg(MaxPrintZoom));
        return std::nullopt;
    }
    const double unit = printUnitMm(zoom, screenDpi);
    const auto offset = [&](double wanted, double shiftOf, double textShift, int units) {
        return std::nearbyint(((wanted - shiftOf) / scale - textShift) / unit - units);
    };
    const double left = offset(sheet.A.wanted.x(), shift.x(), sheet.textShiftMm.x(), sheet.A.units.x());
    const double top = offset(sheet.A.wanted.y(), shift.y(), sheet.textShiftMm.y(), sheet.A.units.y());
    if (std::abs(left) > MaxPrintOffset || std::abs(top) > MaxPrintOffset) {
        tell(problem,
             QStringLiteral("算出的打印偏移超出了允许的范围（±%1）。请重新测量。").arg(MaxPrintOffset));
        return std::nullopt;
    }

    Calibration result;
    result.settings = {int(left), int(top), int(zoom)};
    result.errorA =
        calibrationLanding(sheet.A, sheet, result.settings, screenDpi, scale, shift) - sheet.A.wanted;
    result.errorB =
        calibrationLanding(sheet.B, sheet, result.settings, screenDpi, scale, shift) - sheet.B.wanted;
    result.measuredScale = scale;
    result.scaleLeft = unit / wantedUnit - 1.0;
    return result;
}
