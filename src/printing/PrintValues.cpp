#include "PrintValues.h"

#include "Query.h"

#include <cmath>

namespace {

[[noreturn]] void refuse(const QString& title, const QString& what, const QString& value,
                         const QString& why) {
    throw PrintValueError(
        QStringLiteral("模板“%1”的%2“%3”无法打印：%4").arg(title, what, value, why).toStdString());
}

// A stored number: a number column, or text that reads as one. Anything else,
// or a value that is not finite, is refused.
double storedNumber(const QVariant& stored, const QString& title, const QString& what) {
    bool ok = false;
    const double value = stored.isNull() ? 0.0 : stored.toString().trimmed().toDouble(&ok);
    if (!stored.isNull() && (!ok || !std::isfinite(value)))
        refuse(title, what, stored.toString(), QStringLiteral("不是数字"));
    return value;
}

QString shown(double value) {
    return QString::number(value, 'g', 12);
}

void checkRange(double value, double low, double high, const QString& title, const QString& what) {
    if (!(value >= low && value <= high))
        refuse(title, what, shown(value), QStringLiteral("应在 %1 到 %2 之间").arg(shown(low), shown(high)));
}

const QString WidthName = QStringLiteral("请柬宽度(Width，毫米)");
const QString HeightName = QStringLiteral("请柬高度(Height，毫米)");
const QString LeftName = QStringLiteral("左右偏移(Left)");
const QString TopName = QStringLiteral("上下偏移(Top)");
const QString ZoomName = QStringLiteral("缩放参数(Zoom)");

} // namespace

TemplatePrintValues readTemplatePrintValues(int TabID) {
    Query row;
    row.Open(QStringLiteral("select * from ModList where TabID=%1").arg(TabID));
    if (row.Eof())
        throw PrintValueError(QStringLiteral("模板 %1 不存在").arg(TabID).toStdString());
    TemplatePrintValues values;
    values.title = row.FieldByName(QStringLiteral("Title")).toString();
    const double width = storedNumber(row.FieldByName(QStringLiteral("Width")), values.title, WidthName);
    const double height = storedNumber(row.FieldByName(QStringLiteral("Height")), values.title, HeightName);
    checkCardSize(values.title, width, height);
    values.cardSizeMm = QSizeF(width, height);

    const double left = storedNumber(row.FieldByName(QStringLiteral("Left")), values.title, LeftName);
    const double top = storedNumber(row.FieldByName(QStringLiteral("Top")), values.title, TopName);
    const double zoom = storedNumber(row.FieldByName(QStringLiteral("Zoom")), values.title, ZoomName);
    checkPrintPosition(values.title, left, top, zoom);
    values.left = int(std::nearbyint(left));
    values.top = int(std::nearbyint(top));
    values.zoom = zoom;
    return values;
}

void checkCardSize(const QString& title, double width, double height) {
    checkRange(width, MinCardSideMm, MaxCardSideMm, title, WidthName);
    checkRange(height, MinCardSideMm, MaxCardSideMm, title, HeightName);
}

void checkPrintPosition(const QString& title, double left, double top, double zoom) {
    checkRange(left, -MaxPrintOffset, MaxPrintOffset, title, LeftName);
    checkRange(top, -MaxPrintOffset, MaxPrintOffset, title, TopName);
    checkRange(zoom, MinPrintZoom, MaxPrintZoom, title, ZoomName);
}

double zoomFromText(const QString& title, const QString& text) {
    return storedNumber(QVariant(text), title, ZoomName);
}
