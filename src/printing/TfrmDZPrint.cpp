/*
 * Runs the dialog that prints one card from a template, with a live preview, a proof print and a
 * calibration sheet. Showing it loads the template's row, and saving and calibrating depend on the
 * rowLoaded flag and the version kept then. Values on screen pass the checks of placementOnScreen
 * before they reach the preview or paper. Printing a card saves them and copies them into
 * ActiveTemplate, while proof and calibration sheets borrow the chosen printer and then switch
 * back. Saves claim the version that was read, so a change made elsewhere is reported and not
 * overwritten.
 */
#include "TfrmDZPrint.h"

#include "AppState.h"
#include "Calibration.h"
#include "CardPreview.h"
#include "Controls.h"
#include "Dialogs.h"
#include "LimitedSpinBox.h"
#include "PaperCheck.h"
#include "PrintBatch.h"
#include "PrintValues.h"
#include "Printer.h"
#include "PrinterSetup.h"
#include "Query.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TDM.h"
#include "TEmbedPrintEdit.h"
#include "TemplateTables.h"
#include "TemplateVersion.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The zoom field: a decimal number of at most three characters as typed. Texts
// set by the program (the design value "5.60") are shown as they are.
class ZoomValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override {
        static const QRegularExpression number(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
        if (input.size() > MaxChars || !number.match(input).hasMatch())
            return Invalid;
        bool ok = false;
        input.toDouble(&ok);
        return ok ? Acceptable : Intermediate;
    }

private:
    static constexpr int MaxChars = 3;
};

const QString LandscapeSmall = QStringLiteral(":/wizard/feed_landscape_small.png");
const QString LandscapeLarge = QStringLiteral(":/wizard/feed_landscape_large.png");
const QString PortraitSmall = QStringLiteral(":/wizard/feed_portrait_small.png");
const QString PortraitLarge = QStringLiteral(":/wizard/feed_portrait_large.png");

// Where the help panel lies over the wizard when shown, from the left edge.
constexpr int HelpPanelLeft = 8;

// The widgets made by this and the next three helpers have no parent yet. Adding them to a layout
// gives them to the widget that owns the layout, which then deletes them.
LimitedSpinBox* wholeNumberEdit(const QString& name, int low, int high, int value) {
    auto* edit = new LimitedSpinBox(low, high);
    edit->setObjectName(name);
    edit->setValue(value);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

ClickableLabel* nudgeLabel(const QString& name, const QString& caption) {
    auto* label = new ClickableLabel(caption);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QStringLiteral("点击调整 1"));
    return label;
}

