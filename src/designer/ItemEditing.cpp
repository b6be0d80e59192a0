// The window's side of the item editing: the wiring of the toolbars, the item controls' and
// the picture's events, and the handlers, which the item toolbar carries out.
#include "Controls.h"
#include "ItemScrollBox.h"
#include "ItemToolbar.h"
#include "LimitedSpinBox.h"
#include "PrintGhosts.h"
#include "TfrmModDesign.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

void TfrmModDesign::connectItemEditing() {
    ItemTools.imgMod = imgMod;
    Toolbar = new ItemToolbar(ItemTools, this);
    connect(Toolbar, &ItemToolbar::edited, this, &TfrmModDesign::scheduleHistoryStep);
    connect(Toolbar, &ItemToolbar::edited, printGhosts, qOverload<>(&QWidget::update));
    const auto geometryBox = [this](QSpinBox* box, void (TfrmModDesign::*change)()) {
        connect(box, &QSpinBox::valueChanged, this, change);
        // The focus of the box's text part reports an edit-enter.
        box->installEventFilter(this);
        if (auto* text = box->findChild<QLineEdit*>())
            text->installEventFilter(this);
    };
    geometryBox(ItemTools.edtItemWidth, &TfrmModDesign::edtItemWidthChange);
    geometryBox(ItemTools.edtItemHeight, &TfrmModDesign::edtItemHeightChange);
    geometryBox(ItemTools.edtItemLeft, &TfrmModDesign::edtItemLeftChange);
    geometryBox(ItemTools.edtItemTop, &TfrmModDesign::edtItemTopChange);
    connect(ItemTools.edtPX, &QSpinBox::valueChanged, this, &TfrmModDesign::edtPXChange);
    connect(ItemTools.edtPY, &QSpinBox::valueChanged, this, &TfrmModDesign::edtPYChange);

    connect(lblItemLeft, &ClickableLabel::clicked, this, &TfrmModDesign::lblItemLeftClick);
    connect(lblItemRight, &ClickableLabel::clicked, this, &TfrmModDesign::lblItemRightClick);
    connect(lblItemUp, &ClickableLabel::clicked, this, &TfrmModDesign::lblItemUpClick);
    connect(lblItemDown, &ClickableLabel::clicked, this, &TfrmModDesign::lblItemDownClick);

    connect(ItemTools.edtFont, &QComboBox::currentTextChanged, this, &TfrmModDesign::edtFontChange);
    connect(ItemTools.edtFontSize, &QComboBox::currentTextChanged, this, &TfrmModDesign::edtFontSizeChange);
    connect(ItemTools.chkBold, &QCheckBox::toggled, this, &TfrmModDesign::chkBoldClick);
    connect(ItemTools.chkXie, &QCheckBox::toggled, this, &TfrmModDesign::chkXieClick);
    connect(ItemTools.chkXHX, &QCheckBox::toggled, this, &TfrmModDesign::chkXHXClick);
    connect(ItemTools.chkVisible, &QCheckBox::toggled, this, &TfrmModDesign::chkVisibleClick);
    connect(ItemTools.btnBold, &QToolButton::clicked, this, &TfrmModDesign::btnBoldClick);
    connect(ItemTools.btnXie, &QToolButton::clicked, this, &TfrmModDesign::btnXieClick);
    connect(ItemTools.btnXHX, &QToolButton::clicked, this, &TfrmModDesign::btnXHXClick);
    connect(ItemTools.btnFont, &QComboBox::currentTextChanged, this, &TfrmModDesign::btnFontChange);
    connect(ItemTools.btnFontSize, &QComboBox::currentTextChanged, this, &TfrmModDesign::btnFontSizeChange);

    // The template's own properties, as the user edits them.
    connect(edtModName, &QLineEdit::textEdited, this, &TfrmModDesign::scheduleHistoryStep);
    for (QSpinBox* box : {edtWidth, edtHeight, edtLeft, edtTop})
        connect(box, &QSpinBox::valueChanged, this, &TfrmModDesign::scheduleHistoryStep);
    connect(edtPrinter, &QComboBox::activated, this, &TfrmModDesign::scheduleHistoryStep);

    // The picture reports the mouse position as it moves, and takes clicks.
    imgMod->setMouseTracking(true);
    imgMod->installEventFilter(this);
    // The mini toolbar stays in view as the picture scrolls and as its view changes size.
    connect(MScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, Toolbar,
            &ItemToolbar::keepMiniToolbarInView);
    connect(MScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, Toolbar,
            &ItemToolbar::keepMiniToolbarInView);
    MScrollBox->viewport()->installEventFilter(this);

    // The undo and redo keys reach the designer's history from the boxes too (eventFilter).
    for (QWidget* box : findChildren<QAbstractSpinBox*>())
        box->installEventFilter(this);
    for (QWidget* box : findChildren<QLineEdit*>())
        box->installEventFilter(this);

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
    // A box with the focus would take Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z for its own text
    // undo, which knows nothing of the designer's steps (after Tab, an empty undo of the
    // next box). The keys go to the history instead, whatever box has the focus: what is
    // typed in a box is a step of its own, keys typed in one box joining into one, so
    // the history's undo takes typing back as the box's would, together with whatever
    // the mouse changed meanwhile, and puts the box's text back with the value. The step
    // still waiting is recorded first; with nothing to undo or redo the keys stay the box's.
    if (type == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        if (actUndo->shortcuts().contains(pressed) || actRedo->shortcuts().contains(pressed)) {
            recordHistoryStep();
            event->ignore();
            return true;
        }
    }
    if (watched == MScrollBox->viewport() && type == QEvent::Resize)
        Toolbar->keepMiniToolbarInView();
    if (watched == imgMod) {
        // With the picture in focus (after a click on it) the keys move and hide the selected item.
        if (type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (Toolbar->pictureKey(key->key(), key->modifiers() & Qt::ShiftModifier))
                return true;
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
        if (isBox(ItemTools.edtItemWidth))
            edtItemWidthEditEnter();
        else if (isBox(ItemTools.edtItemHeight))
            edtItemHeightEditEnter();
        else if (isBox(ItemTools.edtItemLeft))
            edtItemLeftEditEnter();
        else if (isBox(ItemTools.edtItemTop))
            edtItemTopEditEnter();
    }
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control->parentWidget() != MScrollBox->canvas() || control == ItemTools.pMinTool)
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
        Toolbar->selection().grip(gripped ? control : nullptr, mouse->position().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag starts where the button went down, not where the first movement
        // was reported, so the control follows the mouse's whole way.
        const QPoint at = Toolbar->selection().dragFrom(control, mouse->buttons() & Qt::LeftButton,
                                                        mouse->position().toPoint());
        const bool selected = control == Toolbar->selection().control();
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

void TfrmModDesign::ItemEnter(QWidget* Sender) {
    SelectItemControl(Sender, true);
    Toolbar->selection().setEntered(true);
}

void TfrmModDesign::ItemExit(QWidget* Sender) {
    SelectItemControl(Sender, false);
    Toolbar->selection().setEntered(false);
}

void TfrmModDesign::SelectItemControl(QWidget* Control, bool Entering) {
    if (!DesignSurface || !Control)
        return;
    const int index = Entering ? DesignSurface->IndexOfItem(Control->objectName()) : -1;
    const TSaveMemoList& records = DesignSurface->ItemRecords;
    Toolbar->select(Control,
                    index >= 0 && std::size_t(index) < records.size() ? records[std::size_t(index)].get()
                                                                      : nullptr,
                    Entering);
}

// The item editing handlers: the toolbar does the work.
void TfrmModDesign::ApplyItemToolbar() {
    Toolbar->apply();
}

void TfrmModDesign::CtrlMouseMove(QWidget* Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers,
                                  int X, int Y) {
    Toolbar->controlMoved(Sender, Buttons, Modifiers, X, Y);
}

void TfrmModDesign::imgModMouseMove(int X, int Y) {
    imgMod->setToolTip(QStringLiteral("坐标X:%1 坐标Y:%2").arg(X).arg(Y));
}

void TfrmModDesign::imgModMouseDown(int X, int Y) {
    if (!PlacingNote.isEmpty()) {
        placeFromLibrary(X, Y);
        return;
    }
    Toolbar->pictureClicked(X, Y);
}

void TfrmModDesign::edtItemWidthChange() {
    Toolbar->widthChanged();
}

void TfrmModDesign::edtItemHeightChange() {
    Toolbar->heightChanged();
}

void TfrmModDesign::edtItemLeftChange() {
    Toolbar->leftChanged();
}

void TfrmModDesign::edtItemTopChange() {
    Toolbar->topChanged();
}

void TfrmModDesign::edtPXChange() {
    Toolbar->printXChanged();
}

void TfrmModDesign::edtPYChange() {
    Toolbar->printYChanged();
}

void TfrmModDesign::edtItemWidthEditEnter() {
    Toolbar->boxEntered();
}

void TfrmModDesign::edtItemHeightEditEnter() {
    Toolbar->boxEntered();
}

void TfrmModDesign::edtItemLeftEditEnter() {
    Toolbar->boxEntered();
}

void TfrmModDesign::edtItemTopEditEnter() {
    Toolbar->boxEntered();
}

void TfrmModDesign::lblItemLeftClick() {
    Toolbar->nudgeLeft();
}

void TfrmModDesign::lblItemRightClick() {
    Toolbar->nudgeRight();
}

void TfrmModDesign::lblItemUpClick() {
    Toolbar->nudgeUp();
}

void TfrmModDesign::lblItemDownClick() {
    Toolbar->nudgeDown();
}

void TfrmModDesign::edtFontChange() {
    Toolbar->fontChanged();
}

void TfrmModDesign::edtFontSizeChange() {
    Toolbar->fontSizeChanged();
}

void TfrmModDesign::chkBoldClick() {
    Toolbar->boldClicked();
}

void TfrmModDesign::chkXieClick() {
    Toolbar->italicClicked();
}

void TfrmModDesign::chkXHXClick() {
    Toolbar->underlineClicked();
}

void TfrmModDesign::chkVisibleClick() {
    Toolbar->hiddenClicked();
}

void TfrmModDesign::btnBoldClick() {
    Toolbar->miniBoldClicked();
}

void TfrmModDesign::btnXieClick() {
    Toolbar->miniItalicClicked();
}

void TfrmModDesign::btnXHXClick() {
    Toolbar->miniUnderlineClicked();
}

void TfrmModDesign::btnFontChange() {
    Toolbar->miniFontChanged();
}

void TfrmModDesign::btnFontSizeChange() {
    Toolbar->miniFontSizeChanged();
}

void TfrmModDesign::FormKeyDown(int Key) {
    // F1 shows the selected item again.
    if (Key == Qt::Key_F1)
        Toolbar->showSelectedAgain();
}
