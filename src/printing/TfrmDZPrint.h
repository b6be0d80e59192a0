#pragma once

#include "CardPicture.h"

#include <QDialog>
#include <QPageLayout>
#include <QString>
#include <optional>

class CardPreview;
class ClickableLabel;
class LimitedSpinBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TEmbedPrintEdit;
struct CardPlacement;

// The single-print wizard: shows the print parameters of a template (card size,
// offsets, zoom, printer, orientation), lets the user adjust them, stores them in
// the template's row of ModList, applies them to ActiveTemplate and the printer,
// and prints one card through the main window's surface.
class TfrmDZPrint : public QDialog {
    Q_OBJECT
public:
    // The surface prints the card; it belongs to the main window and outlives the wizard.
    explicit TfrmDZPrint(TEmbedPrintEdit* surface, QWidget* parent = nullptr);
    ~TfrmDZPrint() override;

    static inline const QString Caption = QStringLiteral("单张打印向导");
    static inline const QString TemplateNotFoundText = QStringLiteral("对不起，模版初始化失败!!模版ID：");
    static inline const QString SaveFailedText = QStringLiteral("对不起，模版打印参数保存失败!!\r");
    // F5 with no printer to print on; where to choose one and the installed printers follow.
    static inline const QString NoPrinterText = QStringLiteral("对不起，没有选定打印机，请柬没有打印!\r");
    // The caption of the printer box, without its colon.
    static inline const QString PrinterBoxCaption = QStringLiteral("选择打印机");
    // The paper list's first entry: the card's own size.
    static inline const QString CardOwnPaperText = QStringLiteral("请柬实际尺寸");
    static inline const QString CalibrateTitle = QStringLiteral("校准打印位置");
    // The printer did not print the calibration sheet; its reason follows.
    static inline const QString CalibrateNotPrintedText = QStringLiteral("对不起，校准纸没有打印!\r");
    static inline const QString CalibrateNoPrinterText =
        QStringLiteral("对不起，请先在“选择打印机”中选择打印校准纸的打印机!");
    static inline const QString CalibratePrompt = QStringLiteral(
        "校准纸已送往打印机。请量出十字A、B的中心到纸左边和上边的距离（单位：毫米），填在下面：");
    static inline const QString CalibrateConfirmText =
        QStringLiteral("\r\r把校准后的参数填入向导并保存到样式中吗？");
    // The sheet's values could not be kept beside the database; the reason follows.
    static inline const QString CalibrateRecordFailedText =
        QStringLiteral("对不起，校准纸的打印参数无法记录，校准纸没有打印!!\r");

    // Reads the row of TemplateID into the controls; without a row the user is
    // told and the controls keep what they show.
    void LoadPrintParameters();
    // Stores the values on screen in the row read by LoadPrintParameters (none
    // read: nothing is stored). A failure is told to the user, not passed on.
    void SavePrintParameters();
    // Prints one card with the values on screen, after storing them and setting
    // ActiveTemplate, the printer and its paper. False when the values cannot be
    // printed with: the user is told and nothing is stored, set or printed. A
    // printer error is passed on.
    bool PrintFromWizard();
    // Prints one card with its picture on plain paper of the card's size, with the
    // values on screen, on the printer chosen here: a proof to hold over a real
    // card. Nothing is stored and ActiveTemplate is not changed. False when the
    // values or the picture cannot be used: the user is told and nothing is
    // printed. A printer error is passed on.
    bool PrintProof();
    // Draws the preview again with the values on screen, before they are stored.
    void RefreshPreview();
    // Prints the calibration sheet with the values on screen on the printer chosen
    // here (no other) and keeps it as the template's last sheet, asks for what was
    // measured on it, shows the old and new offsets and zoom (one decimal) and the error
    // left, and on confirmation stores the new ones over the version the sheet was
    // printed at and puts them into the boxes. False when nothing was taken over: no
    // template row, values that cannot be printed with, no printer chosen, the question
    // cancelled, measurements that cannot be a sheet's, the template changed meanwhile
    // (the user is told) or not confirmed. A printer error is passed on.
    bool CalibratePrintPosition();
    // Shows what one step of the offset boxes moves the print by at the zoom on screen.
    void ShowOffsetStep();

