#include "TfrmMain.h"

#include "AppState.h"
#include "Controls.h"
#include "GuestListModel.h"
#include "GuestListPanel.h"
#include "HeapPages.h"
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
#include "WindowBatch.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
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
    // The start-up step runs as soon as the window has been shown (the event loop's next turn).
    timDataInit->setInterval(0);
    timDataInit->setSingleShot(true);
    connect(timDataInit, &QTimer::timeout, this, &TfrmMain::timDataInitTimer);
    timSaveWording = new QTimer(this);
    timSaveWording->setObjectName(QStringLiteral("timSaveWording"));
    timSaveWording->setInterval(GuestListPanel::SaveDelayMs);
    timSaveWording->setSingleShot(true);
    connect(timSaveWording, &QTimer::timeout, this, &TfrmMain::storeWordingNow);
    // While the printing system holds cards of an earlier batch, they are looked up now and then.
    timFollowJobs = new QTimer(this);
    timFollowJobs->setObjectName(QStringLiteral("timFollowJobs"));
    timFollowJobs->setInterval(5000);
    connect(timFollowJobs, &QTimer::timeout, this, [this] { followSentCards(false); });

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
    // A guest removed from the list is no longer shown on the card.
    QAbstractItemModel* guests = &guestPanel->guests();
    connect(guests, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, guests](const QModelIndex&, int first, int last) {
                QStringList removed;
                for (int row = first; row <= last; ++row)
                    removed << guests->index(row, 0).data().toString();
                QTimer::singleShot(0, this, [this, removed] { guestsRemoved(removed); });
            });
    // The panel answers its own buttons; a click on a name fills the card's guest.
    connect(guestPanel, &GuestListPanel::nameClicked, this, &TfrmMain::SYRListListBoxClick);
    connect(btnCancelBatch, &QPushButton::clicked, this, &TfrmMain::btnCancelBatchClick);

    // FormCreate: the program folder.
    SystemInfomation.AppPath = programFolder();
}

TfrmMain::~TfrmMain() = default;

bool TfrmMain::batchInProgress() const {
    return batch != nullptr;
}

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
    chkShowDYFrm->setAccessibleName(chkShowDYFrm->text());
    chkShowDYFrm->setToolTip(
        QStringLiteral("勾选后，单张打印先打开“单张打印向导”，可调整尺寸、偏移、缩放和打印机；"
                       "不勾选则直接打印"));
    chkBigDate->setAccessibleName(chkBigDate->text());
    chkBigDate->setToolTip(
        QStringLiteral("勾选后，请柬上的公历年、月、日用中文大写数字，不勾选则用阿拉伯数字"));
    // Usable only once a template is open.
    chkBigDate->setEnabled(false);
    workStrip->addWidget(chkShowDYFrm);
    workStrip->addWidget(chkBigDate);
    workStrip->addStretch(1);
    top->addWidget(grpWork, 1);

    // Right: the invitees, and the link to the calendar under them.
    guestPanel = new GuestListPanel(this);
    lblCalendar = new ClickableLabel(QStringLiteral("查看万年历"), this);
    lblCalendar->setObjectName(QStringLiteral("lblCalendar"));
    QFont underlined = lblCalendar->font();
    underlined.setUnderline(true);
    lblCalendar->setFont(underlined);
    paintRed(lblCalendar);
    lblCalendar->setCursor(Qt::PointingHandCursor);
    lblCalendar->setToolTip(QStringLiteral("打开万年历，查看农历日期，并可把选中的日子用作请柬上的婚期"));
    guestPanel->addToStrip(lblCalendar);
    top->addWidget(guestPanel);

    const auto makeButton = [](QWidget* owner, const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, owner);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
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
    lblModList->setBuddy(edtModList);
    edtModList->setToolTip(QStringLiteral("选择要填写和打印的请柬样式"));
    commands->addWidget(lblModList);
    commands->addWidget(edtModList, 1);
    btnDesign = makeButton(bottom, "btnDesign", QStringLiteral("设计该样式"));
    btnNewTemplate = makeButton(bottom, "btnNewTemplate", QStringLiteral("新建样式"));
    btnPreview = makeButton(bottom, "btnPreview", QStringLiteral("打印预览"));
    bsSkinButton3 = makeButton(bottom, "bsSkinButton3", QStringLiteral("单张打印"));
    bsSkinButton4 = makeButton(bottom, "bsSkinButton4", QStringLiteral("批量打印"));
    bsSkinButton2 = makeButton(bottom, "bsSkinButton2", QStringLiteral("退出程序"));
    btnDesign->setToolTip(QStringLiteral("在设计窗口中修改当前样式：底图、各项文字的位置和字体"));
    btnNewTemplate->setToolTip(QStringLiteral("用自己的请柬扫描图片新建一个样式"));
    btnPreview->setToolTip(QStringLiteral("按当前打印机预览请柬打印出来的样子"));
    bsSkinButton3->setToolTip(QStringLiteral("打印一张请柬；勾选“打印时弹出打印选项框”时先打开单张打印向导"));
    bsSkinButton4->setToolTip(QStringLiteral("为受邀人列表中每位已勾选的亲友各打印一张请柬"));
    bsSkinButton2->setToolTip(QStringLiteral("保存填写的内容和受邀人列表，然后退出"));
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
    pHint->resize(HintPanelSize);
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
    btnCancelBatch->setToolTip(QStringLiteral("停止批量打印，还没开始打印的请柬不再打印"));
    btnCancelBatch->hide();
    hint->addWidget(lblHint);
    hint->addWidget(ProcessHint);
    hint->addWidget(btnCancelBatch, 0, Qt::AlignCenter);
    pHint->hide();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHintPanel();
}

void TfrmMain::placeHintPanel() {
    const bool following = batch && batch->sendingDone;
    pHint->move((width() - pHint->width()) / 2, following ? 4 : (height() - pHint->height()) / 2);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown) {
        shown = true;
        FormShow();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A batch that is handing its cards to the printer ends first. One whose cards are all with the
    // printer may be left: the record keeps its jobs, and the next start looks them up.
    if (batch && batch->run && batch->run->isSending()) {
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
    guestPanel->load();
    followSentCards(true);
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
    // The entries go into the list's model in one step: a long list is not laid out once per entry.
    TemplateIds.reserve(rows.size());
    QList<QStandardItem*> entries;
    entries.reserve(rows.size());
    for (const TemplateRow& row : std::as_const(rows)) {
        auto* entry = new QStandardItem(row.Title);
        entry->setToolTip(row.Title);
        entries.append(entry);
        TemplateIds.append(row.TabID);
    }
    // The combo box's own model, which the window never replaces.
    static_cast<QStandardItemModel*>(edtModList->model())->invisibleRootItem()->appendRows(entries);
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
    mapHeapAhead(items.size() * HeapPerItemControl);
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
    // What is typed is remembered a moment later, not only at close.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, &TfrmMain::wordingChanged);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        connect(combo, &QComboBox::currentTextChanged, this, &TfrmMain::wordingChanged);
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
    timSaveWording->stop();
    try {
        StoreItemTexts();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    try {
        guestPanel->saveAtClose();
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
