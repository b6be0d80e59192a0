#pragma once

#include "DesignerHistory.h"
#include "ItemToolbar.h"
#include "Query.h"
#include "TEmbedPrintEdit.h"
#include "TItem.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ClickableLabel;
class QAction;
class ItemScrollBox;
class ItemToolbar;
class LimitedSpinBox;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class PrintGhosts;
class Ruler;

// The template designer: a modal window that shows one template's picture with
// its item controls between two centimetre rulers, the item library in a tree,
// the template's own properties at the bottom, and stores the result. The caller
// sets TemplateID before showing it and reads templateSaved() after it closed.
class TfrmModDesign : public QDialog {
    Q_OBJECT
public:
    explicit TfrmModDesign(QWidget* parent = nullptr);
    ~TfrmModDesign() override;

    static inline const QString Caption = QStringLiteral("设计请柬模板");
    static inline const QString RootNodeText = QStringLiteral("请柬打印项目");
    static inline const QString TemplateMissingText = QStringLiteral("对不起，请选择需要设计调整的模板！！");
    static inline const QString PictureMissingText = QStringLiteral("对不起，背景图片不存在!\r");
    static inline const QString PictureUnsupportedText =
        QStringLiteral("对不起，背景图片不支持，请将模版背景图片格式化为jpg格式!\r");
    static inline const QString ItemsUnreadableText = QStringLiteral("对不起，模板项目读取失败!\r");
    static inline const QString LibraryUnreadableText = QStringLiteral("对不起，项目库读取失败!\r");
    static inline const QString AddItemFailedText = QStringLiteral("对不起，自动增加项目时失败！！\r");
    static inline const QString LoadingText = QStringLiteral("模版正在初始化,请稍候...");
    static inline const QString LoadedText = QStringLiteral("模版初始完成,请设计打印项目...");
    static inline const QString AddingText = QStringLiteral("正在进行模版项目的创建...");
    static inline const QString ReadyText = QStringLiteral("准备就绪，请进行设计...");
    static inline const QString SavingText = QStringLiteral("请稍候，模版正在保存...");
    static inline const QString SavedStatusText = QStringLiteral("模版设置保存成功.");
    static inline const QString SavedText = QStringLiteral("恭喜,模版设置保存成功!!");
    static inline const QString RowNotSavedText = QStringLiteral("模版主体设置保存失败.\r");
    static inline const QString NothingSavedText =
        QStringLiteral("对不起，模版设置保存失败，没有任何改动被保存!\r");
    static inline const QString PictureNotSavedText =
        QStringLiteral("对不起，背景图片保存失败，模版设置没有保存!\r");
    static inline const QString CloseQuestionText = QStringLiteral("模板设置已经变动还未保存,是否保存呢？");
    static inline const QString PlaceHintText =
        QStringLiteral("请在图片上单击，把“%1”放到该处（按 Esc 取消）");
    // A library node's data: whether the card shows its item.
    static constexpr int PlacedRole = Qt::UserRole + 2;
    // The sizes the two font-size boxes offer, in this order.
    static const QStringList FontSizes;

    // Start-up.
    void FormCreate();
    void FormShow();
    void TimInitTimer();
    // Loading a template and its item controls.
    void LoadTemplate(int TabID);
    void CreateItemControl(const TItem& Item, bool Visible);
    // The item library.
    void BuildItemTree();
    void AddLibraryItems(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int iType);
    void itemListClick();
    void AddItemToTemplate(QTreeWidgetItem* Node);
    int IndexOfLibraryItem(const QString& Text) const;
    QTreeWidgetItem* FindTreeNode(const QString& Text) const;
    // Choosing the background picture.
    void edtPicButtonClick();
    // Saving and closing.
    void btnSaveClick();
    void btnCloseClick();
    void FormCloseQuery();
    // Selection of an item control (entering: it gains the focus or is picked in the tree).
    void SelectItemControl(QWidget* Control, bool Entering);
    // Item editing: the selected control follows the item toolbar; the handlers
    // write into the selected item's record.
    void ApplyItemToolbar();
    void ItemEnter(QWidget* Sender);
    void ItemExit(QWidget* Sender);
    void CtrlMouseMove(QWidget* Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers, int X,
                       int Y);
    void imgModMouseMove(int X, int Y);
    void imgModMouseDown(int X, int Y);
    void edtItemWidthChange();
    void edtItemHeightChange();
    void edtItemLeftChange();
    void edtItemTopChange();
    void edtPXChange();
    void edtPYChange();
    void edtItemWidthEditEnter();
    void edtItemHeightEditEnter();
    void edtItemLeftEditEnter();
    void edtItemTopEditEnter();
    void lblItemLeftClick();
    void lblItemRightClick();
    void lblItemUpClick();
    void lblItemDownClick();
    void edtFontChange();
    void edtFontSizeChange();
    void chkBoldClick();
    void chkXieClick();
    void chkXHXClick();
    void chkVisibleClick();
    void btnBoldClick();
    void btnXieClick();
    void btnXHXClick();
    void btnFontChange();
    void btnFontSizeChange();
    void FormKeyDown(int Key);

