// Selecting, moving, sizing and styling the items of the template from the toolbars.
#include "ItemToolbar.h"

#include "AppState.h"
#include "Controls.h"
#include "ItemCodes.h"
#include "LimitedSpinBox.h"
#include "MoveSizeControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace {

// The width of the edge zones in which the mouse sizes an item control.
constexpr int SizingMargin = 5;
constexpr int NudgeLimit = 999999;
// The print coordinate an item gets at the picture coordinate 0 or 1.
constexpr int EdgePrintPosition = 3;
// The room between an item and the mini toolbar beside it.
constexpr int MiniToolbarGap = 2;

// Colours, $00BBGGRR.
constexpr quint32 SelectedColor = 0x00FFFF;     // yellow
constexpr quint32 ShapeColor = 0x008000;        // green
constexpr quint32 HiddenTickedColor = 0x0000FF; // red
constexpr quint32 HiddenClearColor = 0xF0CAA6;  // sky blue

// The captions the toolbar shows for the two markers.
bool isMarkerCaption(const QString& caption) {
    return caption == QStringLiteral("选择收件人") || caption == QStringLiteral("选择发件人");
}

void paintItemControl(QWidget* control, quint32 color) {
    if (auto* shape = qobject_cast<ShapeControl*>(control)) {
        shape->brushColor = colorFromWindows(color);
        shape->update();
    } else {
        setControlBackground(control, colorFromWindows(color));
    }
}

} // namespace

ItemToolbar::ItemToolbar(const ItemToolbarWidgets& widgets, QObject* parent) : QObject(parent), ui(widgets) {}

void ItemToolbar::select(QWidget* control, TSaveMemo* record, bool entering) {
    const quint32 highlight = entering ? SelectedColor : DesignerItemBackColor;
    if (control == state.control())
        return;
    if (QWidget* previous = state.control())
        paintItemControl(previous,
                         qobject_cast<ShapeControl*>(previous) ? ShapeColor : DesignerItemBackColor);
    // A control without a record (or one that only lost the focus) gets no
    // record: the handlers then store nothing rather than write into the
    // previously selected item.
    state.select(control, record);
    if (record)
        fill(*record);
    paintItemControl(control, highlight);
    if (record && controlKind(control) != ControlKind::Shape)
        setControlText(control, record->Text);
    emit edited();
}

void ItemToolbar::paintHiddenBox() {
    setControlFontColor(ui.chkVisible,
                        colorFromWindows(ui.chkVisible->isChecked() ? HiddenTickedColor : HiddenClearColor));
}

void ItemToolbar::fill(const TSaveMemo& record) {
    const ItemSelection::Filling filling(state);
    ui.lblName->setText(record.Text);
    // A font the lists lack (one of another computer) is listed, so that the lists
    // show the item's own font and a change of style keeps it.
    if (!record.FontName.isEmpty() && ui.edtFont->findText(record.FontName) < 0) {
        ui.edtFont->addItem(record.FontName);
        ui.btnFont->addItem(record.FontName);
    }
    // So is a size the lists lack: the lists never show another item's size.
    const QString size = QString::number(record.FontSize);
    if (ui.edtFontSize->findText(size) < 0) {
        ui.edtFontSize->addItem(size);
        ui.btnFontSize->addItem(size);
    }
    // The boxes show the stored numbers as they are, also outside their limits:
    // showing an item never changes its record.
    ui.edtPX->showStored(record.x1);
    ui.edtPY->showStored(record.y1);
    SelectComboItem(ui.edtFont, record.FontName);
    SelectComboItem(ui.edtFontSize, QString::number(record.FontSize));
    ui.chkBold->setChecked(record.FontBold);
    ui.chkXie->setChecked(record.FontItalic);
    ui.chkXHX->setChecked(record.FontUnderLine);
    ui.edtItemLeft->showStored(record.x2);
    ui.edtItemTop->showStored(record.y2);
    ui.edtItemWidth->showStored(record.Width);
    ui.edtItemHeight->showStored(record.Height);
    ui.chkVisible->setChecked(record.Hidden);
    paintHiddenBox();
    ui.chkVisible->setEnabled(true);
    if (record.Note == CopyRightCode) {
        ui.chkVisible->setEnabled(false);
        ui.chkVisible->setChecked(false);
    }
    if (isMarkerCode(record.Note)) {
        ui.chkVisible->setChecked(false);
        ui.chkVisible->setEnabled(false);
        return;
    }
    ui.btnBold->setAutoRaise(ui.chkBold->isChecked());
    ui.btnXie->setAutoRaise(ui.chkXie->isChecked());
    ui.btnXHX->setAutoRaise(ui.chkXHX->isChecked());
    ui.btnFont->setCurrentText(ui.edtFont->currentText());
    ui.btnFontSize->setCurrentText(ui.edtFontSize->currentText());
    placeMiniToolbar(QRect(record.x2, record.y2, record.Width, record.Height));
}

