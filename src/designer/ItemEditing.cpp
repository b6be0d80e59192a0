// Selecting, moving, sizing and styling the items of the template.
#include "AppState.h"
#include "Controls.h"
#include "ItemCodes.h"
#include "ItemScrollBox.h"
#include "LimitedSpinBox.h"
#include "MoveSizeControl.h"
#include "TfrmModDesign.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>
#include <stdexcept>

namespace {

// The width of the edge zones in which the mouse sizes an item control.
constexpr int SizingMargin = 5;
// The step of the nudge labels, in picture pixels.
constexpr int NudgeStep = 5;
constexpr int NudgeLimit = 999999;
// The print coordinate an item gets at the picture coordinate 0 or 1.
constexpr int EdgePrintPosition = 3;

// Colours, $00BBGGRR.
constexpr quint32 SelectedColor = 0x00FFFF;     // yellow
constexpr quint32 ShapeColor = 0x008000;        // green
constexpr quint32 HiddenTickedColor = 0x0000FF; // red
constexpr quint32 HiddenClearColor = 0xF0CAA6;  // sky blue

// The captions the toolbar shows for the two markers.
bool isMarkerCaption(const QString& caption) {
    return caption == QStringLiteral("选择收件人") || caption == QStringLiteral("选择发件人");
}

// Rounds to the nearest integer, halves to the even neighbour (the default rounding mode).
long double roundEven(long double value) {
    return std::nearbyint(value);
}

// The print coordinate for a picture coordinate, with the scale of the other axis:
// R(R(otherPrint × value × 1000 ÷ otherPicture) ÷ 1000).
int scaledPrint(int otherPrint, int value, int otherPicture) {
    const long double inner =
        roundEven(static_cast<long double>(otherPrint) * value * 1000.0L / otherPicture);
    return int(roundEven(inner / 1000.0L));
}

void paintItemControl(QWidget* control, quint32 color) {
    if (auto* shape = qobject_cast<ShapeControl*>(control)) {
        shape->brushColor = colorFromWindows(color);
        shape->update();
    } else {
        setControlBackground(control, colorFromWindows(color));
    }
}

// Raises a flag for a scope.
class FlagScope {
public:
    explicit FlagScope(bool& raised) : flag(raised) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
};

} // namespace

void TfrmModDesign::connectItemEditing() {
    const auto geometryBox = [this](QSpinBox* box, void (TfrmModDesign::*change)()) {
        connect(box, &QSpinBox::valueChanged, this, change);
        // The focus of the box's text part reports an edit-enter.
        box->installEventFilter(this);
        if (auto* text = box->findChild<QLineEdit*>())
            text->installEventFilter(this);
    };
    geometryBox(edtItemWidth, &TfrmModDesign::edtItemWidthChange);
    geometryBox(edtItemHeight, &TfrmModDesign::edtItemHeightChange);
    geometryBox(edtItemLeft, &TfrmModDesign::edtItemLeftChange);
    geometryBox(edtItemTop, &TfrmModDesign::edtItemTopChange);
    connect(edtPX, &QSpinBox::valueChanged, this, &TfrmModDesign::edtPXChange);
    connect(edtPY, &QSpinBox::valueChanged, this, &TfrmModDesign::edtPYChange);

    connect(lblItemLeft, &ClickableLabel::clicked, this, &TfrmModDesign::lblItemLeftClick);
    connect(lblItemRight, &ClickableLabel::clicked, this, &TfrmModDesign::lblItemRightClick);
    connect(lblItemUp, &ClickableLabel::clicked, this, &TfrmModDesign::lblItemUpClick);
    connect(lblItemDown, &ClickableLabel::clicked, this, &TfrmModDesign::lblItemDownClick);

    connect(edtFont, &QComboBox::currentTextChanged, this, &TfrmModDesign::edtFontChange);
    connect(edtFontSize, &QComboBox::currentTextChanged, this, &TfrmModDesign::edtFontSizeChange);
    connect(chkBold, &QCheckBox::toggled, this, &TfrmModDesign::chkBoldClick);
    connect(chkXie, &QCheckBox::toggled, this, &TfrmModDesign::chkXieClick);
    connect(chkXHX, &QCheckBox::toggled, this, &TfrmModDesign::chkXHXClick);
    connect(chkVisible, &QCheckBox::toggled, this, &TfrmModDesign::chkVisibleClick);
    connect(btnBold, &QToolButton::clicked, this, &TfrmModDesign::btnBoldClick);
    connect(btnXie, &QToolButton::clicked, this, &TfrmModDesign::btnXieClick);
    connect(btnXHX, &QToolButton::clicked, this, &TfrmModDesign::btnXHXClick);
    connect(btnFont, &QComboBox::currentTextChanged, this, &TfrmModDesign::btnFontChange);
    connect(btnFontSize, &QComboBox::currentTextChanged, this, &TfrmModDesign::btnFontSizeChange);

    // The template's own properties, as the user edits them.
    connect(edtModName, &QLineEdit::textEdited, this, &TfrmModDesign::markUnsaved);
    for (QSpinBox* box : {edtWidth, edtHeight, edtLeft, edtTop})
        connect(box, &QSpinBox::valueChanged, this, &TfrmModDesign::markUnsaved);
    connect(edtPrinter, &QComboBox::activated, this, &TfrmModDesign::markUnsaved);

    // The picture reports the mouse position as it moves, and takes clicks.
    imgMod->setMouseTracking(true);
    imgMod->installEventFilter(this);

    // The window sees F1 whichever of its controls has the focus.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setObjectName(QStringLiteral("F1"));
    connect(help, &QShortcut::activated, this, [this] { FormKeyDown(Qt::Key_F1); });
}