    // The TabID of the template to edit; set by the caller before showing.
    int TemplateID = -1;
    // At least one save stored the item records.
    bool templateSaved() const { return TemplateSaved; }
    // Saved, or undone back to the save: nothing edited since.
    bool saveUpToDate() const { return SaveUpToDate; }
    // The loaded template's surface; nullptr when none was loaded.
    TEmbedPrintEdit* designSurface() const { return DesignSurface.get(); }
    int pictureWidth() const;
    int pictureHeight() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Focus and mouse of the item controls, mouse of the picture, focus of the geometry boxes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* buildCentre(QWidget* owner);
    QWidget* buildItemToolbar(QWidget* owner);
    void buildMiniToolbar();
    QWidget* buildPropertiesPanel(QWidget* owner);
    // The wiring of the item editing handlers to the toolbars and the picture.
    void connectItemEditing();
    // Makes a new item control report its focus and mouse movements to the item editing.
    void watchItemControl(QWidget* control);
    // An item record or a template property may have been edited: a step of the
    // history is recorded once the event is handled.
    void scheduleHistoryStep();
    void recordHistoryStep();
    // The template's properties as the bottom panel holds them now.
    TemplateProperties currentProperties() const;
    // Shows records and properties an undo or redo set.
    void showHistoryStep(const std::vector<ItemState>& items, const TemplateProperties* properties);
    void showProperties(const TemplateProperties& properties);
    void undoStep();
    void redoStep();
    // Lays an item's control out from its record: place, size, font and visibility.
    void layOutItemControl(QWidget* control, const TSaveMemo& record);
    // Gives the surface a record for each item row the template gained (items added
    // from the library), its control laid out from it.
    void adoptNewItems();
    // The library entries of the items the card shows are marked in the tree.
    void markPlacedItems();
    // The library item chosen in the tree goes to (X, Y) of the picture, shown and selected.
    void placeFromLibrary(int X, int Y);
    // The library item of that code waits to be placed by a click on the picture; an
    // empty code: none waits.
    void setPlacing(const QString& note);
    // Asks, when a picture's proportions are not the card's, whether to take the card size that matches.
    void offerMatchingCardSize(QSize picture);
    void setStatusText(const QString& text);
    // Grows the window, within the screen, until the whole picture shows.
    void growToShowPicture(QSize picture);
    void showDefaultPicture();
    void showPicture(const QImage& picture);
    // The ghosts of the texts and the mini toolbar over the item controls.
    void raiseOverlays();
    // The rulers measure the card: the picture's pixels over the card's size in the boxes.
    void scaleRulers();
    // The ghosts of the texts measure with the card, the offsets and the zoom as they are now.
    void scaleGhosts();
    std::vector<struct Ghost> currentGhosts() const;
    // Puts the picture chosen in edtPic into the picture folder, unless the template
    // has it already, under a name no other picture has; name := the name the row
    // keeps. The bytes chosen when they are new to the template, else nullopt.
    // Throws DatabaseError, FileReadError, FileWriteError or PictureError.
    std::optional<QByteArray> storePicture(QString& name) const;
    // On the template server, the picture of the template in the database too, in
    // the save's transaction: the one just chosen, or the folder's when the
    // database lacks it. Throws DatabaseError or FileReadError.
    void storePictureInDatabase(const QString& name, const std::optional<QByteArray>& chosen) const;

    // State.
    bool started = false;       // the start-up step has run
    bool CreatingItems = false; // a template's item controls are being made
    std::unique_ptr<TEmbedPrintEdit> DesignSurface;
    std::unique_ptr<TItem> ScratchItem;
    std::vector<std::unique_ptr<TItem>> LibraryItems;
    int LibraryCount = 0;
    // The item toolbar and the selection it edits.
    ItemToolbar* Toolbar = nullptr;
    // Saving.
    // The row's PicName as loaded: kept unless another picture is chosen.
    QString StoredPicName;
    // Why the library could not be read at the start; told after the template is loaded.
    QString LibraryProblem;
    bool SaveUpToDate = false;
    // Undo and redo.
    DesignerHistory* History = nullptr;
    QTimer* HistoryTimer = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    bool ApplyingHistory = false; // an undo or redo is being shown: its changes are no steps
    // The picture: which one shows (0 the template's own), the one chosen (as the save
    // stores it) and the picture shown.
    int PictureSerial = 0;
    std::optional<QByteArray> ChosenPicture;
    QImage ShownPicture;
    // The code of the library item chosen in the tree, which a click on the picture places.
    QString PlacingNote;
    bool TemplateSaved = false;
    // The template's version as loaded, or as the last save left it; a save from
    // an older version is refused.
    qint64 LoadedVersion = 0;
    double LoadedZoom = 0; // the template's zoom, for the ghosts of its texts

    QTimer* TimInit;

    // Everything but the status bar.
    QWidget* pMain;
    // Centre.
    PrintGhosts* printGhosts;
    Ruler* frxRuler1;
    Ruler* frxRuler2;
    ItemScrollBox* MScrollBox;
    QLabel* imgMod;
    // The item toolbar.
    QWidget* pTool;
    // The item toolbar's and the mini toolbar's widgets (imgMod included).
    ItemToolbarWidgets ItemTools{};
    ClickableLabel* lblItemLeft;
    ClickableLabel* lblItemRight;
    ClickableLabel* lblItemUp;
    ClickableLabel* lblItemDown;
    // Right: the item library.
    QGroupBox* pItems;
    QTreeWidget* itemList;
    // Bottom: the template's properties.
    QLineEdit* edtModName;
    LimitedSpinBox* edtWidth;
    LimitedSpinBox* edtHeight;
    LimitedSpinBox* edtLeft;
    LimitedSpinBox* edtTop;
    QLineEdit* edtPic;
    QPushButton* btnPic;
    QComboBox* edtPrinter;
    QPushButton* btnSave;
    QPushButton* btnClose;
    // Status bar.
    QStatusBar* StatusBar;
    QLabel* psHint;
    QProgressBar* bsSkinGauge1;
    // Overlay.
    QGroupBox* pHint;
    QLabel* lblHint;
};
