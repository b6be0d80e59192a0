#pragma once

#include "TComponesInfoFile.h"
#include "TSaveMemo.h"

#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPoint>
#include <QSizeF>
#include <functional>
#include <memory>

class ItemScrollBox;
class PrintDevice;
class QWidget;

// The texts of a card by item code (the code trimmed): what each item prints. A
// check item's text is "√" when it is checked, else empty; a multi-line item's
// text has its lines separated by '\n'. An item without an entry prints nothing.
using CardTexts = QHash<QString, QString>;

// Where a card's texts go and on what: the whole-print offsets (print units), the
// zoom, the card's size in millimetres as it is seen (width × height), and the
// standard sheet the card is fed on, at its top-left corner (empty: the card's own size).
struct CardPlacement {
    int Left = 0;
    int Top = 0;
    double Zoom = 0.0;
    QSizeF CardSizeMm;
    QString Sheet = QString();

    // ActiveTemplate's: what a card prints with.
    static CardPlacement Active();
};

// Base of the template surfaces: knows the scroll box whose controls are the items.
class TComponeMove {
public:
    explicit TComponeMove(ItemScrollBox* hostBox) : HostBox(hostBox) {}
    virtual ~TComponeMove() = default;

    ItemScrollBox* const HostBox;
};

// The template surface: loads a template's item records and lays the scroll
// box's controls out from them — place, size, font, visibility — marking each
// control it lays out with tag 99. It creates no controls.
class TEmbedPrintEdit : public TComponeMove {
public:
    static constexpr int LaidOutTag = 99;

    // Loads the records of template TabID and lays out the controls. Throws
    // DatabaseError when the records cannot be read.
    TEmbedPrintEdit(ItemScrollBox* hostBox, int TabID);
    // Lays out the controls from records already loaded for template TabID.
    TEmbedPrintEdit(ItemScrollBox* hostBox, int TabID, TSaveMemoList records);

    // Position of the first record whose Note, trimmed, equals Name, trimmed
    // (letter case counts); -1 when none, and always while a template is saved.
    int IndexOfItem(const QString& Name) const;

    // Prints the texts of the laid-out, visible controls as one job of one page on
    // the current printer. On a printer error the job is aborted and the error
    // (PrintError) passed on.
    void PrintSheet(QPageLayout::Orientation Orientation);
    // Writes the records back to the database.
    void SaveItems();
    // Writes them inside the caller's open transaction.
    void SaveItems(const Transaction& transaction);

    static inline const QString JobTitlePrefix = QStringLiteral("快递面单");

    const std::unique_ptr<TComponesInfoFile> ItemStore;
    TSaveMemoList ItemRecords;

private:
    friend class PrintPlan;

    // Each trimmed Note with the position of the first record that has it.
    QHash<QString, int> RecordIndex() const;
    void LayOut();
};

// What one card prints: the items that print a text, in drawing order, with their
// print positions and fonts, worked out once, so that a batch of cards changes only
// the texts. Each card takes its texts from a CardTexts map.
//
// A plan is made either from a surface's laid-out controls (a window's card; the
// surface must outlive the plan) or from a template's item rows alone, laid out as
// a window lays out their controls, with no control at all (the print command).
// A surface's plan is for one batch: its items are read when it is made, and again
// before a card when a control was adopted, renamed, destroyed, shown, hidden or
// tagged since (the scroll box's generation), or when SavingTemplate changed; its
// texts, where none are given, are the controls' own at the time of printing. The
// printer's measurements, the clock and the placement (offsets and zoom) are read
// for every card.
class PrintPlan {
public:
    explicit PrintPlan(const TEmbedPrintEdit& surface);
    // The items of a template from its rows (ModItems, in id order), as a window
    // that opened only this template shows them.
    explicit PrintPlan(const std::vector<TemplateItemRow>& rows);
    ~PrintPlan();

    // An item a card prints a text for.
    struct Item {
        QString code; // trimmed
        int kind;     // the kind of its control: a value of ControlKind
    };
    // The items that print a text, in drawing order.
    QList<Item> items() const;

    // The texts of the surface's controls, as the card would print them now; empty
    // for a plan of rows.
    CardTexts controlTexts() const;

