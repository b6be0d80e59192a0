/*
 * Lets callers create, read and style several Qt widget classes through one set of free functions,
 * each of which finds the widget's real class with qobject_cast and leaves alone what it does not
 * handle. Colour changes all pass through setPaletteColors, which keeps its last computed palette
 * in a static and reuses it for the next control with the same start and colours. Two small
 * widgets complete the set: a painted shape and a label that emits a signal when clicked.
 */
#include "Controls.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <limits>
#include <utility>
#include <vector>

namespace {
const char* const TagProperty = "tag";
}

// Null matches no cast and gives Other, as does any class not tested here.
ControlKind controlKind(const QWidget* control) {
    if (qobject_cast<const QLineEdit*>(control))
        return ControlKind::Edit;
    if (qobject_cast<const QPlainTextEdit*>(control))
        return ControlKind::Memo;
    if (qobject_cast<const QComboBox*>(control))
        return ControlKind::Combo;
    if (qobject_cast<const QCheckBox*>(control))
        return ControlKind::CheckBox;
    if (qobject_cast<const QAbstractSpinBox*>(control))
        return ControlKind::SpinEdit;
    if (qobject_cast<const ShapeControl*>(control))
        return ControlKind::Shape;
    return ControlKind::Other;
}

QWidget* createItemControl(ControlKind kind, QWidget* parent) {
    switch (kind) {
    case ControlKind::Edit:
        return new QLineEdit(parent);
    case ControlKind::Memo:
        return new QPlainTextEdit(parent);
    case ControlKind::Combo: {
        auto* combo = new QComboBox(parent);
        // Typed text stays in the edit: with NoInsert, pressing Enter does not add it to the list.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    }
    case ControlKind::CheckBox: {
        auto* check = new QCheckBox(parent);
        check->setChecked(true);
        return check;
    }
    case ControlKind::SpinEdit: {
        auto* spin = new QSpinBox(parent);
        // QSpinBox starts with the range 0 to 99 and clamps to it, so a stored -5 or 1200 would be
        // changed without this.
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        spin->setValue(0);
        return spin;
    }
    case ControlKind::Shape:
        return new ShapeControl(parent);
    case ControlKind::Other:
        break;
    }
    return nullptr;
}

void SelectComboItem(QComboBox* Combo, const QString& Text) {
    for (int i = 0; i < Combo->count(); ++i) {
        if (Combo->itemText(i) == Text) {
            Combo->setCurrentIndex(i);
            return;
        }
    }
}

// In an exclusive group the first call already unchecks the other button, so the second changes
// nothing there.
void checkChoice(QAbstractButton* whenTrue, QAbstractButton* whenFalse, bool value) {
    (value ? whenTrue : whenFalse)->setChecked(true);
    // Buttons that are not exclusive (no group, or not auto-exclusive) are set both.
    (value ? whenFalse : whenTrue)->setChecked(false);
}

// The tag is a dynamic property, so any widget class can carry it; an unset one reads as an
// invalid QVariant, which toInt turns into 0.
int controlTag(const QWidget* control) {
    return control->property(TagProperty).toInt();
}

void setControlTag(QWidget* control, int tag) {
    control->setProperty(TagProperty, tag);
}

// A spin edit's text includes any prefix and suffix. A shape has no text and gives an empty
// string.
QString controlText(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return memo->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    if (auto* check = qobject_cast<const QCheckBox*>(control))
        return check->text();
    return QString();
}

// A combo box only has its edit text replaced: the current index stays, and a box that is not
// editable ignores the call. A spin edit takes " 12 " as 12, and text that is no whole number,
// such as "3.5" or an empty one, as 0.
void setControlText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setEditText(text);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(text.trimmed().toInt());
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        check->setText(text);
}

void setControlHint(QWidget* control, const QString& hint) {
    control->setToolTip(hint);
    control->setAccessibleName(hint);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setPlaceholderText(hint);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->setPlaceholderText(hint);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
        combo->lineEdit()->setPlaceholderText(hint);
        // A screen reader meets the box's edit as a field of its own.
        combo->lineEdit()->setAccessibleName(hint);
    }
}