void TfrmModDesign::watchItemControl(QWidget* control) {
    // Moves without a button change the cursor over the edges and corners.
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

bool TfrmModDesign::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == imgMod) {
        // With the picture in focus (after a click on it) the keys move and hide the selected item.
        if (type == QEvent::KeyPress && SelectedControl && CurrentItem) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int step = key->modifiers() & Qt::ShiftModifier ? NudgeStep : 1;
            switch (key->key()) {
            case Qt::Key_Left:
                nudge(edtItemLeft, -step);
                return true;
            case Qt::Key_Right:
                nudge(edtItemLeft, step);
                return true;
            case Qt::Key_Up:
                nudge(edtItemTop, -step);
                return true;
            case Qt::Key_Down:
                nudge(edtItemTop, step);
                return true;
            case Qt::Key_Delete:
                // As "隐藏" does, where the item can be hidden.
                if (chkVisible->isEnabled())
                    chkVisible->setChecked(true);
                return true;
            default:
                break;
            }
        }
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (type == QEvent::MouseMove)
                imgModMouseMove(at.x(), at.y());
            else
                imgModMouseDown(at.x(), at.y());
        }
        return QDialog::eventFilter(watched, event);
    }
    if (type == QEvent::FocusIn) {
        const auto isBox = [watched](QSpinBox* box) {
            return watched == box || watched == box->findChild<QLineEdit*>();
        };
        if (isBox(edtItemWidth))
            edtItemWidthEditEnter();
        else if (isBox(edtItemHeight))
            edtItemHeightEditEnter();
        else if (isBox(edtItemLeft))
            edtItemLeftEditEnter();
        else if (isBox(edtItemTop))
            edtItemTopEditEnter();
    }
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control->parentWidget() != MScrollBox->canvas() || control == pMinTool)
        return QDialog::eventFilter(watched, event);
    switch (type) {
    case QEvent::FocusIn:
        ItemEnter(control);
        break;
    case QEvent::FocusOut:
        ItemExit(control);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool gripped = type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton;
        GripControl = gripped ? control : nullptr;
        GripPoint = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag starts where the button went down, not where the first movement
        // was reported, so the control follows the mouse's whole way.
        const bool held = control == GripControl && (mouse->buttons() & Qt::LeftButton);
        const QPoint at = held ? GripPoint : mouse->position().toPoint();
        if (held)
            GripControl = nullptr;
        const bool selected = control == SelectedControl;
        CtrlMouseMove(control, mouse->buttons(), mouse->modifiers(), at.x(), at.y());
        // The selected control's movements belong to the move and size, not to
        // a text selection in the control.
        if (selected)
            return true;
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

QPoint TfrmModDesign::pictureToCanvas(int x, int y) const {
    // The controls and the picture share the scrolled canvas: scrolling moves them together.
    return imgMod->pos() + QPoint(x, y);
}

void TfrmModDesign::placeMiniToolbar(int x, int y) {
    pMinTool->move(pictureToCanvas(x, y));
    pMinTool->raise();
    pMinTool->show();
}

void TfrmModDesign::ItemEnter(QWidget* Sender) {
    SelectItemControl(Sender, true);
    ItemEntered = true;
}

void TfrmModDesign::ItemExit(QWidget* Sender) {
    SelectItemControl(Sender, false);
    ItemEntered = false;
}

void TfrmModDesign::SelectItemControl(QWidget* Control, bool Entering) {
    if (!DesignSurface || !Control)
        return;
    const quint32 highlight = Entering ? SelectedColor : DesignerItemBackColor;
    const int index = Entering ? DesignSurface->IndexOfItem(Control->objectName()) : -1;
    if (Control == SelectedControl)
        return;
    if (SelectedControl)
        paintItemControl(SelectedControl,
                         qobject_cast<ShapeControl*>(SelectedControl) ? ShapeColor : DesignerItemBackColor);
    const TSaveMemoList& records = DesignSurface->ItemRecords;
    TSaveMemo* record =
        index >= 0 && std::size_t(index) < records.size() ? records[std::size_t(index)].get() : nullptr;
    // A control without a record (or one that only lost the focus) gets no
    // record: the handlers then store nothing rather than write into the
    // previously selected item.
    CurrentItem = record;
    if (record)
        fillToolbars(*record);
    SelectedControl = Control;
    paintItemControl(Control, highlight);
    if (record && controlKind(Control) != ControlKind::Shape)
        setControlText(Control, record->Text);
    SaveUpToDate = false;
}

void TfrmModDesign::fillToolbars(const TSaveMemo& record) {
    const FlagScope filling(FillingToolbar);
    lblName->setText(record.Text);
    // A font the lists lack (one of another computer) is listed, so that the lists
    // show the item's own font and a change of style keeps it.
    if (!record.FontName.isEmpty() && edtFont->findText(record.FontName) < 0) {
        edtFont->addItem(record.FontName);
        btnFont->addItem(record.FontName);
    }
    // So is a size the lists lack: the lists never show another item's size.
    const QString size = QString::number(record.FontSize);
    if (edtFontSize->findText(size) < 0) {
        edtFontSize->addItem(size);
        btnFontSize->addItem(size);
    }
    // The boxes show the stored numbers as they are, also outside their limits:
    // showing an item never changes its record.
    edtPX->showStored(record.x1);
    edtPY->showStored(record.y1);
    SelectComboItem(edtFont, record.FontName);
    SelectComboItem(edtFontSize, QString::number(record.FontSize));
    chkBold->setChecked(record.FontBold);
    chkXie->setChecked(record.FontItalic);
    chkXHX->setChecked(record.FontUnderLine);
    edtItemLeft->showStored(record.x2);
    edtItemTop->showStored(record.y2);
    edtItemWidth->showStored(record.Width);
    edtItemHeight->showStored(record.Height);
    chkVisible->setChecked(record.Hidden);
    setControlFontColor(chkVisible,
                        colorFromWindows(chkVisible->isChecked() ? HiddenTickedColor : HiddenClearColor));
    chkVisible->setEnabled(true);
    if (record.Note == CopyRightCode) {
        chkVisible->setEnabled(false);
        chkVisible->setChecked(false);
    }
    if (isMarkerCode(record.Note)) {
        chkVisible->setChecked(false);
        chkVisible->setEnabled(false);
        return;
    }
    btnBold->setAutoRaise(chkBold->isChecked());
    btnXie->setAutoRaise(chkXie->isChecked());
    btnXHX->setAutoRaise(chkXHX->isChecked());
    btnFont->setCurrentText(edtFont->currentText());
    btnFontSize->setCurrentText(edtFontSize->currentText());
    placeMiniToolbar(record.x2, record.y2 + record.Height);
}

void TfrmModDesign::ApplyItemToolbar() {
    // Without a record the toolbar holds another item's values: they stay off this control.
    if (!SelectedControl || !CurrentItem)
        return;
    markUnsaved();
    const QRect geometry(pictureToCanvas(edtItemLeft->value(), edtItemTop->value()),
                         QSize(edtItemWidth->value(), edtItemHeight->value()));
    if (controlKind(SelectedControl) != ControlKind::Shape) {
        bool isNumber = false;
        const QString sizeText = edtFontSize->currentText();
        const int points = sizeText.toInt(&isNumber);
        if (!isNumber)
            throw std::invalid_argument(
                QStringLiteral("“%1”不是有效的整数值").arg(sizeText).toUtf8().toStdString());
        QFont font = SelectedControl->font();
        if (points > 0)
            font.setPointSize(points);
        font.setFamily(edtFont->currentText());
        font.setBold(chkBold->isChecked());
        font.setItalic(chkXie->isChecked());
        font.setUnderline(chkXHX->isChecked());
        SelectedControl->setFont(font);
    }
    SelectedControl->setGeometry(geometry);
    SelectedControl->setVisible(!chkVisible->isChecked());
    // The record was edited in place by the handlers: nothing more to store.
}

void TfrmModDesign::CtrlMouseMove(QWidget* Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers,
                                  int X, int Y) {
    if (!Sender || Sender != SelectedControl)
        return;
    MoveSizeControl(Sender, Buttons, Modifiers, X, Y, SizingMargin);
    // The geometry is taken once: the boxes' own handlers may move the control meanwhile.
    const QRect geometry(Sender->pos() - imgMod->pos(), Sender->size());
    edtItemLeft->setValue(geometry.x());
    edtItemTop->setValue(geometry.y());
    edtItemWidth->setValue(geometry.width());
    edtItemHeight->setValue(geometry.height());
    edtItemWidthChange();
    edtItemHeightChange();
    edtItemLeftChange();
    edtItemTopChange();
    if (!isMarkerCaption(lblName->text()) && !isMarkerCode(Sender->objectName()))
        placeMiniToolbar(edtItemLeft->value(), edtItemTop->value() + edtItemHeight->value());
}

void TfrmModDesign::imgModMouseMove(int X, int Y) {
    imgMod->setToolTip(QStringLiteral("坐标X:%1 坐标Y:%2").arg(X).arg(Y));
}

void TfrmModDesign::imgModMouseDown(int X, int Y) {
    edtItemLeft->setValue(X);
    edtItemTop->setValue(Y);
    ApplyItemToolbar();
}

void TfrmModDesign::edtItemWidthChange() {
    if (edtItemWidth->cleanText().isEmpty() || !CurrentItem || FillingToolbar)
        return;
    CurrentItem->Width = edtItemWidth->value();
    markUnsaved();
    if (!ItemEntered)
        ApplyItemToolbar();
}

void TfrmModDesign::edtItemHeightChange() {
    if (edtItemHeight->cleanText().isEmpty() || !CurrentItem || FillingToolbar)
        return;
    CurrentItem->Height = edtItemHeight->value();
    markUnsaved();
    if (!ItemEntered)
        ApplyItemToolbar();
}

void TfrmModDesign::positionChange(QSpinBox* box, int limit, int TSaveMemo::*picture, int TSaveMemo::*print,
                                   int TSaveMemo::*otherPicture, int TSaveMemo::*otherPrint,
                                   QSpinBox* printBox) {
    if (box->cleanText().isEmpty() || !CurrentItem || FillingToolbar)
        return;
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
    TSaveMemo& item = *CurrentItem;
    item.*picture = value;
    markUnsaved();
    // The item's own scale, print units per picture pixel, from the other axis. A
    // record with 0 there has no scale: its print coordinate stays as it is.
    if (item.*otherPicture != 0)
        item.*print = scaledPrint(item.*otherPrint, value, item.*otherPicture);
    printBox->setValue(item.*print);
    if (value == 1)
        printBox->setValue(EdgePrintPosition);
    if (!ItemEntered)
        ApplyItemToolbar();
}

void TfrmModDesign::edtItemLeftChange() {
    positionChange(edtItemLeft, PictureWidth, &TSaveMemo::x2, &TSaveMemo::x1, &TSaveMemo::y2, &TSaveMemo::y1,
                   edtPX);
}

void TfrmModDesign::edtItemTopChange() {
    positionChange(edtItemTop, PictureHeight, &TSaveMemo::y2, &TSaveMemo::y1, &TSaveMemo::x2, &TSaveMemo::x1,
                   edtPY);
}

void TfrmModDesign::edtPXChange() {
    if (edtPX->cleanText().isEmpty() || !CurrentItem)
        return;
    CurrentItem->x1 = edtPX->value();
    if (!FillingToolbar)
        markUnsaved();
}

void TfrmModDesign::edtPYChange() {
    if (edtPY->cleanText().isEmpty() || !CurrentItem)
        return;
    CurrentItem->y1 = edtPY->value();
    if (!FillingToolbar)
        markUnsaved();
}

// Typed values move the control at once.
void TfrmModDesign::edtItemWidthEditEnter() {
    ItemEntered = false;
}

void TfrmModDesign::edtItemHeightEditEnter() {
    ItemEntered = false;
}

void TfrmModDesign::edtItemLeftEditEnter() {
    ItemEntered = false;
}

void TfrmModDesign::edtItemTopEditEnter() {
    ItemEntered = false;
}

void TfrmModDesign::nudge(QSpinBox* box, int delta) {
    ItemEntered = false;
    const int value = box->value();
    if (delta < 0 ? value >= -delta : value < NudgeLimit)
        box->setValue(value + delta);
}

void TfrmModDesign::lblItemLeftClick() {
    nudge(edtItemLeft, -NudgeStep);
}

void TfrmModDesign::lblItemRightClick() {
    nudge(edtItemLeft, NudgeStep);
}

void TfrmModDesign::lblItemUpClick() {
    nudge(edtItemTop, -NudgeStep);
}

void TfrmModDesign::lblItemDownClick() {
    nudge(edtItemTop, NudgeStep);
}

void TfrmModDesign::edtFontChange() {
    const QString name = edtFont->currentText();
    if (!CurrentItem || name.isEmpty() || FillingToolbar || ItemEntered)
        return;
    CurrentItem->FontName = name;
    ApplyItemToolbar();
}

void TfrmModDesign::edtFontSizeChange() {
    const QString text = edtFontSize->currentText();
    if (!CurrentItem || text.isEmpty() || FillingToolbar || ItemEntered)
        return;
    bool isNumber = false;
    const int points = text.toInt(&isNumber);
    CurrentItem->FontSize = isNumber ? points : 9;
    ApplyItemToolbar();
}

void TfrmModDesign::chkBoldClick() {
    if (!CurrentItem || FillingToolbar)
        return;
    CurrentItem->FontBold = chkBold->isChecked();
    ApplyItemToolbar();
}

void TfrmModDesign::chkXieClick() {
    if (!CurrentItem || FillingToolbar)
        return;
    CurrentItem->FontItalic = chkXie->isChecked();
    ApplyItemToolbar();
}

void TfrmModDesign::chkXHXClick() {
    if (!CurrentItem || FillingToolbar)
        return;
    CurrentItem->FontUnderLine = chkXHX->isChecked();
    ApplyItemToolbar();
}

void TfrmModDesign::chkVisibleClick() {
    if (!CurrentItem || FillingToolbar)
        return;
    if (CurrentItem->Note == CopyRightCode) {
        chkVisible->setEnabled(false);
        chkVisible->setChecked(false);
        CurrentItem->Hidden = false;
    } else {
        CurrentItem->Hidden = chkVisible->isChecked();
    }
    setControlFontColor(chkVisible,
                        colorFromWindows(chkVisible->isChecked() ? HiddenTickedColor : HiddenClearColor));
    ApplyItemToolbar();
}

void TfrmModDesign::toggleStyle(QToolButton* button, QCheckBox* box) {
    box->setChecked(!box->isChecked());
    button->setAutoRaise(box->isChecked());
}

void TfrmModDesign::btnBoldClick() {
    toggleStyle(btnBold, chkBold);
}

void TfrmModDesign::btnXieClick() {
    toggleStyle(btnXie, chkXie);
}

void TfrmModDesign::btnXHXClick() {
    toggleStyle(btnXHX, chkXHX);
}

void TfrmModDesign::btnFontChange() {
    edtFont->setCurrentText(btnFont->currentText());
}

void TfrmModDesign::btnFontSizeChange() {
    edtFontSize->setCurrentText(btnFontSize->currentText());
}

void TfrmModDesign::FormKeyDown(int Key) {
    // F1 shows the selected item again: clearing "隐藏" runs its click handler.
    if (Key == Qt::Key_F1 && SelectedControl)
        chkVisible->setChecked(false);
}