    // On the current printer, with ActiveTemplate's placement and the controls' texts.
    void PrintSheet(QPageLayout::Orientation Orientation);
    // The same job on a printer of the caller's with a placement of its own. A
    // picture that is not null is drawn first, stretched over the whole card (from
    // the paper's corner, not the printable area's), the texts over it: a proof on
    // plain paper, or a preview. Throws PrintError without a job when there is a
    // picture and no card size.
    void PrintSheet(PrintDevice& printer, QPageLayout::Orientation Orientation,
                    const CardPlacement& placement, const QImage& picture = QImage());
    // The same with the card's texts given.
    void PrintSheet(PrintDevice& printer, QPageLayout::Orientation Orientation,
                    const CardPlacement& placement, const CardTexts& texts, const QImage& picture = QImage());
    // Whose card the next jobs are: appended to their title after a blank, so that a queue's list
    // tells the cards apart. Empty: the title alone.
    void SetJobLabel(const QString& label) { jobLabel = label; }

    // Called with each item's code just before its text is drawn (for every item
    // that prints a text), so that a printer can tell whose text it draws.
    void SetItemObserver(std::function<void(const QString& code)> observer);

private:
    struct Step;

    void Build();
    void Refresh();
    // Reads a surface's controls again when they changed since the plan was made.
    static void RefreshFromSurface(PrintPlan& plan);
    void Place(long double RX, long double RY, const CardPlacement& placement);

    const TEmbedPrintEdit* surface = nullptr;
    // RefreshFromSurface for a surface's plan. The plan of rows and the drawing need no
    // widgets, and call it only through this.
    void (*refreshFromSurface)(PrintPlan&) = nullptr;
    QString jobLabel;
    std::vector<Step> steps;
    quint64 generation = 0;
    bool saving = false;
    // What the steps' positions were worked out for.
    bool placed = false;
    long double placedRX = 0;
    long double placedRY = 0;
    int placedLeft = 0;
    int placedTop = 0;
    double placedZoom = 0;
    quint64 placing = 0; // counts the placements; a step placed for an earlier one is placed anew
    std::function<void(const QString&)> itemObserver;
};

// A cross of a calibration sheet: centred where the text of an item at print position
// `units` starts, its name drawn small with the corner of its cell at that centre, and
// a caption beside it (below and to the right, or above and to the left).
struct SheetCross {
    QPoint units;
    QString name;
    QString caption;
    bool captionAboveLeft = false;
};

// Tells the printer what the card's jobs go on, as each of them does: the orientation,
// the card's size and the sheet. A caller that asks whether the printer takes that paper
// (PrintDevice::CheckPaper) sets it so first.
void setCardPaper(PrintDevice& printer, QPageLayout::Orientation orientation, const CardPlacement& placement);

// Prints a calibration sheet for plain paper of the card's size, as one job of one
// page titled as a card's (with "校准" after it): each cross where a text of its print
// position starts with the placement, a millimetre scale along the paper's top and
// left edges measured from the paper's corner, and `note` in the middle, its lines (split
// at '\n') one under another. On a printer error the job is aborted and the error
// (PrintError) passed on.
void PrintCalibrationSheet(PrintDevice& printer, QPageLayout::Orientation Orientation,
                           const CardPlacement& placement, const QList<SheetCross>& crosses,
                           const QString& note);

// How far right of its print position every text starts on paper, in millimetres:
// two average widths of the card's font, measured at 1200 dots per inch.
double TextIndentMm();

// The rows of a template that the main window makes an item control for, in
// order: the shown rows of a kind that holds a text (not the marker shapes), the
// first of a code in any letter case.
std::vector<const TemplateItemRow*> rowsWithControls(const std::vector<TemplateItemRow>& rows);

// Gives an item's control the font of its record: family, size (when above 0) and style.
void applyItemFont(QWidget* control, const TSaveMemo& record);

// The print unit on paper, in millimetres, for a template of that zoom seen from a
// screen of screenDpi pixels per inch: 254 / (screenDpi × (25.4 + zoom)), as the
// renderer converts print units to dots.
double printUnitMm(double zoom, double screenDpi);

// Text with blanks and control characters (codes up to 32) removed from both ends.
QString trimBlanks(const QString& name);

// An item code with its letter case folded (QString::toCaseFolded), as codes are
// compared when letter case is ignored.
QString foldedCode(const QString& code);
