/*
 * Builds and runs the window in which a card template is designed: its picture with rulers and
 * print ghosts, the item boxes on it, and the fields for the template's properties. The
 * constructor makes the widgets and wires them; the first show starts a timer whose handler fills
 * the item tree and then loads the template. A load goes from the stored row to the picture, then
 * to one control per item, then to the surface's records and the undo history. An item's Note ties
 * these together: it is the control's object name and the key by which records and tree entries
 * find that control.
 */
#include "TfrmModDesign.h"

#include "AppState.h"
#include "BusyPanel.h"
#include "Controls.h"
#include "Dialogs.h"
#include "HeapPages.h"
#include "ItemCodes.h"
#include "ItemScrollBox.h"
#include "ItemToolbar.h"
#include "JpegImage.h"
#include "LimitedSpinBox.h"
#include "PictureStore.h"
#include "PrintGhosts.h"
#include "Printer.h"
#include "ProgramFiles.h"
#include "RegularFile.h"
#include "Ruler.h"
#include "TComponesInfoFile.h"
#include "TDM.h"
#include "TemplateLimits.h"
#include "TemplateStore.h"
#include "TemplateTables.h"
#include "TemplateVersion.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Also the width that the panel gets back when it is unrolled again.
constexpr int ItemPanelWidth = 190;

// The tree node's data: the entry of LibraryItems it stands for, and its image index.
constexpr int LibraryEntryRole = Qt::UserRole;
constexpr int ImageIndexRole = Qt::UserRole + 1;

// The built-in picture of 858 × 501 pixels, painted at build time.
const QString DefaultPicturePath = QStringLiteral(":/designer/designer_default.jpg");

// Returns the pointer with its own type, so a call can wrap a new expression and be assigned
// straight to a member.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// An integer box whose typed text is as long as its limits' numbers.
LimitedSpinBox* integerBox(QWidget* owner, const char* name, int low, int high) {
    auto* box = named(new LimitedSpinBox(low, high, owner), name);
    box->setSingleStep(1);
    return box;
}

// The fonts an item can take: first the Windows names that cards are designed
// with (the program's font aliases map them onto installed fonts), then the
// installed families.
QStringList designFontFamilies() {
    // The installed families are sorted before they are appended, while the fixed names keep the
    // order written here and stay in front.
    QStringList families = QFontDatabase::families();
    families.sort();
    QStringList names = {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("黑体"),
                         QStringLiteral("楷体"), QStringLiteral("仿宋"),   QStringLiteral("微软雅黑")};
    // An installed family that is already among the fixed names is skipped. With 黑体 installed, for
    // example, the list holds it once, at its fixed place.
    for (const QString& family : families)
        if (!names.contains(family))
            names.append(family);
    return names;
}

} // namespace

// Fills both the hidden size box and the one on the mini toolbar, so an index or a text taken from
// one of them fits the other.
const QStringList TfrmModDesign::FontSizes = {
    QStringLiteral("5"),   QStringLiteral("6"),   QStringLiteral("7"),   QStringLiteral("8"),
    QStringLiteral("9"),   QStringLiteral("10"),  QStringLiteral("11"),  QStringLiteral("12"),
    QStringLiteral("13"),  QStringLiteral("14"),  QStringLiteral("15"),  QStringLiteral("16"),
    QStringLiteral("17"),  QStringLiteral("18"),  QStringLiteral("19"),  QStringLiteral("20"),
    QStringLiteral("24"),  QStringLiteral("28"),  QStringLiteral("30"),  QStringLiteral("32"),
    QStringLiteral("36"),  QStringLiteral("40"),  QStringLiteral("46"),  QStringLiteral("48"),
    QStringLiteral("52"),  QStringLiteral("56"),  QStringLiteral("64"),  QStringLiteral("72"),
    QStringLiteral("80"),  QStringLiteral("86"),  QStringLiteral("92"),  QStringLiteral("98"),
    QStringLiteral("115"), QStringLiteral("120"), QStringLiteral("180"), QStringLiteral("240"),
    QStringLiteral("360"),
};

// The order matters: buildLayout makes the actions, boxes and scroll bars that the connections
// below refer to, and FormCreate comes last because it shows a picture, which uses the rulers, the
// ghosts and the size boxes.
TfrmModDesign::TfrmModDesign(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmModDesign"));
    setWindowTitle(Caption);
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    buildLayout();
    resize(997, 630);

    // The start-up step runs as soon as the window has been shown (FormShow starts it).
    TimInit = named(new QTimer(this), "TimInit");
    TimInit->setInterval(0);
    TimInit->setSingleShot(true);
    connect(TimInit, &QTimer::timeout, this, &TfrmModDesign::TimInitTimer);

    // The callback puts a recorded state back on the window. The history is a child of the dialog,
    // so the captured pointer outlives it.
    History = new DesignerHistory(
        [this](const std::vector<ItemState>& items, const TemplateProperties* properties) {
            showHistoryStep(items, properties);
        },
        this);
    HistoryTimer = new QTimer(this);
    // However often it is started within one event, a single-shot timer at zero fires once, after
    // that event has been handled. Changes made together can so end in one recordHistoryStep call.
    HistoryTimer->setInterval(0);
    HistoryTimer->setSingleShot(true);
    connect(HistoryTimer, &QTimer::timeout, this, &TfrmModDesign::recordHistoryStep);
    // The close question follows the history: undone back to the save, nothing is unsaved.
    connect(&History->stack(), &QUndoStack::cleanChanged, this, [this](bool clean) { SaveUpToDate = clean; });
    // These signals are sent on a change alone. The actions are therefore made disabled in
    // buildItemToolbar, which matches a history that is still empty.
    connect(&History->stack(), &QUndoStack::canUndoChanged, actUndo, &QAction::setEnabled);
    connect(&History->stack(), &QUndoStack::canRedoChanged, actRedo, &QAction::setEnabled);
    connect(actUndo, &QAction::triggered, this, &TfrmModDesign::undoStep);
    connect(actRedo, &QAction::triggered, this, &TfrmModDesign::redoStep);

    connect(itemList, &QTreeWidget::itemClicked, this, &TfrmModDesign::itemListClick);
    connect(btnPic, &QPushButton::clicked, this, &TfrmModDesign::edtPicButtonClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmModDesign::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmModDesign::btnCloseClick);
    // No button is pressed by Return: it ends the typing in a number box, and a dialog would
    // otherwise press its first button (the picture chooser) as its default.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // findChildren sees just the buttons that exist by now, so a button created after this
        // loop would need the same two calls.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The rulers slide with the picture.
    connect(MScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, frxRuler2, &Ruler::setScrollOffset);
    connect(MScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, frxRuler1, &Ruler::setScrollOffset);
    // ... and measure the card as its size is typed.
    connect(edtWidth, &QSpinBox::valueChanged, this, &TfrmModDesign::scaleRulers);
    connect(edtHeight, &QSpinBox::valueChanged, this, &TfrmModDesign::scaleRulers);
    // The ghosts depend on the card size and on the print offset, so four boxes are watched here,
    // against two for the rulers. The casts give the list a single element type.
    for (QSpinBox* box : {static_cast<QSpinBox*>(edtWidth), static_cast<QSpinBox*>(edtHeight),
                          static_cast<QSpinBox*>(edtLeft), static_cast<QSpinBox*>(edtTop)})
        connect(box, &QSpinBox::valueChanged, this, &TfrmModDesign::scaleGhosts);

    FormCreate();
}