ClickableLabel* picture(const QString& name, const QString& resource) {
    auto* label = new ClickableLabel;
    label->setObjectName(name);
    label->setPixmap(QPixmap(resource));
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

QLabel* caption(const QString& name, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

// The zoom as stored: a number as a number, anything else as it is, so that
// printing names what is wrong with it.
QString storedZoomText(const QVariant& stored) {
    // A null value converts to 0 and shows as "0", and 5.60 shows as "5.6". A text such as "abc"
    // stays as it is, and zoomFromText refuses it when the card is to be printed.
    bool isNumber = false;
    const double zoom = stored.toDouble(&isNumber);
    return stored.isNull() || isNumber ? QString::number(zoom) : stored.toString();
}

} // namespace

TfrmDZPrint::TfrmDZPrint(TEmbedPrintEdit* printSurface, QWidget* parent)
    : QDialog(parent), surface(printSurface) {
    setObjectName(QStringLiteral("frmDZPrint"));
    setWindowTitle(Caption);
    buildLayout();
    buildHelpPanel();
    // Every control's keys pass the wizard first.
    installEventFilter(this);
    // This must come after both build methods, because findChildren sees just the widgets that
    // exist now. It is recursive, so it also reaches the line edits inside the spin boxes. A
    // control added later needs the filter installed for itself, or F5 and Esc depend on that
    // control passing them on.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

TfrmDZPrint::~TfrmDZPrint() = default;

void TfrmDZPrint::buildLayout() {
    edtModName = new QLineEdit;
    edtModName->setObjectName(QStringLiteral("edtModName"));
    edtModName->setEnabled(false);
    edtZoom = new QLineEdit(QStringLiteral("5.60"));
    edtZoom->setObjectName(QStringLiteral("edtZoom"));
    edtZoom->setValidator(new ZoomValidator(edtZoom));
    edtZoom->setAlignment(Qt::AlignRight);
    // Wide enough for texts set by the program, which can be longer than the three characters that
    // typing allows.
    edtZoom->setFixedWidth(edtZoom->fontMetrics().horizontalAdvance(QStringLiteral("-000.00")) + 16);

    // The 240 by 170 mm here and the zero offsets below are start values. LoadPrintParameters
    // replaces them with the stored ones.
    edtWidth = wholeNumberEdit(QStringLiteral("edtWidth"), MinCardSideMm, MaxCardSideMm, 240);
    edtHeight = wholeNumberEdit(QStringLiteral("edtHeight"), MinCardSideMm, MaxCardSideMm, 170);
    // Stored offsets may be negative; the nudge labels stop at 0 and at MaxPrintOffset.
    edtLeft = wholeNumberEdit(QStringLiteral("edtLeft"), -MaxPrintOffset, MaxPrintOffset, 0);
    edtTop = wholeNumberEdit(QStringLiteral("edtTop"), -MaxPrintOffset, MaxPrintOffset, 0);
    bsSkinStdLabel6 = nudgeLabel(QStringLiteral("bsSkinStdLabel6"), QStringLiteral("←左："));
    bsSkinStdLabel8 = nudgeLabel(QStringLiteral("bsSkinStdLabel8"), QStringLiteral(":右→"));
    bsSkinStdLabel7 = nudgeLabel(QStringLiteral("bsSkinStdLabel7"), QStringLiteral("↑上："));
    bsSkinStdLabel9 = nudgeLabel(QStringLiteral("bsSkinStdLabel9"), QStringLiteral(":下↓"));

    Image1 = picture(QStringLiteral("Image1"), LandscapeSmall);
    Image2 = picture(QStringLiteral("Image2"), PortraitSmall);
    Image1->setToolTip(QStringLiteral("点击查看横向进纸图示"));
    Image2->setToolTip(QStringLiteral("点击查看纵向进纸图示"));
    Image1->setAccessibleName(QStringLiteral("横向进纸图示"));
    Image2->setAccessibleName(QStringLiteral("纵向进纸图示"));
    chkHPrint = new QRadioButton(QStringLiteral("横向打印"));
    chkHPrint->setObjectName(QStringLiteral("chkHPrint"));
    chkHPrint->setChecked(true);
    chkVPrint = new QRadioButton(QStringLiteral("纵向打印"));
    chkVPrint->setObjectName(QStringLiteral("chkVPrint"));

    edtPrinter = new QComboBox;
    edtPrinter->setObjectName(QStringLiteral("edtPrinter"));
    edtPrinter->setEditable(false);
    edtPrinter->setMinimumContentsLength(24);
    // The width follows the 24 characters above and not the entries, so a long printer name cannot
    // widen the fixed-size dialog. The paper box below is set up the same way.
    edtPrinter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edtPaper = new QComboBox;
    edtPaper->setObjectName(QStringLiteral("edtPaper"));
    edtPaper->setEditable(false);
    edtPaper->setMinimumContentsLength(24);
    edtPaper->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The entry's text is for the user; its data is the sheet that sheetOnScreen returns. Entry 0
    // is the card's own paper, and fillPaperList puts it back at this place after clearing the
    // list.
    edtPaper->addItem(CardOwnPaperText, QString());

    btnPrint = new QPushButton(QStringLiteral("打印(F5)"));
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnProof = new QPushButton(QStringLiteral("试打（普通纸，含底图）"));
    btnProof->setObjectName(QStringLiteral("btnProof"));
    btnProof->setToolTip(
        QStringLiteral("在与请柬同样大小的普通纸上打印一张带底图的请柬，对着光覆在请柬上查看文字位置"));
    btnCalibrate = new QPushButton(CalibrateTitle);
    btnCalibrate->setObjectName(QStringLiteral("btnCalibrate"));
    btnCalibrate->setToolTip(QStringLiteral("在与请柬同样大小的普通纸上打印两个十字和刻度尺，"
                                            "量出十字的位置后由程序算出偏移和缩放参数"));
    lblOffsetStep = new QLabel;
    lblOffsetStep->setObjectName(QStringLiteral("lblOffsetStep"));
    lblOffsetStep->setToolTip(QStringLiteral("偏移每调整 1，打印位置移动的距离"));
    btnClose = new QPushButton(QStringLiteral("退出(Esc)"));
    btnClose->setObjectName(QStringLiteral("btnClose"));

    edtModName->setToolTip(QStringLiteral("要打印的请柬样式"));
    edtZoom->setToolTip(
        QStringLiteral("缩放参数改变文字在请柬上的位置，不改变文字大小：数值越大，各项文字（连同偏移）"
                       "越向请柬左上角靠拢、彼此越近；数值越小，越向右下方展开。每增加 1，位置约缩小 3%。"));
    edtWidth->setToolTip(QStringLiteral("请柬的实际宽度，单位毫米（10～2000）"));
    edtHeight->setToolTip(QStringLiteral("请柬的实际高度，单位毫米（10～2000）"));
    edtLeft->setAccessibleName(QStringLiteral("左右偏移"));
    edtLeft->setToolTip(QStringLiteral("打印时全部文字整体向右移动的量，负数向左；点击两边的箭头每次调整 1"));
    edtTop->setAccessibleName(QStringLiteral("上下偏移"));
    edtTop->setToolTip(QStringLiteral("打印时全部文字整体向下移动的量，负数向上；点击两边的箭头每次调整 1"));
    edtPrinter->setToolTip(QStringLiteral("打印这张请柬的打印机"));
    edtPaper->setToolTip(
        QStringLiteral("打印机不能使用请柬的尺寸时，可选它的一种标准纸：把请柬放在纸的左上角送进"
                       "打印机，文字按原样印在请柬上，不居中，不缩放"));
    btnPrint->setToolTip(QStringLiteral("按这些参数打印一张请柬，并把参数保存到样式中（F5）"));
    btnClose->setToolTip(QStringLiteral("关闭单张打印向导（Esc）"));
    // Enter in a field must not print a card.
    for (QPushButton* button : {btnPrint, btnProof, btnCalibrate, btnClose}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click one of them.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(96);
    }

    // The page "模版打印参数": card size, offsets, orientation and printer, their
    // captions in one column.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabPrintParameters"));
    auto* grid = new QGridLayout(page);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);

    auto* size = new QHBoxLayout;
    size->addWidget(caption(QStringLiteral("lblWidth"), QStringLiteral("宽："), edtWidth));
    size->addWidget(edtWidth);
    size->addSpacing(6);
    size->addWidget(caption(QStringLiteral("lblHeight"), QStringLiteral("X  高："), edtHeight));
    size->addWidget(edtHeight);
    size->addStretch();
    grid->addWidget(
        caption(QStringLiteral("lblCardSize"), QStringLiteral("请柬实际尺寸(单位:mm)："), edtWidth), 0, 0,
        Qt::AlignRight);
    grid->addLayout(size, 0, 1);

    auto* offsets = new QHBoxLayout;
    offsets->addWidget(bsSkinStdLabel6);
    offsets->addWidget(edtLeft);
    offsets->addWidget(bsSkinStdLabel8);
    offsets->addSpacing(12);
    offsets->addWidget(bsSkinStdLabel7);
    offsets->addWidget(edtTop);
    offsets->addWidget(bsSkinStdLabel9);
    offsets->addSpacing(12);
    offsets->addWidget(lblOffsetStep);
    offsets->addStretch();
    grid->addWidget(caption(QStringLiteral("lblOffset"), QStringLiteral("偏移(单位:mm)："), edtLeft), 1, 0,
                    Qt::AlignRight);
    grid->addLayout(offsets, 1, 1);

    auto* orientation = new QHBoxLayout;
    orientation->addWidget(Image1);
    orientation->addWidget(chkHPrint);
    orientation->addSpacing(24);
    orientation->addWidget(Image2);
    orientation->addWidget(chkVPrint);
    orientation->addStretch();
    grid->addWidget(caption(QStringLiteral("lblOrientation"), QStringLiteral("打印方向："), chkHPrint), 2, 0,
                    Qt::AlignRight);
    grid->addLayout(orientation, 2, 1);

    grid->addWidget(
        caption(QStringLiteral("lblPrinter"), PrinterBoxCaption + QStringLiteral("："), edtPrinter), 3, 0,
        Qt::AlignRight);
    grid->addWidget(edtPrinter, 3, 1);
    grid->addWidget(caption(QStringLiteral("lblPaper"), QStringLiteral("纸张："), edtPaper), 4, 0,
                    Qt::AlignRight);
    grid->addWidget(edtPaper, 4, 1);
    grid->setColumnStretch(1, 1);

    pControl = new QTabWidget;
    pControl->setObjectName(QStringLiteral("pControl"));
    pControl->addTab(page, QStringLiteral("模版打印参数"));

    // The captions above the page line up with those on it.
    auto* head = new QGridLayout;
    head->setHorizontalSpacing(grid->horizontalSpacing());
    // Finds the widest caption of the page and gives that width to the first column of both grids:
    // captions of 90, 150 and 120 pixels give 150. itemAtPosition returns null for an empty cell,
    // so a row added to the page needs an item in column 0.
    int captionWidth = 0;
    for (int row = 0; row < grid->rowCount(); ++row)
        captionWidth = std::max(captionWidth, grid->itemAtPosition(row, 0)->sizeHint().width());
    // The head lies outside the tab widget, so it is moved in by what the page has on its left:
    // the grid's margin and the tab widget's frame.
    const int pageInset = grid->contentsMargins().left() + style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    head->setContentsMargins(pageInset, 0, 0, 0);
    head->setColumnMinimumWidth(0, captionWidth);
    grid->setColumnMinimumWidth(0, captionWidth);
    head->addWidget(caption(QStringLiteral("lblModName"), QStringLiteral("打印模板名称："), edtModName), 0, 0,
                    Qt::AlignRight);
    head->addWidget(edtModName, 0, 1);
    head->addWidget(caption(QStringLiteral("lblZoom"), QStringLiteral("缩放参数："), edtZoom), 1, 0,
                    Qt::AlignRight);
    head->addWidget(edtZoom, 1, 1, Qt::AlignLeft);
    head->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCalibrate);
    buttons->addWidget(btnProof);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);

    // Beside the parameters, the card as the values on screen print it.
    pPreview = new CardPreview;
    pPreview->setObjectName(QStringLiteral("pPreview"));
    pPreview->setFixedSize(460, 360);

    auto* parameters = new QVBoxLayout;
    parameters->addLayout(head);
    parameters->addWidget(pControl);
    parameters->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(parameters);
    main->addWidget(pPreview);
    // A dialog of fixed size.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnPrint, &QPushButton::clicked, this, &TfrmDZPrint::btnPrintClick);
    connect(btnProof, &QPushButton::clicked, this, &TfrmDZPrint::btnProofClick);
    connect(btnCalibrate, &QPushButton::clicked, this, &TfrmDZPrint::btnCalibrateClick);
    connect(edtZoom, &QLineEdit::textChanged, this, &TfrmDZPrint::ShowOffsetStep);
    // The preview follows every value it depends on as it is changed.
    for (QSpinBox* edit : {edtLeft, edtTop, edtWidth, edtHeight})
        connect(edit, &QSpinBox::valueChanged, this, &TfrmDZPrint::RefreshPreview);
    connect(edtZoom, &QLineEdit::textChanged, this, &TfrmDZPrint::RefreshPreview);
    // One connection covers both directions: the two radio buttons share a parent and exclude each
    // other, so choosing chkVPrint toggles this one too.
    connect(chkHPrint, &QRadioButton::toggled, this, &TfrmDZPrint::RefreshPreview);
    connect(edtPrinter, &QComboBox::currentIndexChanged, this, &TfrmDZPrint::RefreshPreview);
    // Qt calls slots in the order they were connected, so the preview is drawn before the paper
    // list is filled again. Both work with the same sheet, because edtPrinterChange hands over the
    // current choice to be kept.
    connect(edtPrinter, &QComboBox::currentIndexChanged, this, &TfrmDZPrint::edtPrinterChange);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDZPrint::btnCloseClick);
    connect(bsSkinStdLabel6, &ClickableLabel::clicked, this, &TfrmDZPrint::bsSkinStdLabel6Click);
    connect(bsSkinStdLabel8, &ClickableLabel::clicked, this, &TfrmDZPrint::bsSkinStdLabel8Click);
    connect(bsSkinStdLabel7, &ClickableLabel::clicked, this, &TfrmDZPrint::bsSkinStdLabel7Click);
    connect(bsSkinStdLabel9, &ClickableLabel::clicked, this, &TfrmDZPrint::bsSkinStdLabel9Click);
    connect(Image1, &ClickableLabel::clicked, this, &TfrmDZPrint::Image1Click);
    connect(Image2, &ClickableLabel::clicked, this, &TfrmDZPrint::Image2Click);
    // The start text of edtZoom was set before its signal was connected, so the label is filled
    // once by hand.
    ShowOffsetStep();
}