namespace {

using PaletteColors = std::vector<std::pair<QPalette::ColorRole, QColor>>;

// Gives the control's own palette the colours of some roles. Setting a palette is
// costly (Qt works out the inherited one), so a control that has those colours set
// already is left alone: a template of many items is laid out fast. The controls
// of a card start from the same palette and get the same colours, so the palette
// worked out for one serves the next.
void setPaletteColors(QWidget* control, const PaletteColors& colors) {
    // One remembered computation: applying colors to the palette from gave to. It holds a single
    // entry, so controls styled alike should be handled one after another.
    struct Change {
        PaletteColors colors;
        QPalette from;
        QPalette to;
        bool setAlready = false; // setColor found every colour set as it is
    };
    static Change last;

    const QPalette& current = control->palette();
    // The resolve mask, which tells the roles set explicitly from inherited ones, is compared
    // separately because palette equality looks only at the brushes.
    if (colors != last.colors || current.resolveMask() != last.from.resolveMask() || current != last.from) {
        QPalette palette = current;
        for (const auto& [role, color] : colors)
            palette.setColor(role, color);
        // setColor detaches the copy when it changes a brush or marks a role as set; a palette
        // still sharing its data therefore needed no change.
        last = {colors, current, palette, palette.isCopyOf(current)};
    }
    // Without WA_SetPalette the control has no palette of its own, so it still gets one.
    if (control->testAttribute(Qt::WA_SetPalette) && last.setAlready)
        return;
    control->setPalette(last.to);
}

// Widget classes paint their background from different roles, edits from Base and others from
// Window or Button, so all three are set.
PaletteColors backgroundColors(const QColor& color) {
    return {{QPalette::Base, color}, {QPalette::Window, color}, {QPalette::Button, color}};
}

PaletteColors fontColors(const QColor& color) {
    return {{QPalette::Text, color}, {QPalette::WindowText, color}, {QPalette::ButtonText, color}};
}

} // namespace

void setControlBackground(QWidget* control, const QColor& color) {
    setPaletteColors(control, backgroundColors(color));
    // Widgets that do not paint their own background, such as check boxes, show the Window colour
    // only with this on.
    control->setAutoFillBackground(true);
}

void setControlFontColor(QWidget* control, const QColor& color) {
    setPaletteColors(control, fontColors(color));
}

// The six roles do not overlap, so joining the lists loses nothing. Calling the two single setters
// in turn would replace the remembered palette at each step and compute it anew for every control.
void setControlColors(QWidget* control, const QColor& background, const QColor& font) {
    PaletteColors colors = backgroundColors(background);
    const PaletteColors text = fontColors(font);
    colors.insert(colors.end(), text.begin(), text.end());
    setPaletteColors(control, colors);
    control->setAutoFillBackground(true);
}

// Line edits, combo boxes and spin boxes are not QFrames and have their own frame switch; memos
// and labels go through QFrame. Check boxes and shapes stay as they are.
void setControlFlat(QWidget* control, bool flat) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setFrame(!flat);
    else if (auto* frame = qobject_cast<QFrame*>(control))
        frame->setFrameShape(flat ? QFrame::NoFrame : QFrame::StyledPanel);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setFrame(!flat);
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        spin->setFrame(!flat);
}

void setControlSoftBevel(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setFrame(true);
    else if (auto* frame = qobject_cast<QFrame*>(control))
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
}

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is ignored and
// the colour is opaque.
QColor colorFromWindows(quint32 value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

ShapeControl::ShapeControl(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

// The colours and pen width are plain fields read at each paint, so whoever changes them on a
// visible shape must call update().
void ShapeControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(penColor, penWidth));
    painter.setBrush(QBrush(brushColor, Qt::DiagCrossPattern));
    // The pen straddles the outline, so half its width plus a pixel is kept free. With width 2 the
    // inset is 2, and a 100×40 control draws a 96×36 area with corner radii 24 and 9.
    const int inset = penWidth / 2 + 1;
    const QRect area = rect().adjusted(inset, inset, -inset, -inset);
    painter.drawRoundedRect(area, area.width() / 4.0, area.height() / 4.0);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, even outside it, so dragging off the
    // label before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}