// Qt deletes the child widgets in the base class's destructor, which runs after this body, so
// MScrollBox still exists while the surface is destroyed.
TfrmModDesign::~TfrmModDesign() {
    // The surface's records go before the controls it laid out.
    DesignSurface.reset();
}

// Creates the widgets from the outside in, each with its parent, so Qt's parent chain owns them.
// The centre is built before the properties panel; no signal between the two is connected yet, so
// the start values set there trigger nothing.
void TfrmModDesign::buildLayout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pMain = named(new QWidget(this), "pMain");
    auto* main = new QVBoxLayout(pMain);
    main->setContentsMargins(4, 4, 4, 4);
    main->setSpacing(4);
    auto* top = new QHBoxLayout;
    // The stretch of 1 gives the centre the width that the fixed item panel leaves, also after
    // that panel has been rolled up.
    top->addWidget(buildCentre(pMain), 1);

    pItems = named(new QGroupBox(QStringLiteral("模板项目列表"), pMain), "pItems");
    pItems->setFixedWidth(ItemPanelWidth);
    auto* items = new QVBoxLayout(pItems);
    items->setContentsMargins(2, 2, 2, 2);
    itemList = named(new QTreeWidget(pItems), "itemList");
    itemList->setHeaderHidden(true);
    itemList->setColumnCount(1);
    itemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    itemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    itemList->setSelectionMode(QAbstractItemView::SingleSelection);
    itemList->setAllColumnsShowFocus(true);
    itemList->setIndentation(19);
    items->addWidget(itemList);
    itemList->setAccessibleName(QStringLiteral("模板项目列表"));
    itemList->setToolTip(QStringLiteral("单击一个项目，在图片上选中它；模板还没有的项目先加到图片中间"));
    // The panel rolls up to its caption, leaving the room to the picture.
    pItems->setCheckable(true);
    // Set before the handler below is connected, so the first state does not run it. The panel
    // starts unrolled, as its fixed width above expects.
    pItems->setChecked(true);
    pItems->setToolTip(QStringLiteral("勾选框：展开或收起模板项目列表"));
    // The captured layout belongs to pMain, as the panel does, so it is there whenever this
    // handler runs.
    connect(pItems, &QGroupBox::toggled, this, [this, top](bool unrolled) {
        itemList->setVisible(unrolled);
        // With no alignment the panel fills the full height of the row; rolled up, it has to be
        // held at the top, or it would be centred in its cell.
        top->setAlignment(pItems, unrolled ? Qt::Alignment() : Qt::AlignTop);
        // The list has to be hidden before this, because the group box's minimum size hint counts
        // its visible contents. Rolled up, the hint then covers little more than the caption.
        pItems->setFixedWidth(unrolled ? ItemPanelWidth : pItems->minimumSizeHint().width());
        pItems->setMaximumHeight(unrolled ? QWIDGETSIZE_MAX : pItems->minimumSizeHint().height());
    });
    top->addWidget(pItems);
    main->addLayout(top, 1);
    main->addWidget(buildPropertiesPanel(pMain));
    root->addWidget(pMain, 1);

    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    psHint = named(new QLabel(StatusBar), "psHint");
    bsSkinGauge1 = named(new QProgressBar(StatusBar), "bsSkinGauge1");
    bsSkinGauge1->setMaximumWidth(240);
    bsSkinGauge1->hide();
    StatusBar->addWidget(psHint, 1);
    StatusBar->addPermanentWidget(bsSkinGauge1);
    root->addWidget(StatusBar);

    // In no layout, and made after pMain and the status bar, so it floats above them. resizeEvent
    // gives it its place.
    pHint = named(new QGroupBox(QStringLiteral("提示"), this), "pHint");
    pHint->setAutoFillBackground(true);
    pHint->resize(360, 90);
    auto* hint = new QVBoxLayout(pHint);
    lblHint = named(new QLabel(pHint), "lblHint");
    lblHint->setAlignment(Qt::AlignCenter);
    QFont bold = lblHint->font();
    bold.setBold(true);
    lblHint->setFont(bold);
    QPalette red = lblHint->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblHint->setPalette(red);
    hint->addWidget(lblHint);
    pHint->hide();
}

