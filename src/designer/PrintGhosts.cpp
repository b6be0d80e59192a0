/*
 * Draws faint copies of the printed texts over the card's picture, turning print units into
 * millimetres and those into picture pixels. setScale() and setSource() each store their part and
 * ask for a repaint. paintEvent() draws nothing until a source and a valid scale are there, and it
 * fetches the texts afresh each time.
 */
#include "PrintGhosts.h"

#include "TEmbedPrintEdit.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr double MmPerPoint = 25.4 / 72.0;
// Faint enough to read the scan through, dark enough to see on a red card.
const QColor GhostColour(40, 40, 160, 150);

} // namespace

QPointF ghostTopLeft(int x1, int y1, const GhostScale& scale) {
    if (!scale.valid())
        return {};
    const double unit = printUnitMm(scale.Zoom, scale.screenDpi);
    // Left and x1 are print units and are summed before the conversion; the indent is already in
    // millimetres.
    const double xMm = (x1 + scale.Left) * unit + scale.textIndentMm;
    const double yMm = (y1 + scale.Top) * unit;
    return {xMm * scale.picturePixels.width() / scale.cardMm.width(),
            yMm * scale.picturePixels.height() / scale.cardMm.height()};
}

double ghostPixelSize(double points, const GhostScale& scale) {
    if (!scale.valid())
        return 0;
    // 12 points are about 4.23 mm; at 4 picture pixels per millimetre that is 16.9, which
    // paintEvent() rounds to 17.
    return points * MmPerPoint * scale.picturePixels.height() / scale.cardMm.height();
}

PrintGhosts::PrintGhosts(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("printGhosts"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void PrintGhosts::setScale(const GhostScale& scale) {
    ghostScale = scale;
    update();
}

void PrintGhosts::setSource(std::function<std::vector<Ghost>()> source) {
    ghosts = std::move(source);
    update();
}

void PrintGhosts::paintEvent(QPaintEvent*) {
    if (!ghosts || !ghostScale.valid())
        return;
    QPainter painter(this);
    painter.setPen(GhostColour);
    for (const Ghost& ghost : ghosts()) {
        const double pixels = ghostPixelSize(ghost.font.pointSizeF(), ghostScale);
        // A font sized in pixels reports a point size of -1 and is skipped here too.
        if (ghost.text.isEmpty() || pixels < 1)
            continue;
        QFont font = ghost.font;
        font.setPixelSize(qMax(1, qRound(pixels)));
        painter.setFont(font);
        // The text's cell has its top-left corner at the print position, as on paper.
        const QPointF at = ghostTopLeft(ghost.x1, ghost.y1, ghostScale);
        // drawText() takes the baseline's position, so the ascent is added to the cell's top.
        painter.drawText(at + QPointF(0, painter.fontMetrics().ascent()), ghost.text);
    }
}