    // Handlers.
    void FormShow();
    // F5 prints, Esc closes; true when the key was one of them.
    bool FormKeyDown(const QKeyEvent* event);
    void btnPrintClick();
    void btnProofClick();
    void btnCalibrateClick();
    void btnCloseClick();
    // Another printer: its own paper sizes in the paper list.
    void edtPrinterChange();
    void Image1Click();
    void Image2Click();
    void imgHXClick();
    void imgZXClick();
    void pImgHelpClick();
    void bsSkinStdLabel6Click(); // "←左："
    void bsSkinStdLabel8Click(); // ":右→"
    void bsSkinStdLabel7Click(); // "↑上："
    void bsSkinStdLabel9Click(); // ":下↓"

    // The TabID of the template to print; set before the wizard is shown.
    int TemplateID = 0;

protected:
    void showEvent(QShowEvent* event) override;
    // Sees the keys of every control before the control does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildHelpPanel();
    // Shows the large picture of one orientation over the wizard.
    void showHelp(bool landscape);
    // The zoom on screen; throws PrintValueError when it is no number.
    double zoomValue() const;
    // The offsets, zoom and card size on screen, checked; throws PrintValueError.
    CardPlacement placementOnScreen() const;
    // The same; nullopt when the values cannot be printed with, the user told why.
    std::optional<CardPlacement> placementToPrint() const;
    QPageLayout::Orientation orientationOnScreen() const;
    // The paper list: the card's own size, then the sizes of the printer chosen here; `chosen` (a media
    // name) is chosen, and listed when the printer does not list it.
    void fillPaperList(const QString& chosen);
    // The sheet chosen in the list: a media name, empty for the card's own size.
    QString sheetOnScreen() const;
    // Runs work with the printer chosen here as the current one (when it is
    // installed), and puts the current one back afterwards.
    template <typename Work> void withChosenPrinter(Work work);
    // Prints one sheet on the chosen printer with `print` and waits, the wizard unusable meanwhile, until
    // the printer has finished it. Throws what the printing throws, JobFailed for a sheet not printed.
    template <typename Print> void printSheetToTheEnd(Print print);

    TEmbedPrintEdit* const surface;
    // LoadPrintParameters found the template's row.
    bool rowLoaded = false;
    // The template's version as loaded, or as the last save of the print parameters left it.
    qint64 loadedVersion = 0;
    // The row's card picture, read once when the parameters are loaded.
    QString picName;
    // The zoom as the row gave it to edtZoom.
    QString storedZoom;
    // The sheet as the row gave it.
    QString storedSheet;
    CardPicture cardPicture;
    // While LoadPrintParameters fills the controls, the preview waits.
    bool loading = false;

    QLineEdit* edtModName;
    QLineEdit* edtZoom;
    QTabWidget* pControl;
    LimitedSpinBox* edtWidth;
    LimitedSpinBox* edtHeight;
    LimitedSpinBox* edtLeft;
    LimitedSpinBox* edtTop;
    ClickableLabel* bsSkinStdLabel6;
    ClickableLabel* bsSkinStdLabel8;
    ClickableLabel* bsSkinStdLabel7;
    ClickableLabel* bsSkinStdLabel9;
    ClickableLabel* Image1;
    ClickableLabel* Image2;
    QRadioButton* chkHPrint;
    QRadioButton* chkVPrint;
    QComboBox* edtPrinter;
    QComboBox* edtPaper;
    QPushButton* btnPrint;
    QPushButton* btnProof;
    QPushButton* btnCalibrate;
    QLabel* lblOffsetStep;
    QPushButton* btnClose;
    CardPreview* pPreview;
    QFrame* pImgHelp;
    ClickableLabel* imgHX;
    ClickableLabel* imgZX;
};