void ItemToolbar::edit(const ItemFields& change) {
    if (state.setFields(change))
        emit edited();
}

QPoint ItemToolbar::pictureToCanvas(int x, int y) const {
    // The controls and the picture share the scrolled canvas: scrolling moves them together.
    return ui.imgMod->pos() + QPoint(x, y);
}

QRect ItemToolbar::visiblePicture() const {
    const QRect picture = ui.imgMod->geometry();
    const QWidget* canvas = ui.imgMod->parentWidget();
    const QWidget* view = canvas ? canvas->parentWidget() : nullptr;
    if (!view)
        return picture;
    return QRect(canvas->mapFrom(view, QPoint(0, 0)), view->size()) & picture;
}

void ItemToolbar::placeMiniToolbar(QRect item) {
    miniToolbarItem = item;
    const QRect box(pictureToCanvas(item.x(), item.y()), item.size());
    const QSize size = ui.pMinTool->size();
    const QRect view = visiblePicture();
    const auto fits = [&view, &size](int top) {
        return top >= view.top() && top + size.height() <= view.bottom() + 1;
    };
    const int above = box.top() - MiniToolbarGap - size.height();
    const int below = box.bottom() + 1 + MiniToolbarGap;
    int top = above;
    if (!fits(above)) {
        // No room on either side in view (a tall item, or one scrolled partly away):
        // the side with more of the view.
        top = fits(below) || view.bottom() - box.bottom() > box.top() - view.top() ? below : above;
    }
    const int left = std::max(view.left(), std::min(box.left(), view.right() + 1 - size.width()));
    ui.pMinTool->move(left, top);
    ui.pMinTool->raise();
    ui.pMinTool->show();
}

void ItemToolbar::keepMiniToolbarInView() {
    if (!ui.pMinTool->isHidden())
        placeMiniToolbar(miniToolbarItem);
}

void ItemToolbar::apply() {
    QWidget* const control = state.control();
    // Without a record the toolbar holds another item's values: they stay off this control.
    if (!control || !state.item())
        return;
    emit edited();
    const QRect geometry(pictureToCanvas(ui.edtItemLeft->value(), ui.edtItemTop->value()),
                         QSize(ui.edtItemWidth->value(), ui.edtItemHeight->value()));
    if (controlKind(control) != ControlKind::Shape) {
        bool isNumber = false;
        const QString sizeText = ui.edtFontSize->currentText();
        const int points = sizeText.toInt(&isNumber);
        if (!isNumber)
            throw std::invalid_argument(
                QStringLiteral("“%1”不是有效的整数值").arg(sizeText).toUtf8().toStdString());
        QFont font = control->font();
        if (points > 0)
            font.setPointSize(points);
        font.setFamily(ui.edtFont->currentText());
        font.setBold(ui.chkBold->isChecked());
        font.setItalic(ui.chkXie->isChecked());
        font.setUnderline(ui.chkXHX->isChecked());
        control->setFont(font);
    }
    control->setGeometry(geometry);
    control->setVisible(!ui.chkVisible->isChecked());
    // The mini toolbar moves along, never over the item.
    if (!isMarkerCode(control->objectName()))
        placeMiniToolbar(geometry.translated(-ui.imgMod->pos()));
    // The record was edited in place by the handlers: nothing more to store.
}

