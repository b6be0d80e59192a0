#pragma once

#include "MainWindowTexts.h"
#include "Query.h"
#include "Settings.h"
#include "TEmbedPrintEdit.h"
#include "TemplateLimits.h"

#include <QDate>
#include <QSize>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

class ClickableLabel;
class GuestListPanel;
class ItemScrollBox;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TItem;

// The main window: the card of the template in use with its input controls on
// the left, the invitee list on the right, the template list and the print
// commands at the bottom.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    void LoadTemplateList();
    void OpenTemplate(int TabID);
    void CreateInputControl(const TItem& Item, bool Visible);

    // The wording on the card: lists and default texts of the date and time items
    // and the remembered wording, filled at every opening; stored at close.
    void FillItemDefaults();
    void StoreItemTexts();
    // The wording remembered for an item code ("Setting.ini", [QJDATA]).
    static QString RememberedWording(const QString& code);
    // A number text as the date switch wants it: as it is, or in upper-case numerals.
    QString DatePartText(const QString& number) const;
    // Writes one day into the date items at once: the year (YEAR, YEAR1), Gregorian month and day, lunar
    // month and day, and weekday, each as the filling writes it. Items the template lacks are skipped.
    void SetWeddingDate(const QDate& date);

    // Handlers.
    void FormShow();
    void timDataInitTimer();
    void edtModListChange();
    void chkShowDYFrmClick();
    void chkBigDateClick();
    void lblCalendarClick();
    void bsSkinButton2Click();
    void btnDesignClick();
    void btnNewTemplateClick();
    void FormClose();
    // The invitee list.
    void btnAddClick();
    void btnImportClick();
    void btnDelClick();
    void btnClearClick();
    void chkSelectClick();
    void SYRListListBoxClick();
    // Printing: one card, and one card per checked guest.
    void bsSkinButton3Click();
    void bsSkinButton4Click();
    // "打印预览": the card as a single print would print it now.
    void btnPreviewClick();
    // "取消批量打印" on the progress panel: no further card is sent, and the cards the printer has
    // not started are taken back.
    void btnCancelBatchClick();
    // Whether a batch is sending its cards or following them at the printer.
    bool batchInProgress() const;
    // Asks the printing system about the cards it held when last asked (also an earlier run's) and tells
    // the user what became of them; goes on asking while any is still held.
    void followSentCards(bool atStart);

    // Entry i of edtModList is template templateIds()[i].
    const QVector<int>& templateIds() const { return TemplateIds; }
    // The surface of the template in use; nullptr before the first opening.
    TEmbedPrintEdit* mainSurface() const { return MainSurface.get(); }
    // The item control of a code on the work area, letter case ignored; nullptr when none.
    QWidget* item(const QString& code) const;
    // The names of the invitee list, in list order.
    QStringList invitees() const;

    static inline const QString PictureMissingText = QStringLiteral("对不起，背景图片不存在!\r");
    static inline const QString PictureUnsupportedText =
        QStringLiteral("对不起，背景图片不支持，请将模版背景图片格式化为jpg格式!\r");
    static inline const QString& TemplateOpenFailedText = ::TemplateOpenFailedText;
    static inline const QString& TemplateListFailedText = ::TemplateListFailedText;
    static inline const QString BatchConfirmText = QStringLiteral("确定执行请柬批量打印吗？");
    // The second line of the question: %1 the number of guests, %2 the printer (or what stands instead).
    static inline const QString BatchConfirmCountText = QStringLiteral("\r共 %1 位亲友，打印机：%2");
    // %1 how many of those guests have had a card already.
    static inline const QString BatchConfirmPrintedText = QStringLiteral("（其中 %1 位已打印过）");
    // %1 the template's printer that is not installed, %2 the one used instead.
    static inline const QString TemplatePrinterMissingText =
        QStringLiteral("%2（模板指定的打印机“%1”没有安装）");
    static inline const QString NoTemplatePrinterText = QStringLiteral("%1（模板没有指定打印机）");
    // A print with no printer to print on; the installed printers follow.
    static inline const QString ChoosePrinterText = QStringLiteral("对不起，没有选定打印机，请柬没有打印!\r");
    static inline const QString BatchCancelledText = QStringLiteral("批量打印已取消。");
    // %1 the printer's reason: the batch stopped at a card that may have printed.
    static inline const QString BatchHaltedText = QStringLiteral("对不起，批量打印已停止!\r%1");
    // One line per card that the printer had started when the batch stopped; %1 the guest.
    static inline const QString MayHavePrintedText =
        QStringLiteral("\r亲友“%1”的请柬可能已经打印，请查看打印机。");
    // %1 the cards that went out when no guest is left to print.
    static inline const QString BatchSentAllText = QStringLiteral("\r已送出 %1 张请柬，这些亲友已取消勾选。");
    static inline const QString BatchSentText =
        QStringLiteral("注意，批量打印打印任务已经送出，请将请柬放入打印机打印吧...");
    // Said when the printer has finished every card of the batch; %1 how many.
    static inline const QString BatchPrintedText = QStringLiteral("批量打印完成，打印机已打印 %1 张请柬。");
    // The record of a card could not be written: the batch stops; %1 why.
    static inline const QString BatchRecordFailedText =
        QStringLiteral("打印记录无法保存，为免重复打印，批量打印已停止：%1");
    // The guests whose cards went out; a long list is shown apart.
    static inline const QString BatchSentGuestsText = QStringLiteral("\r已送出的请柬：%1");
    // After the last card went out, a job the printer then did not print; %1 the guests, %2 the reasons.
    static inline const QString CardsNotPrintedText =
        QStringLiteral("以下亲友的请柬没有打印，已重新勾选：%1\r%2");
    // %1 the guests whose cards were taken back from the printer before it started them.
    static inline const QString CardsWithdrawnText =
        QStringLiteral("\r以下亲友的请柬已从打印机撤回，已重新勾选：%1");
    // The cards of an earlier run: %1 how many are still in the queue of printer %2.
    static inline const QString CardsStillQueuedText =
        QStringLiteral("上次批量打印的 %1 张请柬仍在打印机“%2”的队列中。");
    // %1 the guests whose cards the printing system no longer knows.
    static inline const QString CardsUnknownText =
        QStringLiteral("打印机已不知道以下亲友的请柬的下落，可能已经打印，请查看打印机：%1");
    // %1 the guest whose card did not print, %2 the printer's reason.
    static inline const QString BatchStoppedText =
        QStringLiteral("对不起，亲友“%1”的请柬没有打印，批量打印已停止!\r%2");
    // %1 the cards that went out, %2 the guest the next batch starts with.
    // %1 the guest the next batch starts with, when no card went out for sure.
    static inline const QString BatchNextFromText = QStringLiteral("\r再次批量打印将从“%1”开始。");
    static inline const QString BatchSentBeforeText =
        QStringLiteral("\r在此之前已送出 %1 张请柬，这些亲友已取消勾选，再次批量打印将从“%2”开始。");
    // Asked before printing names (%1: each name with its characters) or other texts (%2)
    // that have characters no installed font has, which would print as boxes.
    static inline const QString MissingCharactersGuestsText =
        QStringLiteral("以下亲友的名字中有打印字体没有的字：%1");
    static inline const QString MissingCharactersTextsText =
        QStringLiteral("以下文字中有打印字体没有的字：%1");
    static inline const QString MissingCharactersQuestionEnd = QStringLiteral("，仍然打印吗？");
    // %1 the card's Gregorian date, as 2026年10月1日.
    static inline const QString PastDateText = QStringLiteral("请柬上的日期 %1 已经过去，仍然打印吗？");
    static inline const QString SettingsUnreadableText =
        QStringLiteral("对不起，设置文件无法读取，本次使用默认设置!\r");
    static inline const QString SettingsNotSavedText =
        QStringLiteral("对不起，请柬内容、亲友资料和设置没有全部保存，没保存的文件保持原样!\r");

    // Without a screen to show it on (the print command), the card picture is
    // not loaded: printing needs only the items.
    void setShowsCard(bool shows) { showsCard = shows; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void loadPicture(const QString& PicName);
    // Opens the template of a list position; on failure tells the user and puts the
    // list back on the template still in use. Returns whether it opened.
    bool openListedTemplate(int position);
    // Sets a check box and runs its handler once, whether or not the state changed.
    void setCheckedAndRun(QCheckBox* box, bool checked, void (TfrmMain::*handler)());
    // Refills a date or time item's number list, as the date switch wants it.
    void fillNumberList(const QString& code, int thisYear);
    // Before printing: a card whose Gregorian date (YEAR or YEAR1, GMOON, GDAY) lies before today is
    // asked about. True to print; also when the items spell no date.
    bool confirmDateNotPast();
    // The Gregorian date the card's items spell; nullopt when they spell none.
    std::optional<QDate> cardDate() const;
    // The single-print wizard for the template in use.
    void showPrintWizard();
    // After a single print: the card goes into the record of the guest the card names, as a batch's.
    void recordSingleCard();
    // Guests were removed from the list: the card's guest item shows none of them any more.
    void guestsRemoved(const QStringList& names);
    // The batch: each card is recorded as it goes out, and its guest unchecked; the outcome is said once.
    void batchCardStarting(int card);
    void batchCardSent(int card, int job);
    void batchCardPrinted(int card);
    void showBatchProgress();
    void batchSendingDone();
    void batchFinished(const struct BatchResult& result);
    // The progress panel: in the middle while a batch sends, at the top while the printer works.
    void placeHintPanel();
    static constexpr QSize HintPanelSize{400, 130};
    // The remembered wording is written a moment after the last change of an item's text.
    void wordingChanged();
    void storeWordingNow();

    // Entry i of edtModList is template TemplateIds[i].
    QVector<int> TemplateIds;
    // The surface of the template in use; none before the first opening.
    std::unique_ptr<TEmbedPrintEdit> MainSurface;

    // Right: the invitees.
    GuestListPanel* guestPanel;
    ClickableLabel* lblCalendar;
    // Left: the work area.
    QGroupBox* grpWork;
    ItemScrollBox* ScrollBox;
    QLabel* imgMod;
    QCheckBox* chkShowDYFrm;
    QCheckBox* chkBigDate;
    // Bottom: templates and commands.
    QLabel* lblModList;
    QComboBox* edtModList;
    QPushButton* btnDesign;
    QPushButton* btnNewTemplate;
    QPushButton* btnPreview;
    QPushButton* bsSkinButton3;
    QPushButton* bsSkinButton4;
    QPushButton* bsSkinButton2;
    // Centre: the progress panel.
    QFrame* pHint;
    QLabel* lblHint;
    QProgressBar* ProcessHint;
    QPushButton* btnCancelBatch;

    QTimer* timDataInit;
    QTimer* timSaveWording;

    bool shown = false;
    bool showsCard = true;
    // The batch under way, with the guest entries of its cards; none when idle.
    std::unique_ptr<struct WindowBatch> batch;
    QTimer* timFollowJobs;
    // A failure to write the wording while the window is open is said once.
    bool wordingWarned = false;
    // Set when "Setting.ini" cannot be read: the run then leaves it as it is.
    std::unique_ptr<SettingsReadOnlyScope> settingsLeftAlone;
};
