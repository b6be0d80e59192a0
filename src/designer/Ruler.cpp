/*
 * Paints a millimetre scale along one side of a widget. The setters only store the start, the
 * scroll offset and the scale and ask for a repaint; paintEvent() works everything out again from
 * them, with pixelsPerCentimetre() choosing between the card's scale and the screen's.
 */
#include "Ruler.h"

#include <QPainter>
#include <QScreen>
#include <cmath>

namespace {
// The horizontal ruler runs over the vertical one, whose width is then its start.
constexpr int HorizontalThickness = 24;
constexpr int VerticalThickness = 40;
constexpr double CentimetresPerInch = 2.54;
} // namespace

Ruler::Ruler(Qt::Orientation rulerOrientation, QWidget* parent)
    : QWidget(parent), orientation(rulerOrientation) {
    if (orientation == Qt::Horizontal)
        setFixedHeight(HorizontalThickness);
    else
        setFixedWidth(VerticalThickness);
    setAutoFillBackground(true);
    // The automatic background fill uses the Window colour, and paintEvent() takes its pen from
    // WindowText, so both are set here.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xF0));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
}

void Ruler::setStart(int pixels) {
    startPixels = pixels;
    update();
}

void Ruler::setScrollOffset(int pixels) {
    if (offset == pixels)
        return;
    offset = pixels;
    update();
}

void Ruler::setCardScale(double pixelsPerCentimetre) {
    // Zero, negative, infinite and NaN scales all become 0, which pixelsPerCentimetre() reads as
    // "measure the screen".
    const double scale =
        pixelsPerCentimetre > 0 && std::isfinite(pixelsPerCentimetre) ? pixelsPerCentimetre : 0;
    if (scale == cardPixelsPerCentimetre)
        return;
    cardPixelsPerCentimetre = scale;
    update();
}

double Ruler::pixelsPerCentimetre() const {
    if (cardPixelsPerCentimetre > 0)
        return cardPixelsPerCentimetre;
    const QScreen* shown = screen();
    // At 96 dots per inch a centimetre is about 37.8 pixels.
    const double dpi = shown ? shown->logicalDotsPerInch() : 96.0;
    return dpi / CentimetresPerInch;
}

QSize Ruler::sizeHint() const {
    return orientation == Qt::Horizontal ? QSize(200, HorizontalThickness) : QSize(VerticalThickness, 200);
}

void Ruler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);

    const bool horizontal = orientation == Qt::Horizontal;
    const int thickness = horizontal ? HorizontalThickness : VerticalThickness;
    const int length = horizontal ? width() : height();
    const double perMillimetre = pixelsPerCentimetre() / 10.0;
    // The ruler's value at its pixel p is start + offset + p; the zero is where that is 0.
    const int first = startPixels + offset;
    // Ticks and numbers thin out on a small picture of a large card, so that they stay apart.
    const int tickStep = perMillimetre >= 2 ? 1 : (perMillimetre * 5 >= 2 ? 5 : 10);
    // At 1 pixel per millimetre, ticks come every 5 mm and numbers every 50 mm, because 10 pixels
    // are too few for a number.
    const int numberStep = perMillimetre * 10 >= 16 ? 10 : (perMillimetre * 50 >= 16 ? 50 : 100);
    // Starting on a multiple of tickStep is what lets the tests for 5, 10 and numberStep below
    // hit. floor() also rounds down left of the zero: -7.9 gives -8, so the tick at the edge is
    // not lost.
    const int firstMillimetre = int(std::floor(first / perMillimetre / tickStep)) * tickStep;
    const int lastMillimetre = int(std::ceil((first + length) / perMillimetre));
    for (int mm = firstMillimetre; mm <= lastMillimetre; mm += tickStep) {
        // Each tick is rounded from the zero, not from the tick before, so rounding errors don't
        // add up along the ruler.
        const int at = int(std::lround(mm * perMillimetre)) - first;
        const int tick = mm % 10 == 0 ? thickness / 2 : (mm % 5 == 0 ? thickness / 3 : thickness / 6);
        if (horizontal)
            painter.drawLine(at, thickness - tick, at, thickness - 1);
        else
            painter.drawLine(thickness - tick, at, thickness - 1, at);
        if (mm % numberStep == 0) {
            // numberStep is a multiple of 10, so the division is exact; left of the zero the
            // numbers are negative.
            const QString number = QString::number(mm / 10);
            if (horizontal)
                painter.drawText(at + 2, 10, number);
            else
                painter.drawText(2, at + 10, number);
        }
    }
    painter.drawLine(horizontal ? QLine(0, thickness - 1, length, thickness - 1)
                                : QLine(thickness - 1, 0, thickness - 1, length));
}
