#include "TfrmMain.h"

#include "AppState.h"
#include "Controls.h"
#include "InviteeRecord.h"
#include "ItemScrollBox.h"
#include "JpegImage.h"
#include "PictureStore.h"
#include "ProductConfig.h"
#include "ProgramFiles.h"
#include "Schema.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TComponesInfoFile.h"
#include "TDM.h"
#include "TItem.h"
#include "TemplateTables.h"
#include "TfrmCalendar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void paintRed(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    palette.setColor(QPalette::Text, Qt::red);
    palette.setColor(QPalette::ButtonText, Qt::red);
    widget->setPalette(palette);
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("结婚请柬打印软件"));
    buildLayout();
    resize(1041, 659);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    timDataInit = new QTimer(this);
    timDataInit->setObjectName(QStringLiteral("timDataInit"));
    timDataInit->setInterval(300);
    timDataInit->setSingleShot(true);
    connect(timDataInit, &QTimer::timeout, this, &TfrmMain::timDataInitTimer);

    connect(edtModList, &QComboBox::currentIndexChanged, this, &TfrmMain::edtModListChange);
    connect(chkShowDYFrm, &QCheckBox::toggled, this, &TfrmMain::chkShowDYFrmClick);
    connect(chkBigDate, &QCheckBox::toggled, this, &TfrmMain::chkBigDateClick);
    connect(lblCalendar, &ClickableLabel::clicked, this, &TfrmMain::lblCalendarClick);
    connect(bsSkinButton2, &QPushButton::clicked, this, &TfrmMain::bsSkinButton2Click);
    connect(btnDesign, &QPushButton::clicked, this, &TfrmMain::btnDesignClick);
    connect(btnNewTemplate, &QPushButton::clicked, this, &TfrmMain::btnNewTemplateClick);
    connect(bsSkinButton3, &QPushButton::clicked, this, &TfrmMain::bsSkinButton3Click);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmMain::btnPreviewClick);
    connect(bsSkinButton4, &QPushButton::clicked, this, &TfrmMain::bsSkinButton4Click);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMain::btnAddClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmMain::btnImportClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmMain::btnDelClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmMain::btnClearClick);
    connect(chkSelect, &QCheckBox::toggled, this, &TfrmMain::chkSelectClick);
    connect(SYRList, &QListWidget::itemClicked, this, &TfrmMain::SYRListListBoxClick);
    connect(btnCancelBatch, &QPushButton::clicked, this, &TfrmMain::btnCancelBatchClick);

    // FormCreate: the program folder.
    SystemInfomation.AppPath = programFolder();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::buildLayout() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);

    // Left: the work area with the card.
    grpWork = new QGroupBox(QStringLiteral("请柬填写工作区[在文本框内输入请柬内容]"), this);
    grpWork->setObjectName(QStringLiteral("grpWork"));
    auto* work = new QVBoxLayout(grpWork);
    work->setContentsMargins(4, 4, 4, 4);
    ScrollBox = new ItemScrollBox(grpWork);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    QPalette silver = ScrollBox->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    ScrollBox->setPalette(silver);
    ScrollBox->canvas()->setPalette(silver);
    ScrollBox->canvas()->setAutoFillBackground(true);
    imgMod = new QLabel(ScrollBox->canvas());
    imgMod->setObjectName(QStringLiteral("imgMod"));
    imgMod->move(0, 0);
    work->addWidget(ScrollBox, 1);
    // The two switches sit in the work area's bottom strip, in view whatever the scrolling.
    QWidget* strip = ScrollBox->bottomStrip();
    auto* workStrip = new QHBoxLayout(strip);
    workStrip->setContentsMargins(4, 2, 4, 2);
    chkShowDYFrm = new QCheckBox(QStringLiteral("打印时弹出打印选项框"), strip);
    chkShowDYFrm->setObjectName(QStringLiteral("chkShowDYFrm"));
    chkBigDate = new QCheckBox(QStringLiteral("日期大写"), strip);
    chkBigDate->setObjectName(QStringLiteral("chkBigDate"));
    // Usable only once a template is open.
    chkBigDate->setEnabled(false);
    workStrip->addWidget(chkShowDYFrm);
    workStrip->addWidget(chkBigDate);
    workStrip->addStretch(1);
    top->addWidget(grpWork, 1);

    // Right: the invitees.
    grpGuests = new QGroupBox(QStringLiteral("受邀人列表"), this);
    grpGuests->setObjectName(QStringLiteral("grpGuests"));
    grpGuests->setFixedWidth(226);
    auto* guests = new QVBoxLayout(grpGuests);
    guests->setContentsMargins(4, 4, 4, 4);
    SYRList = new QListWidget(grpGuests);
    SYRList->setObjectName(QStringLiteral("SYRList"));
    SYRList->setFont(pixelFont(QStringLiteral("宋体"), 14));
    SYRList->setSelectionMode(QAbstractItemView::SingleSelection);
    guests->addWidget(SYRList, 1);
    lblGuestCount = new QLabel(grpGuests);
    lblGuestCount->setObjectName(QStringLiteral("lblGuestCount"));
    guests->addWidget(lblGuestCount);
    guestRecord = new InviteeRecord(SYRList, lblGuestCount);
    auto* guestStrip = new QHBoxLayout;
    chkSelect = new QCheckBox(QStringLiteral("全选/取消全选"), grpGuests);
    chkSelect->setObjectName(QStringLiteral("chkSelect"));
    lblCalendar = new ClickableLabel(QStringLiteral("查看万年历"), grpGuests);
    lblCalendar->setObjectName(QStringLiteral("lblCalendar"));
    QFont underlined = lblCalendar->font();
    underlined.setUnderline(true);
    lblCalendar->setFont(underlined);
    paintRed(lblCalendar);
    lblCalendar->setCursor(Qt::PointingHandCursor);
    guestStrip->addWidget(chkSelect);
    guestStrip->addStretch(1);
    guestStrip->addWidget(lblCalendar);
    guests->addLayout(guestStrip);
    auto* guestButtons = new QHBoxLayout;
    guestButtons->setSpacing(2);
    const auto makeButton = [](QWidget* owner, const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, owner);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    btnAdd = makeButton(grpGuests, "btnAdd", QStringLiteral("添加"));
    btnImport = makeButton(grpGuests, "btnImport", QStringLiteral("导入"));
    btnDel = makeButton(grpGuests, "btnDel", QStringLiteral("删除"));
    btnClear = makeButton(grpGuests, "btnClear", QStringLiteral("清空"));
    for (QPushButton* button : {btnAdd, btnImport, btnDel, btnClear}) {
        button->setMinimumWidth(40);
        guestButtons->addWidget(button);
    }
    guests->addLayout(guestButtons);
    top->addWidget(grpGuests);

    // Bottom: the template list and the commands.
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("pBottom"));
    bottom->setFrameShape(QFrame::StyledPanel);
    auto* commands = new QHBoxLayout(bottom);
    commands->setContentsMargins(6, 4, 6, 4);
    lblModList = new QLabel(QStringLiteral("请选择请柬的样式："), bottom);
    lblModList->setObjectName(QStringLiteral("lblModList"));
    lblModList->setFont(pixelFont(lblModList->font().family(), 35, true));
    paintRed(lblModList);
    edtModList = new QComboBox(bottom);
    edtModList->setObjectName(QStringLiteral("edtModList"));
    edtModList->setEditable(false);
    edtModList->setFont(pixelFont(edtModList->font().family(), 35, true));
    paintRed(edtModList);
    // The entries of the open list look like the closed box.
    edtModList->view()->setFont(edtModList->font());
    paintRed(edtModList->view());
    edtModList->setMinimumWidth(180);
    commands->addWidget(lblModList);
    commands->addWidget(edtModList, 1);
    btnDesign = makeButton(bottom, "btnDesign", QStringLiteral("设计该样式"));
    btnNewTemplate = makeButton(bottom, "btnNewTemplate", QStringLiteral("新建样式"));
    btnPreview = makeButton(bottom, "btnPreview", QStringLiteral("打印预览"));
    bsSkinButton3 = makeButton(bottom, "bsSkinButton3", QStringLiteral("单张打印"));
    bsSkinButton4 = makeButton(bottom, "bsSkinButton4", QStringLiteral("批量打印"));
    bsSkinButton2 = makeButton(bottom, "bsSkinButton2", QStringLiteral("退出程序"));
    for (QPushButton* button :
         {btnDesign, btnNewTemplate, btnPreview, bsSkinButton3, bsSkinButton4, bsSkinButton2}) {
        button->setMinimumHeight(40);
        commands->addWidget(button);
    }
    root->addWidget(bottom);

    // Centre: the progress panel, shown while a batch prints.
    pHint = new QFrame(this);
    pHint->setObjectName(QStringLiteral("pHint"));
    pHint->setFrameShape(QFrame::Panel);
    pHint->setFrameShadow(QFrame::Raised);
    pHint->setAutoFillBackground(true);
    pHint->resize(400, 130);
    auto* hint = new QVBoxLayout(pHint);
    lblHint = new QLabel(QStringLiteral("提示..."), pHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setAlignment(Qt::AlignCenter);
    ProcessHint = new QProgressBar(pHint);
    ProcessHint->setObjectName(QStringLiteral("ProcessHint"));
    ProcessHint->setRange(0, 100);
    ProcessHint->hide();
    btnCancelBatch = new QPushButton(QStringLiteral("取消批量打印"), pHint);
    btnCancelBatch->setObjectName(QStringLiteral("btnCancelBatch"));
    btnCancelBatch->hide();
    hint->addWidget(lblHint);
    hint->addWidget(ProcessHint);
    hint->addWidget(btnCancelBatch, 0, Qt::AlignCenter);
    pHint->hide();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    pHint->move((width() - pHint->width()) / 2, (height() - pHint->height()) / 2);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown) {
        shown = true;
        FormShow();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A batch under way ends first; its cards are being handed to the printer.
    if (batchRunning) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfrmMain::FormShow() {
    // The product configuration is read before connecting: it decides whether the
    // templates are on the template server or in the database file, and
    // SqlServerMode is set before the first statement runs.
    const ProductConfig config = ProductConfig::load(SystemInfomation.AppPath + ProductConfigFileName);
    if (!DM->ConnectConfigured(config))
        return;
    timDataInit->start();
}

void TfrmMain::timDataInitTimer() {
    timDataInit->stop();

    // Settings that cannot be read leave every remembered value at its default: say so once.
    // The file is then left alone too: this run neither reads nor writes it.
    if (const QString problem = SettingsFileProblem(); !problem.isEmpty()) {
        DM->ShowMessageBox(SettingsUnreadableText + problem, 0);
        settingsLeftAlone = std::make_unique<SettingsReadOnlyScope>();
    }

    LoadTemplateList();
    // A word stored by hand where the position belongs opens the first template.
    const int n =
        settingToInt(ReadSetting(QString(), SettingKeys::MainSection, SettingKeys::DefaultTemplate, 0), 0);
    chkBigDate->setEnabled(false);
    bool opened = false;
    if (n >= 0 && n < edtModList->count()) {
        {
            const QSignalBlocker blocker(edtModList);
            edtModList->setCurrentIndex(n);
        }
        opened = openListedTemplate(n);
    }
    if (opened) {
        chkBigDate->setEnabled(true);
        setCheckedAndRun(
            chkBigDate,
            settingToBool(ReadSetting(QString(), SettingKeys::MainSection, SettingKeys::BigDate, true), true),
            &TfrmMain::chkBigDateClick);
    }
    setCheckedAndRun(
        chkShowDYFrm,
        settingToBool(ReadSetting(QString(), SettingKeys::MainSection, SettingKeys::ShowPrintWizard, true),
                      true),
        &TfrmMain::chkShowDYFrmClick);
    loadInviteeList();
    setCheckedAndRun(chkSelect, true, &TfrmMain::chkSelectClick);
    // The check marks and cards of the last run, over the all-checked start, so that a stopped batch goes on
    // after a restart.
    guestRecord->load();
}

void TfrmMain::setCheckedAndRun(QCheckBox* box, bool checked, void (TfrmMain::*handler)()) {
    {
        const QSignalBlocker blocker(box);
        box->setChecked(checked);
    }
    (this->*handler)();
}

void TfrmMain::LoadTemplateList() {
    const QSignalBlocker blocker(edtModList);
    edtModList->clear();
    TemplateIds.clear();
    // A list that cannot be read is no empty list: the user is told why.
    QList<TemplateRow> rows;
    try {
        rows = TemplateTables().readTemplateList();
    } catch (const DatabaseError& error) {
        qWarning("the template list cannot be read: %s", error.what());
        DM->ShowMessageBox(TemplateListFailedText + databaseProblem(error), 0);
    }
    TemplateIds.reserve(rows.size());
    for (const TemplateRow& row : std::as_const(rows)) {
        edtModList->addItem(row.Title);
        edtModList->setItemData(edtModList->count() - 1, row.Title, Qt::ToolTipRole);
        TemplateIds.append(row.TabID);
    }
    edtModList->setCurrentIndex(-1);
}

void TfrmMain::OpenTemplate(int TabID) {
    // Everything is read before anything changes: a template that cannot be read
    // leaves the one in use as it was, on the card and in ActiveTemplate.
    const TemplateTables tables;
    TemplateRow row;
    if (!tables.readTemplate(TabID, row))
        throw DatabaseError(QStringLiteral("模板 %1 不存在").arg(TabID).toStdString());
    // Zoom is read as a whole number, rounded half to even.
    const TActiveTemplate opened = row.opened();
    const QString& picName = row.PicName;
    // The items are read once: their rows make the controls and lay them out.
    std::vector<TemplateItemRow> items = tables.readItems(TabID);

    ActiveTemplate = opened;
    if (showsCard) {
        // On the template server a picture this computer lacks comes from the database.
        try {
            fetchMissingPicture(picName);
        } catch (const std::exception& error) {
            qWarning("picture %s not fetched from the database: %s", qPrintable(picName), error.what());
        }
        loadPicture(picName);
    }
    for (const TemplateItemRow& itemRow : items) {
        // Hidden items get no control of their own.
        if (itemRow.Hidden)
            continue;
        TItem item;
        item.Note = itemRow.Note;
        item.Text = itemRow.Text;
        item.iContrlType = itemRow.iContrlType;
        CreateInputControl(item, false);
    }

    // Nothing may use the old surface while the new one is laid out.
    MainSurface.reset();
    ItemBackColor = MainItemBackColor;
    MainSurface = std::make_unique<TEmbedPrintEdit>(ScrollBox, TabID, TComponesInfoFile::toRecords(items));
    ScrollBox->fitCanvas();
    FillItemDefaults();
    // At the window's size the big list shows only the start of a long title.
    edtModList->setToolTip(edtModList->currentText());

    WriteSetting(QString(), SettingKeys::MainSection, SettingKeys::DefaultTemplate,
                 edtModList->currentIndex());
}

void TfrmMain::loadPicture(const QString& PicName) {
    const QString path = pictureFolder() + PicName;
    const JpegLoadResult picture = loadJpegFile(path);
    switch (picture.status) {
    case JpegLoadStatus::Ok:
        imgMod->setPixmap(QPixmap::fromImage(picture.image));
        imgMod->resize(picture.image.size());
        break;
    case JpegLoadStatus::Missing:
        DM->ShowMessageBox(PictureMissingText + path, 0);
        break;
    case JpegLoadStatus::Unsupported:
        DM->ShowMessageBox(PictureUnsupportedText + path, 0);
        break;
    }
}

void TfrmMain::CreateInputControl(const TItem& Item, bool Visible) {
    if (ScrollBox->findComponent(Item.Note))
        return;
    // The main window shows the text kinds; marker shapes belong to the designer.
    const std::optional<ControlKind> kind = itemControlKind(Item.iContrlType);
    if (!kind || *kind == ControlKind::Shape)
        return;
    // Made on the canvas and named before the box takes it over, the control is
    // indexed once under its name.
    QWidget* control = createItemControl(*kind, ScrollBox->canvas());
    control->setObjectName(Item.Note);
    control->setVisible(Visible);
    ScrollBox->adopt(control);
    setControlFlat(control, true);
    setControlColors(control, Qt::white, Qt::blue);
    setControlHint(control, Item.Note);
}

void TfrmMain::edtModListChange() {
    const int p = edtModList->currentIndex();
    if (p >= 0 && p < TemplateIds.size())
        openListedTemplate(p);
}

bool TfrmMain::openListedTemplate(int position) {
    try {
        OpenTemplate(TemplateIds.at(position));
        return true;
    } catch (const DatabaseError& error) {
        // The card still shows the template in use, and so does the list.
        {
            const QSignalBlocker blocker(edtModList);
            edtModList->setCurrentIndex(MainSurface ? int(TemplateIds.indexOf(ActiveTemplate.TabID)) : -1);
        }
        qWarning("cannot open template %d: %s", TemplateIds.at(position), error.what());
        DM->ShowMessageBox(TemplateOpenFailedText + databaseProblem(error), 0);
        return false;
    }
}

void TfrmMain::chkShowDYFrmClick() {
    WriteSetting(QString(), SettingKeys::MainSection, SettingKeys::ShowPrintWizard,
                 chkShowDYFrm->isChecked());
}

void TfrmMain::lblCalendarClick() {
    const QString path = SystemInfomation.AppPath + QStringLiteral("Calendar.exe");
    const QFileInfo info(path);
    if (!info.exists()) {
        // Without an outside calendar program, the program's own calendar; one at a time.
        auto* calendar = findChild<TfrmCalendar*>(QString(), Qt::FindDirectChildrenOnly);
        if (!calendar) {
            calendar = new TfrmCalendar(this);
            calendar->setAttribute(Qt::WA_DeleteOnClose);
            calendar->setWindowModality(Qt::WindowModal);
            connect(calendar, &TfrmCalendar::weddingDateChosen, this, &TfrmMain::SetWeddingDate);
            // It opens on the day the card holds.
            if (const std::optional<QDate> date = cardDate())
                calendar->setSelectedDate(*date);
        }
        calendar->show();
        calendar->raise();
        calendar->activateWindow();
        return;
    }
    // A program we can run directly is started; anything else goes to the desktop.
    if (!(info.isExecutable() && QProcess::startDetached(path, {})))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TfrmMain::bsSkinButton2Click() {
    close();
}

void TfrmMain::FormClose() {
    // Closing always succeeds. What cannot be written stays on disk as it was,
    // and the user is told so.
    QString failure;
    try {
        StoreItemTexts();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    guestRecord->flush();
    try {
        saveInviteeList();
        // The next start opens this template; without the list saved, the one remembered before.
        WriteSetting(QString(), SettingKeys::MainSection, SettingKeys::DefaultTemplate,
                     edtModList->currentIndex());
    } catch (const std::exception& error) {
        if (failure.isEmpty())
            failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        DM->ShowMessageBox(SettingsNotSavedText + failure, 0);
}
