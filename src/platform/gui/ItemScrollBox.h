#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>

// A scroll box that owns the item controls of a card. The controls are children
// of the scrolled canvas, over the card picture; the box keeps the order in which
// it adopted them, which is the order every walk over the items follows. Other
// widgets on the canvas (the picture itself) are shown there but not owned.
//
// Names are looked up through an index kept up to date as controls are adopted,
// renamed and destroyed, so a lookup costs the same with ten controls or ten
// thousand.
class ItemScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit ItemScrollBox(QWidget* parent = nullptr);
    ~ItemScrollBox() override;

    QWidget* canvas() const { return canvasWidget; }

    // Takes over a control: it is put on the canvas and becomes the last component.
    void adopt(QWidget* control);
    // The owned controls that still exist, in adoption order.
    QList<QWidget*> components() const;
    int componentCount() const { return int(components().size()); }
    // The owned control of that name, letter case ignored; the first adopted when
    // several match; nullptr when none.
    QWidget* findComponent(const QString& name) const;

    // Changes whenever a control is adopted, renamed, destroyed, shown, hidden,
    // moved to another parent or given another property value (its tag): what
    // was worked out from the controls holds while the generation stays the same.
    // Texts typed or set do not change it.
    quint64 generation() const { return changes; }

    // Grows or shrinks the scrolled area to what the canvas shows.
    void fitCanvas();

    // A strip along the bottom edge, inside the box and outside the scrolled
    // area: for controls that stay in view while the card scrolls.
    QWidget* bottomStrip() const { return strip; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An owned control's place in the name index.
    struct Adopted {
        qsizetype order; // adoption order
        QString key;     // its name, letter case folded
    };

    void index(QWidget* control);
    void unindex(const QObject* control);
    void placeStrip();

    QWidget* canvasWidget;
    QList<QPointer<QWidget>> owned;
    QHash<const QObject*, Adopted> adopted;
    // Controls by folded name, each list in adoption order.
    QHash<QString, QList<QWidget*>> byName;
    quint64 changes = 0;
    bool closing = false;
    QWidget* strip;
};
