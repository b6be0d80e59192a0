#pragma once

#include "ControlKind.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;

// The few things every kind of item control offers: a tag, a text, a hint, a
// background and a border.

ControlKind controlKind(const QWidget* control);

// A new item control of a kind, as every window makes them: an empty single-line
// edit, memo or typable combo box, a checked check box without caption, a spin
// edit at 0 over the whole int range, or a marker shape. nullptr for Other. Made
// on its parent at once, a control does not work out its looks twice.
QWidget* createItemControl(ControlKind kind, QWidget* parent = nullptr);

// Selects the first entry equal to Text (exact, with case); no match leaves the
// selection alone.
void SelectComboItem(QComboBox* Combo, const QString& Text);

// Sets a choice of two buttons of one group from a stored flag: whenTrue is
// checked when value is true, whenFalse otherwise. A radio button cannot be
// unchecked by itself, only by checking another of its group; this checks the
// one that must be.
void checkChoice(QAbstractButton* whenTrue, QAbstractButton* whenFalse, bool value);

// Each control carries an integer for its owner's use (0 when never set).
int controlTag(const QWidget* control);
void setControlTag(QWidget* control, int tag);

// What the control shows as its text: an edit's or memo's text, a combo box's
// current text, a spin edit's text, a check box's caption.
QString controlText(const QWidget* control);
void setControlText(QWidget* control, const QString& text);

// The hint shows as a tooltip, and as the grey placeholder of an empty edit; a
// screen reader reads it as the control's name.
void setControlHint(QWidget* control, const QString& hint);

void setControlBackground(QWidget* control, const QColor& color);
// Flat: no sunken 3-D frame.
void setControlFlat(QWidget* control, bool flat);
void setControlFontColor(QWidget* control, const QColor& color);
// Both colours in one change of the control's palette.
void setControlColors(QWidget* control, const QColor& background, const QColor& font);
// A soft bevel: the light raised frame combo boxes get when laid out on a card.
void setControlSoftBevel(QWidget* control);

// Colours are kept as Windows colour values, $00BBGGRR.
QColor colorFromWindows(quint32 value);

// A painted marker shape (rounded rectangle with hatching), used by the designer.
class ShapeControl : public QWidget {
    Q_OBJECT
public:
    explicit ShapeControl(QWidget* parent = nullptr);

    QColor brushColor{0x00, 0x80, 0x00};
    QColor penColor{0xFF, 0x00, 0x00};
    int penWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label that reports clicks, for link-like captions.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