void ItemToolbar::controlMoved(QWidget* control, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                               int X, int Y) {
    if (!control || control != state.control())
        return;
    MoveSizeControl(control, buttons, modifiers, X, Y, SizingMargin);
    // The geometry is taken once: the boxes' own handlers may move the control meanwhile.
    const QRect geometry(control->pos() - ui.imgMod->pos(), control->size());
    ui.edtItemLeft->setValue(geometry.x());
    ui.edtItemTop->setValue(geometry.y());
    ui.edtItemWidth->setValue(geometry.width());
    ui.edtItemHeight->setValue(geometry.height());
    widthChanged();
    heightChanged();
    leftChanged();
    topChanged();
    if (!isMarkerCaption(ui.lblName->text()) && !isMarkerCode(control->objectName()))
        placeMiniToolbar(QRect(ui.edtItemLeft->value(), ui.edtItemTop->value(), ui.edtItemWidth->value(),
                               ui.edtItemHeight->value()));
}

void ItemToolbar::pictureClicked(int X, int Y) {
    ui.edtItemLeft->setValue(X);
    ui.edtItemTop->setValue(Y);
    apply();
}

void ItemToolbar::place(int X, int Y, std::optional<QPoint> print, std::optional<QSize> size) {
    if (!state.control() || !state.item())
        return;
    ItemFields change;
    change.Hidden = false;
    if (size) {
        change.Width = size->width();
        change.Height = size->height();
    }
    if (print) {
        change.x2 = X;
        change.y2 = Y;
        change.x1 = print->x();
        change.y1 = print->y();
    }
    state.setFields(change);
    fill(*state.item());
    // Laid out at once, as a box of the toolbar would.
    state.setEntered(false);
    if (print)
        apply();
    else
        pictureClicked(X, Y);
}

void ItemToolbar::refresh() {
    if (state.item())
        fill(*state.item());
}

bool ItemToolbar::pictureKey(int key, bool shift) {
    if (!state.control() || !state.item())
        return false;
    const int step = shift ? NudgeStep : 1;
    switch (key) {
    case Qt::Key_Left:
        nudge(ui.edtItemLeft, -step);
        return true;
    case Qt::Key_Right:
        nudge(ui.edtItemLeft, step);
        return true;
    case Qt::Key_Up:
        nudge(ui.edtItemTop, -step);
        return true;
    case Qt::Key_Down:
        nudge(ui.edtItemTop, step);
        return true;
    case Qt::Key_Delete:
        // As "隐藏" does, where the item can be hidden.
        if (ui.chkVisible->isEnabled())
            ui.chkVisible->setChecked(true);
        return true;
    default:
        return false;
    }
}

void ItemToolbar::sizeChanged(QSpinBox* box, std::optional<int> ItemFields::*field) {
    if (box->cleanText().isEmpty() || !state.item() || state.filling())
        return;
    ItemFields change;
    change.*field = box->value();
    edit(change);
    if (!state.entered())
        apply();
}

void ItemToolbar::widthChanged() {
    sizeChanged(ui.edtItemWidth, &ItemFields::Width);
}

void ItemToolbar::heightChanged() {
    sizeChanged(ui.edtItemHeight, &ItemFields::Height);
}

void ItemToolbar::positionChange(QSpinBox* box, ItemAxis axis, QSpinBox* printBox) {
    if (box->cleanText().isEmpty() || !state.item() || state.filling())
        return;
    const int limit = axis == ItemAxis::Horizontal ? state.picture().width() : state.picture().height();
    const int value = box->value();
    // Each clamp sets the box, whose change runs this handler for the clamped value.
    if (value > std::max(limit, 1)) {
        box->setValue(std::max(limit, 1));
        return;
    }
    if (value == 0) {
        box->setValue(1);
        printBox->setValue(EdgePrintPosition);
        return;
    }
    if (state.setPicturePosition(axis, value))
        emit edited();
    const TSaveMemo& item = *state.item();
    printBox->setValue(axis == ItemAxis::Horizontal ? item.x1 : item.y1);
    if (value == 1)
        printBox->setValue(EdgePrintPosition);
    if (!state.entered())
        apply();
}

