#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

// The control kinds an item can have, and the few things every kind offers:
// a tag, a text, a hint, a background and a border.
enum class ControlKind { Edit, Memo, Combo, CheckBox, SpinEdit, Shape, Other };

ControlKind controlKind(const QWidget* control);

// Each control carries an integer for its owner's use (0 when never set).
int controlTag(const QWidget* control);
void setControlTag(QWidget* control, int tag);

// What the control shows as its text: an edit's or memo's text, a combo box's
// current text, a spin edit's text, a check box's caption.
QString controlText(const QWidget* control);
void setControlText(QWidget* control, const QString& text);

// The hint shows as a tooltip, and as the grey placeholder of an empty edit.
void setControlHint(QWidget* control, const QString& hint);

void setControlBackground(QWidget* control, const QColor& color);
// Flat: no sunken 3-D frame.
void setControlFlat(QWidget* control, bool flat);
void setControlFontColor(QWidget* control, const QColor& color);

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