// Lays out a grid of three rows: the horizontal ruler over both columns, then the vertical ruler
// beside the picture, then the item toolbar. The middle row and the right column stretch, so extra
// room goes to the picture. MScrollBox must exist before the picture, the ghosts and the mini
// toolbar, which live on its canvas.
QWidget* TfrmModDesign::buildCentre(QWidget* owner) {
    auto* centre = named(new QWidget(owner), "pCentre");
    auto* grid = new QGridLayout(centre);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    frxRuler1 = named(new Ruler(Qt::Vertical, centre), "frxRuler1");
    frxRuler2 = named(new Ruler(Qt::Horizontal, centre), "frxRuler2");
    // The horizontal ruler also runs over the vertical one: its zero is at the picture's left edge.
    frxRuler1->setStart(0);
    // If the vertical ruler asked for 20 pixels, the start would be -20, and zero would fall 20
    // pixels in, where the second column begins.
    frxRuler2->setStart(-frxRuler1->sizeHint().width());
    MScrollBox = named(new ItemScrollBox(centre), "MScrollBox");
    MScrollBox->setFrameShape(QFrame::NoFrame);
    MScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    imgMod = named(new QLabel(MScrollBox->canvas()), "imgMod");
    imgMod->setAccessibleName(QStringLiteral("请柬图片"));
    imgMod->move(0, 0);
    // A click on the picture gives it the focus, for the arrow keys and Delete.
    imgMod->setFocusPolicy(Qt::ClickFocus);
    imgMod->setToolTip(QStringLiteral("单击图片，把所选项目移到单击的位置"));
    // Over the picture; raised over each item box as it is made.
    printGhosts = new PrintGhosts(MScrollBox->canvas());
    printGhosts->move(imgMod->pos());
    // The list is built anew from the surface's records at each call, so an edit to a record shows
    // in the next list without being copied anywhere else.
    printGhosts->setSource([this] { return currentGhosts(); });
    buildMiniToolbar();
    grid->addWidget(frxRuler2, 0, 0, 1, 2);
    grid->addWidget(frxRuler1, 1, 0);
    grid->addWidget(MScrollBox, 1, 1);
    grid->addWidget(buildItemToolbar(centre), 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    return centre;
}

// Adds the controls from left to right in the order of the statements, which therefore sets both
// the look of the row and the tab order. It also fills the ItemTools members that belong to the
// number boxes and the hidden font controls.
QWidget* TfrmModDesign::buildItemToolbar(QWidget* owner) {
    pTool = named(new QWidget(owner), "pTool");
    auto* row = new QHBoxLayout(pTool);
    row->setContentsMargins(4, 2, 4, 2);
    const auto caption = [this, row](const QString& text) { row->addWidget(new QLabel(text, pTool)); };
    const auto clickable = [this, row](const char* name, const QString& text) {
        auto* label = named(new ClickableLabel(text, pTool), name);
        label->setCursor(Qt::PointingHandCursor);
        row->addWidget(label);
        return label;
    };
    const auto box = [this, row](const char* name) {
        // One range serves the six boxes made here: width, height, left, top and the two print
        // positions. It reaches below zero so that a position beyond the left or top edge can be
        // entered.
        auto* spin = integerBox(pTool, name, -9999, 99999);
        row->addWidget(spin);
        return spin;
    };
    caption(QStringLiteral("所选项目："));
    ItemTools.lblName = named(new QLabel(pTool), "lblName");
    ItemTools.lblName->setMinimumWidth(80);
    row->addWidget(ItemTools.lblName);
    caption(QStringLiteral("宽："));
    ItemTools.edtItemWidth = box("edtItemWidth");
    caption(QStringLiteral("高："));
    ItemTools.edtItemHeight = box("edtItemHeight");
    lblItemLeft = clickable("lblItemLeft", QStringLiteral("←左："));
    ItemTools.edtItemLeft = box("edtItemLeft");
    lblItemRight = clickable("lblItemRight", QStringLiteral("右→"));
    lblItemUp = clickable("lblItemUp", QStringLiteral("↑上："));
    ItemTools.edtItemTop = box("edtItemTop");
    lblItemDown = clickable("lblItemDown", QStringLiteral("下↓"));
    caption(QStringLiteral("打印位置：X："));
    ItemTools.edtPX = box("edtPX");
    caption(QStringLiteral("Y："));
    ItemTools.edtPY = box("edtPY");
    row->addStretch(1);
    // Undo and redo, with the usual keys wherever the focus is in the window.
    const auto action = [this, row](const char* name, const char* buttonName, const QString& text,
                                    const QList<QKeySequence>& keys, const QString& tip) {
        auto* act = new QAction(text, this);
        act->setObjectName(QString::fromLatin1(name));
        act->setShortcuts(keys);
        act->setShortcutContext(Qt::WindowShortcut);
        act->setToolTip(tip);
        act->setEnabled(false);
        // A shortcut works just for an action that has been added to a widget. With the window
        // context, adding it to the dialog makes the keys reach it from every field in the window.
        addAction(act);
        auto* button = named(new QToolButton(pTool), buttonName);
        // The button takes its text, tip and enabled state from the action, so enabling the action
        // is enough to enable the button too.
        button->setDefaultAction(act);
        button->setAccessibleName(text);
        row->addWidget(button);
        return act;
    };
    actUndo = action("actUndo", "btnUndo", QStringLiteral("撤销"), {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                     QStringLiteral("撤销上一步修改（Ctrl+Z）"));
    actRedo = action("actRedo", "btnRedo", QStringLiteral("重做"),
                     {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
                     QStringLiteral("重做撤销的修改（Ctrl+Y 或 Ctrl+Shift+Z）"));
    const auto describe = [](QWidget* control, const QString& name, const QString& tip) {
        control->setAccessibleName(name);
        control->setToolTip(tip);
    };
    describe(ItemTools.edtItemWidth, QStringLiteral("所选项目的宽"),
             QStringLiteral("所选项目在图片上的宽度（像素）"));
    describe(ItemTools.edtItemHeight, QStringLiteral("所选项目的高"),
             QStringLiteral("所选项目在图片上的高度（像素）"));
    describe(ItemTools.edtItemLeft, QStringLiteral("所选项目的左边位置"),
             QStringLiteral("所选项目在图片上离左边的距离（像素）；点击“←左：”“右→”每次移动 %1")
                 .arg(ItemToolbar::NudgeStep));
    describe(ItemTools.edtItemTop, QStringLiteral("所选项目的上边位置"),
             QStringLiteral("所选项目在图片上离上边的距离（像素）；点击“↑上：”“下↓”每次移动 %1")
                 .arg(ItemToolbar::NudgeStep));
    describe(ItemTools.edtPX, QStringLiteral("打印位置X"),
             QStringLiteral("所选项目打印在请柬上的横向位置（打印单位）"));
    describe(ItemTools.edtPY, QStringLiteral("打印位置Y"),
             QStringLiteral("所选项目打印在请柬上的纵向位置（打印单位）"));
    // The step shown in the tips comes from ItemToolbar::NudgeStep, so changing the constant
    // changes the texts with it.
    lblItemLeft->setToolTip(QStringLiteral("所选项目向左移动 %1 像素").arg(ItemToolbar::NudgeStep));
    lblItemRight->setToolTip(QStringLiteral("所选项目向右移动 %1 像素").arg(ItemToolbar::NudgeStep));
    lblItemUp->setToolTip(QStringLiteral("所选项目向上移动 %1 像素").arg(ItemToolbar::NudgeStep));
    lblItemDown->setToolTip(QStringLiteral("所选项目向下移动 %1 像素").arg(ItemToolbar::NudgeStep));

    // The selected item's font state, never shown: the mini toolbar sets it.
    ItemTools.edtFont = named(new QComboBox(pTool), "edtFont");
    // Filled from the same function as the font box of the mini toolbar, so both hold the same
    // names in the same order.
    ItemTools.edtFont->addItems(designFontFamilies());
    ItemTools.edtFontSize = named(new QComboBox(pTool), "edtFontSize");
    ItemTools.edtFontSize->addItems(FontSizes);
    ItemTools.chkBold = named(new QCheckBox(QStringLiteral("加粗"), pTool), "chkBold");
    ItemTools.chkXie = named(new QCheckBox(QStringLiteral("倾斜"), pTool), "chkXie");
    ItemTools.chkXHX = named(new QCheckBox(QStringLiteral("下划线"), pTool), "chkXHX");
    // These five are in no layout. Left visible, they would lie on top of each other in the corner
    // of the toolbar. The list's type is spelled out because combo boxes and check boxes have no
    // common pointer type to deduce.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             ItemTools.edtFont, ItemTools.edtFontSize, ItemTools.chkBold, ItemTools.chkXie, ItemTools.chkXHX})
        hidden->hide();
    return pTool;
}

// As a child of the canvas the toolbar scrolls with the picture. It is made after printGhosts, so
// it starts above the ghosts; raiseOverlays restores that order later.
void TfrmModDesign::buildMiniToolbar() {
    // On the picture, just below the selected item; not an item itself.
    ItemTools.pMinTool = named(new QFrame(MScrollBox->canvas()), "pMinTool");
    ItemTools.pMinTool->setFrameShape(QFrame::Panel);
    ItemTools.pMinTool->setFrameShadow(QFrame::Raised);
    // A child widget does not paint its own background by default, so the picture and item boxes
    // would show through between the buttons.
    ItemTools.pMinTool->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(ItemTools.pMinTool);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    ItemTools.chkVisible = named(new QCheckBox(QStringLiteral("隐藏"), ItemTools.pMinTool), "chkVisible");
    row->addWidget(ItemTools.chkVisible);
    const auto styleButton = [this, row](const char* name, const QString& text,
                                         void (QFont::*fontStyle)(bool)) {
        auto* button = named(new QToolButton(ItemTools.pMinTool), name);
        button->setText(text);
        button->setAutoRaise(true);
        QFont face = button->font();
        (face.*fontStyle)(true);
        button->setFont(face);
        row->addWidget(button);
        return button;
    };
    ItemTools.btnBold = styleButton("btnBold", QStringLiteral("B"), &QFont::setBold);
    ItemTools.btnXie = styleButton("btnXie", QStringLiteral("I"), &QFont::setItalic);
    ItemTools.btnXHX = styleButton("btnXHX", QStringLiteral("U"), &QFont::setUnderline);
    ItemTools.btnFont = named(new QComboBox(ItemTools.pMinTool), "btnFont");
    ItemTools.btnFont->addItems(designFontFamilies());
    // Without a cap the box would grow to the longest family name and the toolbar would cover much
    // of the picture.
    ItemTools.btnFont->setMaximumWidth(140);
    row->addWidget(ItemTools.btnFont);
    ItemTools.btnFontSize = named(new QComboBox(ItemTools.pMinTool), "btnFontSize");
    ItemTools.btnFontSize->addItems(FontSizes);
    row->addWidget(ItemTools.btnFontSize);
    ItemTools.chkVisible->setToolTip(QStringLiteral("勾选后，所选项目不在主窗口显示，也不打印"));
    ItemTools.btnBold->setAccessibleName(QStringLiteral("加粗"));
    ItemTools.btnBold->setToolTip(QStringLiteral("所选项目的文字加粗"));
    ItemTools.btnXie->setAccessibleName(QStringLiteral("倾斜"));
    ItemTools.btnXie->setToolTip(QStringLiteral("所选项目的文字倾斜"));
    ItemTools.btnXHX->setAccessibleName(QStringLiteral("下划线"));
    ItemTools.btnXHX->setToolTip(QStringLiteral("所选项目的文字加下划线"));
    ItemTools.btnFont->setAccessibleName(QStringLiteral("字体"));
    ItemTools.btnFont->setToolTip(QStringLiteral("所选项目的字体"));
    ItemTools.btnFontSize->setAccessibleName(QStringLiteral("字号"));
    ItemTools.btnFontSize->setToolTip(QStringLiteral("所选项目的字号（磅）"));
    // The frame is in no layout, so nothing else gives it a size. This has to come after the last
    // control and entry have been added, since they decide the size.
    ItemTools.pMinTool->adjustSize();
    ItemTools.pMinTool->hide();
}

// Makes two rows: name, card size and print offsets, then picture, printer and the save and close
// buttons. The values set here are those of a window without a template; LoadTemplate replaces
// them.
QWidget* TfrmModDesign::buildPropertiesPanel(QWidget* owner) {
    auto* panel = named(new QFrame(owner), "pBottom");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    const auto label = [panel](const QString& text) { return new QLabel(text, panel); };

    auto* first = new QHBoxLayout;
    QLabel* nameLabel = label(QStringLiteral("模板名称："));
    first->addWidget(nameLabel);
    edtModName = named(new QLineEdit(panel), "edtModName");
    nameLabel->setBuddy(edtModName);
    // The limit holds for setText as well as for typing: a title of 35 characters would show its
    // first 30.
    edtModName->setMaxLength(30);
    first->addWidget(edtModName, 1);
    first->addWidget(label(QStringLiteral("模板实际尺寸(单位:mm)：")));
    first->addWidget(label(QStringLiteral("宽：")));
    // The limits of the print wizard and of printing.
    edtWidth = integerBox(panel, "edtWidth", MinCardSideMm, MaxCardSideMm);
    // Together with the height of 170, this gives the rulers and ghosts a usable scale for the
    // built-in picture before a template is loaded.
    edtWidth->setValue(240);
    first->addWidget(edtWidth);
    first->addWidget(label(QStringLiteral("X 高：")));
    edtHeight = integerBox(panel, "edtHeight", MinCardSideMm, MaxCardSideMm);
    edtHeight->setValue(170);
    first->addWidget(edtHeight);
    first->addWidget(label(QStringLiteral("整体打印便移(单位:mm)：")));
    first->addWidget(label(QStringLiteral("左：")));
    edtLeft = integerBox(panel, "edtLeft", -MaxPrintOffset, MaxPrintOffset);
    first->addWidget(edtLeft);
    first->addWidget(label(QStringLiteral("上：")));
    edtTop = integerBox(panel, "edtTop", -MaxPrintOffset, MaxPrintOffset);
    first->addWidget(edtTop);
    grid->addLayout(first, 0, 0);

    auto* second = new QHBoxLayout;
    QLabel* pictureLabel = label(QStringLiteral("背景图片："));
    second->addWidget(pictureLabel);
    edtPic = named(new QLineEdit(panel), "edtPic");
    pictureLabel->setBuddy(edtPic);
    // The path changes through the picture button, a load or code, not by typing, so a chosen file
    // has gone through the button's checks.
    edtPic->setReadOnly(true);
    second->addWidget(edtPic, 1);
    btnPic = named(new QPushButton(QStringLiteral("..."), panel), "btnPic");
    btnPic->setFixedWidth(32);
    second->addWidget(btnPic);
    QLabel* printerLabel = label(QStringLiteral("默认打印机："));
    second->addWidget(printerLabel);
    edtPrinter = named(new QComboBox(panel), "edtPrinter");
    printerLabel->setBuddy(edtPrinter);
    edtPrinter->setMinimumWidth(160);
    second->addWidget(edtPrinter);
    btnSave = named(new QPushButton(QStringLiteral("保存(&S)"), panel), "btnSave");
    btnClose = named(new QPushButton(QStringLiteral("退出(&C)"), panel), "btnClose");
    btnSave->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    second->addWidget(btnSave);
    second->addWidget(btnClose);
    grid->addLayout(second, 1, 0);

    edtModName->setToolTip(QStringLiteral("模板的名称，主窗口的样式列表显示这个名称"));
    edtWidth->setAccessibleName(QStringLiteral("模板宽度"));
    // The limits are written out in this tip and in the one for the height. They do not follow
    // MinCardSideMm and MaxCardSideMm, so a change there needs a change here.
    edtWidth->setToolTip(QStringLiteral("请柬的实际宽度，单位毫米（10～2000）"));
    edtHeight->setAccessibleName(QStringLiteral("模板高度"));
    edtHeight->setToolTip(QStringLiteral("请柬的实际高度，单位毫米（10～2000）"));
    edtLeft->setAccessibleName(QStringLiteral("整体打印偏移 左"));
    edtLeft->setToolTip(QStringLiteral("打印时全部文字整体向右移动的量，负数向左"));
    edtTop->setAccessibleName(QStringLiteral("整体打印偏移 上"));
    edtTop->setToolTip(QStringLiteral("打印时全部文字整体向下移动的量，负数向上"));
    edtPic->setToolTip(QStringLiteral("请柬的扫描图片，存放在程序文件夹的 Img 文件夹中"));
    btnPic->setAccessibleName(QStringLiteral("选择背景图片"));
    btnPic->setToolTip(QStringLiteral("选择请柬的扫描图片（JPEG）"));
    edtPrinter->setToolTip(QStringLiteral("这个模板默认使用的打印机"));
    btnSave->setToolTip(QStringLiteral("保存模板的全部修改"));
    btnClose->setToolTip(QStringLiteral("关闭设计窗口"));
    return panel;
}

// Keeps the hint panel centred. At the starting size of 997 × 630, a panel of 360 × 90 goes to
// (318, 270), the odd half pixel being dropped.
void TfrmModDesign::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    pHint->move((width() - pHint->width()) / 2, (height() - pHint->height()) / 2);
}

void TfrmModDesign::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmModDesign::keyPressEvent(QKeyEvent* event) {
    // Escape is the close button's key: it closes through the close question. An item
    // waiting to be placed on the picture is given up first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!PlacingNote.isEmpty()) {
            setPlacing(QString());
            setStatusText(ReadyText);
            return;
        }
        // Handled here and not passed on, because QDialog's own answer to Escape is to reject the
        // dialog at once.
        btnCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Taken from the selection's picture size, not from the label. LoadTemplate and edtPicButtonClick
// therefore hand over the new size each time they have shown a picture.
int TfrmModDesign::pictureWidth() const {
    return Toolbar->selection().picture().width();
}

int TfrmModDesign::pictureHeight() const {
    return Toolbar->selection().picture().height();
}

// The text is a label inside the status bar, so it stays until the next call and does not time out
// or get replaced by temporary messages.
void TfrmModDesign::setStatusText(const QString& text) {
    psHint->setText(text);
}

// A TemplateID of -1 stands for no template: TimInitTimer then builds the tree but loads nothing.
// An id has to be set before that timer fires. ScratchItem is made here because both the tree and
// the load write to it.
void TfrmModDesign::FormCreate() {
    TemplateID = -1;
    ScratchItem = std::make_unique<TItem>();
    showDefaultPicture();
    connectItemEditing();
}

// The two tests cover different moments: the timer is active between a first show and its firing,
// and started is set from the firing on.
void TfrmModDesign::FormShow() {
    // A window shown again after its start-up does not start again.
    if (!started && !TimInit->isActive())
        TimInit->start();
}

// Builds the tree before loading the template, because a library error has to be known by then:
// LoadTemplate drops it when its own read fails with the same text.
void TfrmModDesign::TimInitTimer() {
    TimInit->stop();
    started = true;
    itemList->clear();
    BuildItemTree();
    // Lets the window and the filled tree be painted before the load, which can take a while,
    // holds up the event loop.
    QCoreApplication::processEvents();
    if (TemplateID >= 0)
        LoadTemplate(TemplateID);
    // Taking the text out with exchange also empties it, so the same problem is not told a second
    // time.
    if (!LibraryProblem.isEmpty())
        DM->ShowMessageBox(LibraryUnreadableText + std::exchange(LibraryProblem, QString()), 0);
}

// The common last step for a picture from a load, a choice or the built-in resource. The label
// takes the image's pixel size first, since the rulers and ghosts are scaled from the label. The
// toolbar's selection is not told here, because the constructor shows a picture too; callers with
// a template do that afterwards.
void TfrmModDesign::showPicture(const QImage& picture) {
    ShownPicture = picture;
    imgMod->setPixmap(QPixmap::fromImage(picture));
    imgMod->resize(picture.size());
    growToShowPicture(picture.size());
    scaleRulers();
    printGhosts->resize(picture.size());
    scaleGhosts();
}

// Gathers everything that places a ghost on the picture. It must run again whenever one of these
// inputs changes: card size, picture size, print offset or the loaded zoom.
void TfrmModDesign::scaleGhosts() {
    GhostScale scale;
    scale.cardMm = QSizeF(edtWidth->value(), edtHeight->value());
    scale.picturePixels = imgMod->size();
    scale.Left = edtLeft->value();
    scale.Top = edtTop->value();
    scale.Zoom = LoadedZoom;
    scale.screenDpi = ScreenLogicalDpi();
    scale.textIndentMm = TextIndentMm();
    printGhosts->setScale(scale);
}

// Turns the surface's records into the texts to be drawn, in record order. Without a surface, as
// before a load, the list is empty.
std::vector<Ghost> TfrmModDesign::currentGhosts() const {
    std::vector<Ghost> ghosts;
    if (!DesignSurface)
        return ghosts;
    for (const auto& record : DesignSurface->ItemRecords) {
        // Found by the object name that CreateItemControl set from the Note. A hidden item may
        // have no control at all, hence the null test. isVisible is also false while the window
        // itself is not shown.
        const QWidget* control = MScrollBox->findComponent(record->Note);
        // The texts a card prints: shown items whose control holds a text.
        if (record->Hidden || !control || !control->isVisible() ||
            !(qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
              qobject_cast<const QAbstractSpinBox*>(control)))
            continue;
        QFont font(record->FontName);
        // QFont refuses a point size of zero or less, so a record without a size falls back to 9
        // points, while one of 12 stays at 12.
        font.setPointSize(record->FontSize > 0 ? record->FontSize : 9);
        font.setBold(record->FontBold);
        font.setItalic(record->FontItalic);
        font.setUnderline(record->FontUnderLine);
        ghosts.push_back({record->x1, record->y1, record->Text, font});
    }
    return ghosts;
}

// Gives each ruler its pixels per 10 mm of card. The built-in picture on a card of 240 × 170 gives
// 858 × 10 / 240 = 35.75 across and 501 × 10 / 170, about 29.5, down. The two can differ, as a
// picture need not have the card's proportions. A side of zero yields 0 and avoids the division.
void TfrmModDesign::scaleRulers() {
    const QSize picture = imgMod->size();
    frxRuler2->setCardScale(edtWidth->value() > 0 ? picture.width() * 10.0 / edtWidth->value() : 0);
    frxRuler1->setCardScale(edtHeight->value() > 0 ? picture.height() * 10.0 / edtHeight->value() : 0);
}

// Enlarges the window by what the picture lacks in the viewport, as far as the screen allows, and
// then moves it back onto the screen. It does not shrink the window for a smaller picture.
void TfrmModDesign::growToShowPicture(QSize picture) {
    // During construction the window is not visible yet, so the built-in picture leaves the
    // starting size alone. A maximized or full-screen window keeps its size as well.
    if (!isVisible() || isMaximized() || isFullScreen() || !screen())
        return;
    const QSize viewport = MScrollBox->viewport()->size();
    const QSize content(imgMod->x() + picture.width() + 2, imgMod->y() + picture.height() + 2);
    // For a picture of 858 × 501 at the origin the content is 860 × 503. A viewport of 700 × 450
    // then asks for 160 more across and 53 more down; one that is larger asks for 0.
    const QSize grow(std::max(0, content.width() - viewport.width()),
                     std::max(0, content.height() - viewport.height()));
    if (grow.width() == 0 && grow.height() == 0)
        return;
    const QRect available = screen()->availableGeometry();
    // The title bar and borders. resize works without them, but the screen has to hold them too,
    // so they are taken off the available size.
    const QSize frame = frameGeometry().size() - size();
    const QSize wanted = (size() + grow).boundedTo(available.size() - frame);
    if (wanted == size())
        return;
    resize(wanted);
    // Keep the grown window on the screen.
    QRect placed(frameGeometry().topLeft(), wanted + frame);
    // Right and bottom are pulled in first, left and top afterwards, so if the two conflict the
    // top left corner with the title bar's start stays on the screen.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    move(placed.topLeft());
}

// A resource that cannot be decoded is just logged, and the picture shown before stays where it
// is.
void TfrmModDesign::showDefaultPicture() {
    QFile resource(DefaultPicturePath);
    const JpegLoadResult picture =
        resource.open(QIODevice::ReadOnly) ? decodeJpeg(resource.readAll()) : JpegLoadResult{};
    if (picture.status == JpegLoadStatus::Ok)
        showPicture(picture.image);
    else
        qWarning("the designer's built-in picture cannot be shown: %s", qPrintable(picture.detail));
}

// Reads the template in a fixed order: row, fields, picture, item controls, surface, history. A
// failed or empty read of the row returns before anything on the window has changed. A failed read
// of the items returns with the new fields and picture in place, but before the surface and the
// history are replaced.
void TfrmModDesign::LoadTemplate(int TabID) {
    TemplateRow row;
    bool found = false;
    try {
        found = TemplateTables().readTemplate(TabID, row);
    } catch (const DatabaseError& error) {
        // A database that cannot be read (a server out of reach) is no missing template.
        const QString errorText = QString::fromUtf8(error.what());
        qWarning("template %d cannot be read: %s", TabID, error.what());
        // AddLibraryItems stored its error text earlier. If it equals this one, it is cleared
        // here, so TimInitTimer finds nothing left to report.
        if (errorText == LibraryProblem)
            LibraryProblem.clear(); // one message for one cause
        DM->ShowMessageBox(errorText, 0);
        return;
    }
    if (!found) {
        DM->ShowMessageBox(TemplateMissingText, 0);
        return;
    }
    LoadedVersion = row.Version;
    // Has to be set before the picture is shown, because showPicture scales the ghosts with this
    // zoom.
    LoadedZoom = row.Zoom;
    setStatusText(LoadingText);

    edtModName->setText(row.Title);
    // A stored value outside the limits shows as it is, and stays unless it is edited.
    edtWidth->showStored(row.Stored.Width);
    edtHeight->showStored(row.Stored.Height);
    edtLeft->showStored(row.Stored.Left);
    edtTop->showStored(row.Stored.Top);
    edtPrinter->clear();
    edtPrinter->addItems(Printer().Printers());
    // Adding entries to an empty combo box selects the first of them. This takes that choice back
    // before the template's own printer is looked up.
    edtPrinter->setCurrentIndex(-1);
    SelectComboItem(edtPrinter, row.sDefPrinter);
    const QString picName = row.PicName;
    const QString path = pictureFolder() + picName;
    StoredPicName = picName;
    edtPic->setText(path);
    // On the template server a picture this computer lacks comes from the database.
    try {
        // Has to run before loadJpegFile, which reads from the folder. A failure is logged and no
        // more, since the load below then tells the user that the file is missing.
        fetchMissingPicture(picName);
    } catch (const std::exception& error) {
        qWarning("picture %s not fetched from the database: %s", qPrintable(picName), error.what());
    }

    const JpegLoadResult picture = loadJpegFile(path);
    if (picture.status == JpegLoadStatus::Ok) {
        showPicture(picture.image);
    } else {
        // The template stays open without its own picture, so its items can still be edited; the
        // message names the path that was tried.
        showDefaultPicture();
        DM->ShowMessageBox(
            (picture.status == JpegLoadStatus::Missing ? PictureMissingText : PictureUnsupportedText) + path,
            0);
    }
    Toolbar->selection().setPicture(imgMod->size());

    // The items are read once: their controls, then the surface's records.
    std::vector<TemplateItemRow> items;
    try {
        items = TemplateTables().readItems(TabID);
    } catch (const DatabaseError& error) {
        // Items that cannot be read are not a template without items.
        qWarning("cannot read the items of template %d: %s", TabID, error.what());
        DM->ShowMessageBox(ItemsUnreadableText + QString::fromUtf8(error.what()), 0);
        return;
    }
    mapHeapAhead(items.size() * HeapPerItemControl);
    {
        // While this is set, CreateItemControl leaves out its raising of the overlays, which then
        // happens once after the loop. The old value comes back at the end of the scope, also when
        // an exception leaves it.
        const QScopedValueRollback creating(CreatingItems, true);
        for (const TemplateItemRow& item : items) {
            // A hidden item gets no control, and a Note that has one already does not get a
            // second. Both still reach the surface, which is given the full list of rows below.
            if (item.Hidden || MScrollBox->findComponent(item.Note))
                continue;
            // The scratch item is reused for each row. The three fields set here are the ones that
            // CreateItemControl reads; if it came to read another, that field would have to be set
            // here too, or it would keep a value from an earlier item.
            ScratchItem->iContrlType = item.iContrlType;
            ScratchItem->Note = item.Note;
            ScratchItem->Text = item.Text;
            CreateItemControl(*ScratchItem, false);
        }
    }
    raiseOverlays();

    Toolbar->selection().clear();
    // The old surface is destroyed before the new one is built. With the assignment below alone,
    // the new one would be constructed on the same scroll box while the old one still existed.
    DesignSurface.reset();
    ItemBackColor = DesignerItemBackColor;
    DesignSurface = std::make_unique<TEmbedPrintEdit>(MScrollBox, TabID, TComponesInfoFile::toRecords(items));
    // Of the shapes, those named with a marker code are left as they are, whatever the letter case
    // of the code; the others are hidden. This comes after the surface has been built over the
    // same controls.
    for (QWidget* control : MScrollBox->components()) {
        if (controlKind(control) == ControlKind::Shape &&
            !isMarkerCode(control->objectName(), Qt::CaseInsensitive))
            control->hide();
    }
    MScrollBox->fitCanvas();
    // The history starts here, and so does the save point.
    PictureSerial = 0;
    // After a load no chosen picture is waiting to be saved. Both values are cleared before
    // currentProperties is called for the history's first state.
    ChosenPicture.reset();
    // The history gets plain pointers, while the surface goes on owning the records.
    std::vector<TSaveMemo*> records;
    records.reserve(DesignSurface->ItemRecords.size());
    for (const auto& record : DesignSurface->ItemRecords)
        records.push_back(record.get());
    History->reset(records, currentProperties());
    // Set by hand, because cleanChanged is sent just when the state changes, and a history that
    // was clean already would send nothing.
    SaveUpToDate = true;
    markPlacedItems();
    setStatusText(LoadedText);
}

// Makes the control for one item, at most one per Note. It returns nothing: a caller finds the
// control afterwards through findComponent, and finds none if the item's type has no control.
void TfrmModDesign::CreateItemControl(const TItem& Item, bool Visible) {
    if (MScrollBox->findComponent(Item.Note))
        return;
    const std::optional<ControlKind> kind = itemControlKind(Item.iContrlType);
    // A type without a control kind is passed over in silence, so one unknown item does not stop
    // the rest of a template from loading.
    if (!kind)
        return;
    const QColor background = colorFromWindows(DesignerItemBackColor);
    QWidget* control = nullptr;
    switch (*kind) {
    case ControlKind::CheckBox:
        control = createItemControl(ControlKind::CheckBox, MScrollBox->canvas());
        break;
    case ControlKind::Shape:
        control = createItemControl(ControlKind::Shape, MScrollBox->canvas());
        control->setCursor(Qt::PointingHandCursor);
        break;
    case ControlKind::Other:
        return;
    default:
        // Every text kind is a read-only single-line edit in the designer.
        control = createItemControl(ControlKind::Edit, MScrollBox->canvas());
        static_cast<QLineEdit*>(control)->setReadOnly(true);
        break;
    }
    // This name is the link to the item's record and library entry. Without it findComponent would
    // not find the control, and the duplicate test at the top would let a second one through.
    control->setObjectName(Item.Note);
    control->setToolTip(Item.Text);
    control->setAccessibleName(Item.Text);
    control->setVisible(Visible);
    MScrollBox->adopt(control);
    watchItemControl(control);
    // A shape shows no text of its own, so its text is found in the tip and the accessible name
    // alone. The test uses the item's kind, not that of the control made, so all the text kinds
    // pass.
    if (*kind != ControlKind::Shape) {
        setControlText(control, Item.Text);
        setControlFlat(control, true);
        setControlBackground(control, background);
    }
    // The ghosts of the texts show over the item boxes; the mini toolbar stays on top.
    // A template's items are raised over once, after the last of them.
    if (!CreatingItems)
        raiseOverlays();
}

// A new child widget lies on top of its siblings, so a fresh item box would cover both overlays.
// The one raised last ends on top, hence the mini toolbar comes second.
void TfrmModDesign::raiseOverlays() {
    printGhosts->raise();
    ItemTools.pMinTool->raise();
}

// Clears the tree and LibraryItems together, because the nodes hold indexes into that list and
// would point at wrong entries if one were rebuilt without the other.
void TfrmModDesign::BuildItemTree() {
    itemList->clear();
    LibraryItems.clear();
    // Saves reallocations while the list fills; it is no upper limit.
    LibraryItems.reserve(512);
    LibraryCount = 0;
    auto* rootNode = new QTreeWidgetItem(itemList, {RootNodeText});
    rootNode->setData(0, ImageIndexRole, 0);
    AddLibraryItems(itemList, rootNode, 0, 0);
    rootNode->setExpanded(true);
}

// Appends one node and one entry per library row, keeping LibraryCount equal to the size of
// LibraryItems. If the read fails, nothing is added, so the tree shows its root alone, and the
// error text waits in LibraryProblem.
void TfrmModDesign::AddLibraryItems(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int iType) {
    Q_UNUSED(Tree);
    QList<ItemLibraryRow> entries;
    try {
        entries = TemplateTables().readLibrary(iType);
    } catch (const DatabaseError& error) {
        // Told once the template is loaded, unless the template could not be read for the same reason.
        qWarning("the item library cannot be read: %s", error.what());
        LibraryProblem = QString::fromUtf8(error.what());
        return;
    }
    for (const ItemLibraryRow& entry : entries) {
        ScratchItem->Note = entry.Note;
        ScratchItem->Text = entry.Text;
        ScratchItem->Hint = entry.Hint;
        ScratchItem->iType = entry.iType;
        ScratchItem->iContrlType = entry.iContrlType;
        auto* node = new QTreeWidgetItem(Parent, {ScratchItem->Text});
        // The library grows as far as its rows go.
        LibraryItems.push_back(std::make_unique<TItem>(*ScratchItem));
        // The count has not been raised yet, so it is the index of the entry just added: 0 for the
        // first, 1 for the second.
        node->setData(0, LibraryEntryRole, LibraryCount);
        node->setData(0, ImageIndexRole, ImageIndex);
        ++LibraryCount;
    }
}

// Compares the full text, with letter case. Of several entries with the same text the first is
// found; -1 means that there is none.
int TfrmModDesign::IndexOfLibraryItem(const QString& Text) const {
    for (int k = 0; k < LibraryCount; ++k) {
        if (LibraryItems[std::size_t(k)]->Text == Text)
            return k;
    }
    return -1;
}

// Walks the tree from the root down, so the root's own text is compared too, and the first match
// is returned.
QTreeWidgetItem* TfrmModDesign::FindTreeNode(const QString& Text) const {
    for (QTreeWidgetItemIterator it(itemList); *it; ++it) {
        if ((*it)->text(0) == Text)
            return *it;
    }
    return nullptr;
}

// Does three things for a click: it selects or creates the control of the clicked item, adds to
// the template the library items it still lacks, and arms the placing of the clicked item. Without
// a loaded template it stops after the first.
void TfrmModDesign::itemListClick() {
    QTreeWidgetItem* node = itemList->currentItem();
    // The root has no parent and stands for no item, so a click on it does nothing.
    if (!node || !node->isSelected() || !node->parent())
        return;
    const int k = IndexOfLibraryItem(node->text(0));
    if (k < 0)
        return;
    node->setData(0, LibraryEntryRole, k);
    ItemTools.lblName->setText(node->text(0));
    const TItem& entry = *LibraryItems[std::size_t(k)];
    // A control made here starts hidden. When the item is added to the template further down,
    // CreateItemControl finds this control by its Note and does not make another.
    if (QWidget* control = MScrollBox->findComponent(entry.Note))
        SelectItemControl(control, true);
    else
        CreateItemControl(entry, false);

    // Without a template there is nothing to add the items to.
    if (!DesignSurface)
        return;
    QList<ItemLibraryRow> missing;
    try {
        missing = TemplateTables().readLibraryMissingFrom(TemplateID);
    } catch (const DatabaseError& error) {
        qWarning("the library items missing from template %d cannot be read: %s", TemplateID, error.what());
        DM->ShowMessageBox(AddItemFailedText + QString::fromUtf8(error.what()), 0);
        return;
    }
    // One step per missing item. If nothing is missing the range is 0 to 0, the loop is passed
    // over and the bar is hidden again.
    bsSkinGauge1->setRange(0, int(missing.size()));
    bsSkinGauge1->setValue(0);
    bsSkinGauge1->show();
    setStatusText(AddingText);
    {
        // Lives exactly as long as the loop, in which processEvents lets the progress bar repaint
        // and other waiting events run.
        const BusyPanel busy(pMain);
        for (const ItemLibraryRow& missingEntry : missing) {
            if (QTreeWidgetItem* found = FindTreeNode(missingEntry.Text)) {
                // Set from the text before the item is added, because a role that was never set
                // reads as 0, which is a valid index. A node whose text matches no entry, such as
                // the root, gets -1 and is then turned away by AddItemToTemplate.
                found->setData(0, LibraryEntryRole, IndexOfLibraryItem(found->text(0)));
                AddItemToTemplate(found);
            }
            bsSkinGauge1->setValue(bsSkinGauge1->value() + 1);
            QCoreApplication::processEvents();
        }
    }
    setStatusText(ReadyText);
    bsSkinGauge1->hide();
    // The added items get their records, so that they can be placed and edited at once.
    adoptNewItems();
    markPlacedItems();
    // A click on the picture now places the chosen item.
    setPlacing(entry.Note);
    setStatusText(PlaceHintText.arg(entry.Text));
}

// Writes the template's row first and makes the control second, so a row that cannot be written
// leaves no new control behind. The exception ends here with a message, and the caller's loop goes
// on with the next item.
void TfrmModDesign::AddItemToTemplate(QTreeWidgetItem* Node) {
    const int k = Node->data(0, LibraryEntryRole).toInt();
    if (k < 0 || k >= LibraryCount)
        return; // the root, or a node whose text is in no entry
    const TItem& e = *LibraryItems[std::size_t(k)];
    try {
        // A new item's print position starts equal to its picture position.
        appendNewItemRow(TemplateID, e, newItemPicturePosition(e), newItemPicturePosition(e));
        CreateItemControl(e, true);
    } catch (const std::exception& error) {
        qWarning("library item %s not added to template %d: %s", qPrintable(e.Note), TemplateID,
                 error.what());
        DM->ShowMessageBox(AddItemFailedText + QString::fromUtf8(error.what()), 0);
    }
}

// Takes over a new picture in two halves: the file is read, checked and fitted first, and the
// window's picture, path and history are changed after that has succeeded. A refused file leaves
// the picture shown before in place.
void TfrmModDesign::edtPicButtonClick() {
    const QString chosen = Dialogs::openFileName(QStringLiteral("请选择背景图片"), pictureDialogFilter());
    if (chosen.isEmpty())
        return;
    // The choice is a step of its own, apart from what was typed before.
    recordHistoryStep();
    // Read whole to check it, kept small: a large scan is made smaller for the card, as a
    // new template's is, so that the whole card shows. The file chosen stays as it is.
    TemplatePicture picture;
    try {
        picture = readTemplatePicture(chosen, CheckedPictureBounds);
        offerMatchingCardSize(picture.size);
        // The card size is read from the boxes after the offer above, so a size taken up there is
        // the one the picture is fitted to.
        picture = pictureForCard(picture, QSizeF(edtWidth->value(), edtHeight->value()));
    } catch (const std::exception& error) {
        qWarning("picture %s refused: %s", qPrintable(chosen), error.what());
        DM->ShowMessageBox(PictureRefusedText + chosen + u'\r' + pictureRefusalReason(error), 0);
        return;
    }
    // The chosen picture shows at once; it is stored with the next save.
    ++PictureSerial;
    // The fitted bytes are kept in memory until then, while the field shows the path of the file
    // they came from. The serial rises with each choice, also when the same file is chosen twice.
    ChosenPicture = picture.bytes;
    edtPic->setText(chosen);
    showPicture(picture.image);
    // Has to follow showPicture, which gives imgMod the new size that is passed on here.
    Toolbar->selection().setPicture(imgMod->size());
    MScrollBox->fitCanvas();
    // Records the picture, its path and a changed card size as one step, so that a single undo
    // takes them back together.
    recordHistoryStep();
}