void TfrmDZPrint::buildHelpPanel() {
    // Over the wizard, out of sight until a small picture is clicked.
    pImgHelp = new QFrame(this);
    pImgHelp->setObjectName(QStringLiteral("pImgHelp"));
    pImgHelp->setFrameShape(QFrame::StyledPanel);
    pImgHelp->setAutoFillBackground(true);
    pImgHelp->setCursor(Qt::PointingHandCursor);
    auto* helpCaption = new QLabel(QStringLiteral("点击关闭图示"));
    helpCaption->setObjectName(QStringLiteral("lblHelpCaption"));
    auto* helpClose = new QToolButton;
    helpClose->setObjectName(QStringLiteral("btnHelpClose"));
    helpClose->setText(QStringLiteral("×"));
    helpClose->setAutoRaise(true);
    helpClose->setToolTip(QStringLiteral("关闭图示"));
    imgHX = picture(QStringLiteral("imgHX"), LandscapeLarge);
    imgZX = picture(QStringLiteral("imgZX"), PortraitLarge);
    imgHX->hide();
    imgZX->hide();

    auto* bar = new QHBoxLayout;
    bar->addWidget(helpCaption);
    bar->addStretch();
    bar->addWidget(helpClose);
    auto* layout = new QVBoxLayout(pImgHelp);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(imgHX, 1);
    layout->addWidget(imgZX, 1);

    // The panel covers the wizard but for a margin; a large picture that would
    // not fit is shown smaller.
    adjustSize();
    const QRect area(0, 0, width() - 2 * HelpPanelLeft, height() - 2 * HelpPanelLeft);
    // The 12 and the 10 are the panel's margins set above, 6 + 6 across and 4 + 6 down, and must
    // change with them. In a dialog of 900 by 420 the area is 884 by 404; with a bar 24 high and a
    // spacing of 6, a picture gets 872 by 364.
    const QSize room(area.width() - 12, area.height() - 10 - bar->sizeHint().height() - layout->spacing());
    for (ClickableLabel* large : {imgHX, imgZX}) {
        const QPixmap pixmap = large->pixmap();
        if (!pixmap.isNull() && (pixmap.width() > room.width() || pixmap.height() > room.height()))
            large->setPixmap(pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Parked one dialog width to the left. showHelp changes just the x position, so the height and
    // the distance from the top stay as set here.
    pImgHelp->setGeometry(area.translated(-width(), HelpPanelLeft));
    pImgHelp->hide();

    connect(helpClose, &QToolButton::clicked, this, &TfrmDZPrint::pImgHelpClick);
    connect(imgHX, &ClickableLabel::clicked, this, &TfrmDZPrint::imgHXClick);
    connect(imgZX, &ClickableLabel::clicked, this, &TfrmDZPrint::imgZXClick);
}

void TfrmDZPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for instance when a minimized window
    // is restored. Loading again then would throw away what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

bool TfrmDZPrint::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees a key before the control that has the focus, so F5 and Esc work from inside
    // a field. Returning true keeps the key from the control.
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    // The panel is a plain frame without a clicked signal, so a click on its free area is caught
    // here. The close button and the two large pictures have connections of their own.
    if (watched == pImgHelp && event->type() == QEvent::MouseButtonRelease) {
        pImgHelpClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmDZPrint::FormShow() {
    LoadPrintParameters();
}

bool TfrmDZPrint::FormKeyDown(const QKeyEvent* event) {
    // Combinations with Ctrl, Alt or Meta are left to Qt, so Alt+F5 does not print. Shift is not
    // in the mask, so Shift+F5 does.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_F5:
        btnPrintClick();
        return true;
    case Qt::Key_Escape:
        // Goes through the button because click() does nothing while it is disabled: Esc cannot
        // close the wizard while printSheetToTheEnd waits for the printer. The key counts as
        // handled either way, so QDialog does not reject on its own.
        btnClose->click();
        return true;
    default:
        return false;
    }
}

void TfrmDZPrint::btnPrintClick() {
    // After a refusal the wizard stays open with its values, so that the user can correct them or
    // choose another printer.
    if (PrintFromWizard())
        accept();
}

void TfrmDZPrint::btnProofClick() {
    // The result is not needed: printed or not, the wizard stays open so that the values can be
    // adjusted and tried again.
    PrintProof();
}

void TfrmDZPrint::btnCalibrateClick() {
    CalibratePrintPosition();
}

void TfrmDZPrint::btnCloseClick() {
    reject();
}

void TfrmDZPrint::edtPrinterChange() {
    // While loading, the index changes several times. LoadPrintParameters then fills the paper
    // list itself, with the sheet stored for the template.
    if (!loading)
        fillPaperList(sheetOnScreen());
}

void TfrmDZPrint::fillPaperList(const QString& chosen) {
    // Stays empty when the printer cannot be asked. The list then holds the card's own paper and,
    // if there is one, the chosen sheet, so the wizard remains usable.
    PaperFit fit;
    try {
        withChosenPrinter([&](const PrintDevice& printer) { fit = printer.CheckPaper(); });
    } catch (const std::exception& error) {
        qWarning("the paper sizes of printer %s are not known: %s", qPrintable(edtPrinter->currentText()),
                 error.what());
    }
    edtPaper->clear();
    edtPaper->addItem(CardOwnPaperText, QString());
    // The two lists run side by side, the name to show and the medium kept as data; the loop ends
    // with the shorter one.
    for (qsizetype i = 0; i < fit.offered.size() && i < fit.offeredMedia.size(); ++i)
        edtPaper->addItem(fit.offered.at(i), fit.offeredMedia.at(i));
    // findData gives -1 for a sheet that the printer does not offer. With three offered sizes the
    // list has entries 0 to 3, so such a sheet is added as entry 4 and chosen.
    int at = chosen.isEmpty() ? 0 : edtPaper->findData(chosen);
    if (at < 0) {
        // Stored for another printer: kept, and printing tells whether this one takes it.
        edtPaper->addItem(chosen, chosen);
        at = edtPaper->count() - 1;
    }
    edtPaper->setCurrentIndex(at);
}

QString TfrmDZPrint::sheetOnScreen() const {
    return edtPaper->currentData().toString();
}

void TfrmDZPrint::Image1Click() {
    showHelp(true);
}

void TfrmDZPrint::Image2Click() {
    showHelp(false);
}

void TfrmDZPrint::showHelp(bool landscape) {
    // Sets which picture is visible on each call, so the panel never shows both, and raises the
    // panel above the controls it covers.
    pImgHelp->move(HelpPanelLeft, pImgHelp->y());
    imgHX->setVisible(landscape);
    imgZX->setVisible(!landscape);
    pImgHelp->raise();
    pImgHelp->show();
}

void TfrmDZPrint::imgHXClick() {
    pImgHelp->hide();
}

void TfrmDZPrint::imgZXClick() {
    pImgHelp->hide();
}

void TfrmDZPrint::pImgHelpClick() {
    pImgHelp->hide();
}

// Lowers the offset by 1 and stops at 0. A negative offset such as -3 stays as it is here, while
// the opposite label moves it to -2. setValue signals the change, which redraws the preview.
void TfrmDZPrint::bsSkinStdLabel6Click() {
    if (edtLeft->value() >= 1)
        edtLeft->setValue(edtLeft->value() - 1);
}

void TfrmDZPrint::bsSkinStdLabel8Click() {
    if (edtLeft->value() <= MaxPrintOffset - 1)
        edtLeft->setValue(edtLeft->value() + 1);
}

void TfrmDZPrint::bsSkinStdLabel7Click() {
    if (edtTop->value() >= 1)
        edtTop->setValue(edtTop->value() - 1);
}

void TfrmDZPrint::bsSkinStdLabel9Click() {
    if (edtTop->value() <= MaxPrintOffset - 1)
        edtTop->setValue(edtTop->value() + 1);
}

void TfrmDZPrint::LoadPrintParameters() {
    // The preview is drawn once, when every value is in place.
    struct Loading {
        TfrmDZPrint* wizard;
        explicit Loading(TfrmDZPrint* w) : wizard(w) { wizard->loading = true; }
        // Runs on the early return too. The flag must be cleared first, because RefreshPreview
        // does nothing while it is set.
        ~Loading() {
            wizard->loading = false;
            wizard->RefreshPreview();
        }
    } loadingScope(this);

    // Reset before reading, as the wizard can be shown more than once. After a failed read, saving
    // and calibrating must not work with the version of an earlier load.
    rowLoaded = false;
    picName.clear();
    cardPicture = CardPicture{};
    TemplateRow row;
    QString reason;
    // A row that does not exist and a read that fails end in the same message; the second adds the
    // database's reason.
    bool found = false;
    try {
        found = TemplateTables().readTemplate(TemplateID, row);
    } catch (const DatabaseError& error) {
        qWarning("template %d cannot be read: %s", TemplateID, error.what());
        reason = QStringLiteral("\r") + QString::fromUtf8(error.what());
    }
    if (!found) {
        DM->ShowMessageBox(TemplateNotFoundText + QString::number(TemplateID) + reason, 0);
        return;
    }
    picName = row.PicName;
    cardPicture = loadCardPicture(picName);
    edtModName->setText(row.Title);
    // A stored value outside the limits shows as it is: printing names it.
    edtWidth->showStored(row.Stored.Width);
    edtHeight->showStored(row.Stored.Height);
    edtLeft->showStored(row.Stored.Left);
    edtTop->showStored(row.Stored.Top);
    // Kept as the text on screen, so that SavePrintParameters can tell an untouched zoom from an
    // edited one by comparing strings.
    storedZoom = storedZoomText(row.Stored.Zoom);
    edtZoom->setText(storedZoom);

    edtPrinter->clear();
    edtPrinter->addItems(Printer().Printers());
    // A printer that is not installed leaves the list without a choice.
    edtPrinter->setCurrentIndex(-1);
    SelectComboItem(edtPrinter, row.sDefPrinter);

    checkChoice(chkHPrint, chkVPrint, row.HV);
    storedSheet = row.Sheet;
    // Must follow the choice of the printer, because the list holds the papers of the printer in
    // the box.
    fillPaperList(row.Sheet);
    loadedVersion = row.Version;
    // Set last, when the version and the fields belong together: from here on saving and
    // calibrating are allowed.
    rowLoaded = true;
}

double TfrmDZPrint::zoomValue() const {
    return zoomFromText(edtModName->text(), edtZoom->text());
}

// Throws PrintValueError for the first value that fails, and the callers decide how to say it:
// RefreshPreview as a notice in the preview, placementToPrint and PrintFromWizard in a message
// box.
CardPlacement TfrmDZPrint::placementOnScreen() const {
    const double zoom = zoomValue();
    checkCardSize(edtModName->text(), edtWidth->value(), edtHeight->value());
    checkPrintPosition(edtModName->text(), edtLeft->value(), edtTop->value(), zoom);
    return {edtLeft->value(), edtTop->value(), zoom, QSizeF(edtWidth->value(), edtHeight->value()),
            sheetOnScreen()};
}

QPageLayout::Orientation TfrmDZPrint::orientationOnScreen() const {
    return chkHPrint->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Runs work with the printer in the box as the program's current one and then puts the former one
// back, also when work throws. Code that needs the chosen printer has to run inside work, since
// the choice is gone once this returns.
template <typename Work> void TfrmDZPrint::withChosenPrinter(Work work) {
    PrintDevice& printer = Printer();
    struct Restore {
        PrintDevice& printer;
        const int previous;
        ~Restore() {
            // An index below 0 means that no printer was current before, so there is nothing to go
            // back to.
            if (previous < 0 || printer.PrinterIndex() == previous)
                return;
            // An exception leaving a destructor would end the program, so a failed switch is
            // logged and dropped.
            try {
                printer.SetPrinterIndex(previous);
            } catch (const std::exception& error) {
                qWarning("cannot make printer %d the current one again: %s", previous, error.what());
            }
        }
    } restore{printer, printer.PrinterIndex()};
    // Not installed: the current printer.
    SelectPrinterByName(edtPrinter->currentText());
    work(printer);
}

template <typename Print> void TfrmDZPrint::printSheetToTheEnd(Print print) {
    // waitForJobs runs an event loop, in which clicks on an enabled wizard could start a second
    // print or close it. The guard below enables it again on an exception too.
    setEnabled(false);
    struct Enable {
        QWidget* wizard;
        ~Enable() { wizard->setEnabled(true); }
    } enable{this};
    withChosenPrinter([&](PrintDevice& printer) {
        // Must come before print, because waitForJobs follows the jobs sent since this call. The
        // wait lies inside withChosenPrinter as well, so the printer stays current until its jobs
        // are settled.
        printer.CheckReady();
        print(printer);
        waitForJobs(printer);
    });
}

void TfrmDZPrint::RefreshPreview() {
    if (loading)
        return;
    CardPlacement placement;
    try {
        placement = placementOnScreen();
    } catch (const PrintValueError& error) {
        // While a value is being typed, the last card stays.
        pPreview->setNotice(QString::fromUtf8(error.what()));
        return;
    }
    // Errors of the printer or of the drawing become a notice in the preview and not a message
    // box, because this runs while the user is typing.
    try {
        withChosenPrinter([&](const PrintDevice& printer) {
            pPreview->showCard(surface, printer, orientationOnScreen(), placement, cardPicture);
        });
    } catch (const std::exception& error) {
        pPreview->setNotice(CardPreview::CannotPreviewText + QString::fromUtf8(error.what()));
    }
}

// The same check as for the preview, but the user asked for a sheet here, so the problem is shown
// in a message box. An empty result means that it has already been said.
std::optional<CardPlacement> TfrmDZPrint::placementToPrint() const {
    try {
        return placementOnScreen();
    } catch (const PrintValueError& error) {
        DM->ShowMessageBox(QString::fromUtf8(error.what()), 0);
        return std::nullopt;
    }
}

// Prints the values on screen without keeping them: neither the template's row nor ActiveTemplate
// changes. False means that the user was told of a problem or declined the paper; printer errors
// leave as exceptions.
bool TfrmDZPrint::PrintProof() {
    const std::optional<CardPlacement> onScreen = placementToPrint();
    if (!onScreen)
        return false;
    const CardPlacement& placement = *onScreen;
    if (!surface)
        throw PrintError("没有打开的请柬模板，无法打印");
    // Read again: the file may have changed since the wizard opened.
    const CardPicture proofPicture = loadCardPicture(picName);
    const QString problem =
        cardPictureProblem(proofPicture, ProofPictureMissingText, ProofPictureUnsupportedText);
    if (!problem.isEmpty()) {
        DM->ShowMessageBox(problem, 0);
        return false;
    }
    // The paper question is asked on a visit to the printer of its own, before printSheetToTheEnd
    // disables the wizard.
    bool paperTaken = false;
    withChosenPrinter([&](PrintDevice& printer) {
        paperTaken = confirmCardPaper(printer, orientationOnScreen(), placement);
    });
    if (!paperTaken)
        return false;
    // Done once the printer has finished it: a proof it refused is said as a failure.
    printSheetToTheEnd([&](PrintDevice& printer) {
        PrintPlan(*surface).PrintSheet(printer, orientationOnScreen(), placement, proofPicture.image);
    });
    return true;
}

void TfrmDZPrint::SavePrintParameters() {
    // Without a row that was read there is no version to claim and nothing to compare the fields
    // with.
    if (!rowLoaded)
        return;
    try {
        Transaction transaction;
        // Only over the version this window read: another computer's change stays.
        const qint64 savedVersion = claimTemplateVersion(TemplateID, loadedVersion);
        // Written over the row as the transaction finds it; a failed save leaves nothing behind.
        TemplateRowChange change;
        // A value the user left as it was shown stays as it is stored.
        const std::pair<std::optional<double>*, const LimitedSpinBox*> boxes[] = {{&change.Width, edtWidth},
                                                                                  {&change.Height, edtHeight},
                                                                                  {&change.Left, edtLeft},
                                                                                  {&change.Top, edtTop}};
        for (const auto& [column, box] : boxes)
            if (box->changedSinceStored())
                *column = box->value();
        // A changed zoom is rounded to a whole number: 5.6 is stored as 6, and 2.5 as 2, since
        // nearbyint by default rounds halves to the even neighbour. An untouched zoom is left out
        // of the change and so keeps its decimals.
        if (edtZoom->text() != storedZoom)
            change.Zoom = int(std::nearbyint(zoomValue()));
        // Printer and orientation are written without a comparison, while the sheet is left out
        // when it is the one loaded or last saved.
        change.sDefPrinter = edtPrinter->currentText();
        change.HV = chkHPrint->isChecked();
        if (sheetOnScreen() != storedSheet)
            change.Sheet = sheetOnScreen();
        TemplateTables().writeTemplate(TemplateID, change, transaction);
        transaction.commit();
        // Taken over after the commit. Had it been set earlier, a failed commit would leave the
        // wizard with a version the row does not have, and its next save would be refused as a
        // change from elsewhere.
        loadedVersion = savedVersion;
        storedSheet = sheetOnScreen();
    } catch (const TemplateChanged& changed) {
        // Neither failure is passed on to the caller: PrintFromWizard goes on and prints the card
        // with the values on screen.
        DM->ShowMessageBox(wizardTemplateChangedText(changed), 0);
    } catch (const std::exception& error) {
        DM->ShowMessageBox(SaveFailedText + QString::fromUtf8(error.what()), 0);
    }
}

// Checks, saves, then prints. Unlike a proof, it does not go through withChosenPrinter, so the
// chosen printer stays the program's current one afterwards. False keeps the wizard open.
bool TfrmDZPrint::PrintFromWizard() {
    double zoom = 0;
    // Checked before anything is stored, so a value out of range reaches neither the template nor
    // ActiveTemplate.
    try {
        zoom = placementOnScreen().Zoom;
    } catch (const PrintValueError& error) {
        DM->ShowMessageBox(QString::fromUtf8(error.what()), 0);
        return false;
    }
    if (!surface)
        throw PrintError("没有打开的请柬模板，无法打印");
    // The printer in the box, else the current one; without either nothing is stored or printed, and
    // the wizard stays open for a choice.
    if (!Printer().Printers().contains(edtPrinter->currentText()))
        if (const QString problem = NoPrinterChosenText(Printer(), PrinterBoxCaption); !problem.isEmpty()) {
            DM->ShowMessageBox(NoPrinterText + problem, 0);
            return false;
        }

    ActiveTemplate.HV = chkHPrint->isChecked();
    // Comes before the question about the paper, so the parameters stay saved when the user then
    // decides not to print.
    SavePrintParameters();
    // Not found: the current printer prints.
    SelectPrinterByName(edtPrinter->currentText());
    // The program prints with these values from now on. They must be in place before the paper
    // check and PrintSheet below, as neither call is handed the fields of the wizard.
    ActiveTemplate.Zoom = zoom;
    ActiveTemplate.Left = edtLeft->value();
    ActiveTemplate.Top = edtTop->value();
    ActiveTemplate.CardSizeMm = QSizeF(edtWidth->value(), edtHeight->value());
    ActiveTemplate.Sheet = sheetOnScreen();
    // A printer that does not list the card's paper prints it only when the user says so.
    if (!confirmCardPaper(Printer(), ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait,
                          CardPlacement::Active()))
        return false;

    // On when nothing is set. A card of 240 by 170 mm gets a form of 2400 by 1700 tenths in
    // portrait and 1700 by 2400 in landscape, named after the template. ApplyTemplatePaper logs
    // its errors and returns true, so the card is printed even when the form could not be set.
    if (settingToBool(ReadSetting(QString(), SettingKeys::MainSection, SettingKeys::AutoPaper, true), true)) {
        // Tenths of a millimetre; in landscape the card's height is the paper's width.
        if (chkVPrint->isChecked())
            ApplyTemplatePaper(edtWidth->value() * 10, edtHeight->value() * 10, edtModName->text());
        else
            ApplyTemplatePaper(edtHeight->value() * 10, edtWidth->value() * 10, edtModName->text());
    }

    surface->PrintSheet(ActiveTemplate.HV ? QPageLayout::Landscape : QPageLayout::Portrait);
    return true;
}

void TfrmDZPrint::ShowOffsetStep() {
    bool isNumber = false;
    // Reads the text directly and not through zoomValue, which throws: this runs on each change of
    // the text, and a half-typed zoom is no error here. The label is then blank, while a step of
    // 0.25 mm shows as "1 = 0.250 mm".
    const double zoom = edtZoom->text().toDouble(&isNumber);
    if (!isNumber || zoom < MinPrintZoom || zoom > MaxPrintZoom) {
        lblOffsetStep->clear();
        return;
    }
    lblOffsetStep->setText(
        QStringLiteral("1 = %1 mm").arg(offsetStepMm(zoom, ScreenLogicalDpi()), 0, 'f', 3));
}

// Works in a fixed order: check the values, record the sheet, print it and wait, ask for four
// distances, compute, confirm, store, and show the new values. The template's row is unchanged
// until storeCalibration, so cancelling a question leaves the print values as they were.
bool TfrmDZPrint::CalibratePrintPosition() {
    // The measurement is stored over the version the sheet was printed at.
    if (!rowLoaded) {
        DM->ShowMessageBox(TemplateNotFoundText + QString::number(TemplateID), 0);
        return false;
    }
    const std::optional<CardPlacement> onScreen = placementToPrint();
    if (!onScreen)
        return false;
    const CardPlacement& placement = *onScreen;
    // Only on the printer chosen here: a sheet on another one measures nothing of this one.
    if (edtPrinter->currentIndex() < 0 || !Printer().Printers().contains(edtPrinter->currentText())) {
        DM->ShowMessageBox(CalibrateNoPrinterText, 0);
        return false;
    }
    bool paperTaken = false;
    withChosenPrinter([&](PrintDevice& printer) {
        paperTaken = confirmCardPaper(printer, orientationOnScreen(), placement);
    });
    if (!paperTaken)
        return false;
    // Kept as the template's last sheet, so that `qingjian calibrate --measured` works from the values
    // on screen too when the question below is cancelled.
    CalibrationSheetRecord sheet = calibrationSheetRecord(placement, loadedVersion);
    // Done before printing, so that no paper is used when the record cannot be written.
    try {
        recordCalibrationSheet(SystemInfomation.AppPath, TemplateID, sheet);
    } catch (const std::exception& error) {
        DM->ShowMessageBox(CalibrateRecordFailedText + QString::fromUtf8(error.what()), 0);
        return false;
    }
    // The numbers are asked for once the printer has finished the sheet: a sheet it refused is said first.
    try {
        printSheetToTheEnd([&](PrintDevice& printer) {
            printCalibrationSheet(printer, orientationOnScreen(), placement, sheet.Version);
        });
    } catch (const std::exception& error) {
        DM->ShowMessageBox(CalibrateNotPrintedText + QString::fromUtf8(error.what()), 0);
        return false;
    }

    const QSizeF& card = placement.CardSizeMm;
    // The longer side bounds the four answers, so a card of 240 by 170 mm accepts 0 to 240. The
    // suggested numbers are where the crosses belong: with a margin of 20 mm, A lies at 20 and 20,
    // and B at 220 and 150. A print that is exactly in place needs no change to them.
    const double highest = std::max(card.width(), card.height());
    const std::optional<QList<double>> numbers = Dialogs::inputNumbers(
        CalibrateTitle, CalibratePrompt,
        {{QStringLiteral("十字A到纸左边："), CalibrationMarginMm, 0, highest},
         {QStringLiteral("十字A到纸上边："), CalibrationMarginMm, 0, highest},
         {QStringLiteral("十字B到纸左边："), card.width() - CalibrationMarginMm, 0, highest},
         {QStringLiteral("十字B到纸上边："), card.height() - CalibrationMarginMm, 0, highest}});
    if (!numbers || numbers->size() != 4)
        return false;
    // The order is fixed by the questions above and expected by calibrateSheet: A from the left, A
    // from the top, B from the left, B from the top.
    const double measured[4] = {numbers->at(0), numbers->at(1), numbers->at(2), numbers->at(3)};
    QString problem;
    const std::optional<Calibration> result = calibrateSheet(placement, measured, &problem);
    if (!result) {
        DM->ShowMessageBox(problem, 0);
        return false;
    }
    // Sets the values the sheet was printed with beside the new ones, so that the user can judge
    // them before anything is stored.
    const QString report = calibrationReport(printSettingsOf(placement), *result);
    if (!Dialogs::message(MessageKind::Confirmation, report + CalibrateConfirmText))
        return false;

    // Stored as the wizard's save stores, over the version the sheet was printed at: after a change
    // from elsewhere the measurement belongs to values the template no longer has. The zoom keeps its
    // decimal, which the save of a typed zoom would round.
    const PrintSettings& settings = result->settings;
    try {
        // Returns the row's new version. Keeping it lets a later save from this window pass the
        // version check and not be taken for a conflict.
        loadedVersion = storeCalibration(TemplateID, sheet.Version, settings);
    } catch (const TemplateChanged& changed) {
        DM->ShowMessageBox(wizardTemplateChangedText(changed), 0);
        return false;
    } catch (const std::exception& error) {
        DM->ShowMessageBox(SaveFailedText + QString::fromUtf8(error.what()), 0);
        return false;
    }
    // The template's new version refuses the sheet anyway; the mark says why.
    sheet.Used = true;
    try {
        recordCalibrationSheet(SystemInfomation.AppPath, TemplateID, sheet);
    } catch (const std::exception& error) {
        // The new values are stored by now, so a mark that cannot be written is logged and does
        // not turn the result into a failure.
        qWarning("the calibration sheet of template %d cannot be marked as measured: %s", TemplateID,
                 error.what());
    }
    // The new values are shown as stored ones and not as edits, and storedZoom is set to the same
    // text as the field. Otherwise the next save would count the zoom as changed and round it.
    edtLeft->showStored(settings.Left);
    edtTop->showStored(settings.Top);
    storedZoom = QString::number(settings.Zoom);
    edtZoom->setText(storedZoom);
    // What the main window prints with from now on, as printing from here sets it.
    if (ActiveTemplate.TabID == TemplateID) {
        // Skipped when the active template is a different one, whose position must not take over
        // the values measured here.
        ActiveTemplate.Left = settings.Left;
        ActiveTemplate.Top = settings.Top;
        ActiveTemplate.Zoom = settings.Zoom;
    }
    return true;
}