void ItemToolbar::leftChanged() {
    positionChange(ui.edtItemLeft, ItemAxis::Horizontal, ui.edtPX);
}

void ItemToolbar::topChanged() {
    positionChange(ui.edtItemTop, ItemAxis::Vertical, ui.edtPY);
}

void ItemToolbar::printChanged(QSpinBox* box, std::optional<int> ItemFields::*field) {
    if (box->cleanText().isEmpty())
        return;
    ItemFields change;
    change.*field = box->value();
    // Showing an item puts its own value in the box: no edit.
    if (state.setFields(change) && !state.filling())
        emit edited();
}

void ItemToolbar::printXChanged() {
    printChanged(ui.edtPX, &ItemFields::x1);
}

void ItemToolbar::printYChanged() {
    printChanged(ui.edtPY, &ItemFields::y1);
}

void ItemToolbar::nudge(QSpinBox* box, int delta) {
    state.setEntered(false);
    const int value = box->value();
    if (delta < 0 ? value >= -delta : value < NudgeLimit)
        box->setValue(value + delta);
}

void ItemToolbar::nudgeLeft() {
    nudge(ui.edtItemLeft, -NudgeStep);
}

void ItemToolbar::nudgeRight() {
    nudge(ui.edtItemLeft, NudgeStep);
}

void ItemToolbar::nudgeUp() {
    nudge(ui.edtItemTop, -NudgeStep);
}

void ItemToolbar::nudgeDown() {
    nudge(ui.edtItemTop, NudgeStep);
}

void ItemToolbar::fontChanged() {
    const QString name = ui.edtFont->currentText();
    if (!state.item() || name.isEmpty() || state.filling() || state.entered())
        return;
    ItemFields change;
    change.FontName = name;
    state.setFields(change);
    apply();
}

void ItemToolbar::fontSizeChanged() {
    const QString text = ui.edtFontSize->currentText();
    if (!state.item() || text.isEmpty() || state.filling() || state.entered())
        return;
    bool isNumber = false;
    const int points = text.toInt(&isNumber);
    ItemFields change;
    change.FontSize = isNumber ? points : 9;
    state.setFields(change);
    apply();
}

void ItemToolbar::styleClicked(QCheckBox* box, std::optional<bool> ItemFields::*field) {
    if (!state.item() || state.filling())
        return;
    ItemFields change;
    change.*field = box->isChecked();
    state.setFields(change);
    apply();
}

void ItemToolbar::boldClicked() {
    styleClicked(ui.chkBold, &ItemFields::FontBold);
}

void ItemToolbar::italicClicked() {
    styleClicked(ui.chkXie, &ItemFields::FontItalic);
}

void ItemToolbar::underlineClicked() {
    styleClicked(ui.chkXHX, &ItemFields::FontUnderLine);
}

void ItemToolbar::hiddenClicked() {
    if (!state.item() || state.filling())
        return;
    ItemFields change;
    if (state.item()->Note == CopyRightCode) {
        ui.chkVisible->setEnabled(false);
        ui.chkVisible->setChecked(false);
        change.Hidden = false;
    } else {
        change.Hidden = ui.chkVisible->isChecked();
    }
    state.setFields(change);
    paintHiddenBox();
    apply();
}

void ItemToolbar::toggleStyle(QToolButton* button, QCheckBox* box) {
    box->setChecked(!box->isChecked());
    button->setAutoRaise(box->isChecked());
}

void ItemToolbar::miniBoldClicked() {
    toggleStyle(ui.btnBold, ui.chkBold);
}

void ItemToolbar::miniItalicClicked() {
    toggleStyle(ui.btnXie, ui.chkXie);
}

void ItemToolbar::miniUnderlineClicked() {
    toggleStyle(ui.btnXHX, ui.chkXHX);
}

void ItemToolbar::miniFontChanged() {
    ui.edtFont->setCurrentText(ui.btnFont->currentText());
}

void ItemToolbar::miniFontSizeChanged() {
    ui.edtFontSize->setCurrentText(ui.btnFontSize->currentText());
}

void ItemToolbar::showSelectedAgain() {
    // Clearing "隐藏" runs its click handler.
    if (state.control())
        ui.chkVisible->setChecked(false);
}
