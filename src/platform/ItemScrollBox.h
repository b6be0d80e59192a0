#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

// A scroll box that owns the item controls of a card. The controls are children
// of the scrolled canvas, over the card picture; the box keeps the order in which
// it adopted them, which is the order every walk over the items follows. Other
// widgets on the canvas (the picture itself) are shown there but not owned.
class ItemScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit ItemScrollBox(QWidget* parent = nullptr);

    QWidget* canvas() const { return canvasWidget; }

    // Takes over a control: it is put on the canvas and becomes the last component.
    void adopt(QWidget* control);
    // The owned controls that still exist, in adoption order.
    QList<QWidget*> components() const;
    int componentCount() const { return int(components().size()); }
    // The owned control of that name, letter case ignored; nullptr when none.
    QWidget* findComponent(const QString& name) const;

    // Grows or shrinks the scrolled area to what the canvas shows.
    void fitCanvas();

    // A strip along the bottom edge, inside the box and outside the scrolled
    // area: for controls that stay in view while the card scrolls.
    QWidget* bottomStrip() const { return strip; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeStrip();

    QWidget* canvasWidget;
    QList<QPointer<QWidget>> owned;
    QWidget* strip;
};
