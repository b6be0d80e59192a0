/*
 * Keeps a scrolled canvas and a strip that does not scroll with it. Adopted controls become
 * children of the canvas and are also listed as guarded pointers, so lookups skip those already
 * deleted. Each resize places the strip again above the horizontal scroll bar, in room reserved by
 * the viewport's bottom margin.
 */
#include "ItemScrollBox.h"

#include <QScrollBar>

ItemScrollBox::ItemScrollBox(QWidget* parent)
    : QScrollArea(parent), canvasWidget(new QWidget), strip(new QWidget(this)) {
    canvasWidget->setObjectName(QStringLiteral("ScrollBoxCanvas"));
    strip->setObjectName(QStringLiteral("ScrollBoxStrip"));
    strip->setAutoFillBackground(true);
    setWidget(canvasWidget);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ItemScrollBox::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeStrip();
}

void ItemScrollBox::placeStrip() {
    const int height = strip->layout() ? strip->sizeHint().height() : 0;
    // A new margin resizes the viewport, which calls resizeEvent and so this method again; the
    // comparison ends that loop.
    if (viewportMargins().bottom() != height)
        setViewportMargins(0, 0, 0, height);
    const QRect area = contentsRect();
    const int scrollBar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
    // With bottom() at 199, a 15 pixel scroll bar and a 30 pixel strip, the top is 155.
    strip->setGeometry(area.left(), area.bottom() + 1 - scrollBar - height, area.width(), height);
    strip->raise();
}

void ItemScrollBox::adopt(QWidget* control) {
    control->setParent(canvasWidget);
    owned.append(control);
}

QList<QWidget*> ItemScrollBox::components() const {
    QList<QWidget*> result;
    result.reserve(owned.size());
    for (const QPointer<QWidget>& control : owned) {
        if (control)
            result.append(control.data());
    }
    return result;
}

QWidget* ItemScrollBox::findComponent(const QString& name) const {
    for (const QPointer<QWidget>& control : owned) {
        if (control && control->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return control.data();
    }
    return nullptr;
}

void ItemScrollBox::fitCanvas() {
    const QRect used = canvasWidget->childrenRect();
    // With nothing to show, right() is -1 and the width becomes 0.
    canvasWidget->resize(qMax(0, used.right() + 1), qMax(0, used.bottom() + 1));
}
