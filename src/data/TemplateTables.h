#pragma once

#include "AppState.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <stdexcept>
#include <vector>

class Query;
class Transaction;

// A value a card cannot be printed with. what() names the value and where it came
// from, in the program's words.
class PrintValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a template prints with: the card size in millimetres, the whole-print
// offsets in print units, and the zoom, checked.
struct TemplatePrintValues {
    QString title;
    QSizeF cardSizeMm;
    int left = 0;
    int top = 0;
    double zoom = 0.0;
};

// The print values of a ModList row as the columns hold them (null when a column
// is), for a window that shows a value as it is stored, right or wrong.
struct TemplateStoredValues {
    QVariant Width;
    QVariant Height;
    QVariant Left;
    QVariant Top;
    QVariant Zoom;
};

// A template's row of ModList. The print values are read as numbers once, here,
// and checked: a value that is no number reads as 0, and PrintProblem keeps the
// first value the card could not be printed with, in the program's words.
struct TemplateRow {
    int TabID = 0;
    QString Title;
    QString PicName;
    QString sDefPrinter;
    bool HV = false; // landscape
    QString Sheet;   // the standard paper the cards are fed on; empty: the card's own size
    double Width = 0;
    double Height = 0;
    double Left = 0;
    double Top = 0;
    double Zoom = 0;
    qint64 Version = 0; // 0 when the database keeps no versions yet
    QString PrintProblem;
    TemplateStoredValues Stored;

    // The checked print values. Throws PrintValueError with PrintProblem.
    TemplatePrintValues printValues() const;
    // The template as a window opens it: the offsets rounded half to even, the zoom as
    // stored (a calibration stores it with a decimal, and every print honours it).
    TActiveTemplate opened() const;
};

// A change of a template's row: the columns given are written, the others keep
// what they hold (a value the user left as it was shown stays as it is stored).
struct TemplateRowChange {
    std::optional<QString> Title;
    std::optional<double> Width;
    std::optional<double> Height;
    std::optional<double> Left;
    std::optional<double> Top;
    std::optional<double> Zoom;
    std::optional<QString> sDefPrinter;
    std::optional<QString> PicName;
    std::optional<bool> HV; // landscape
    std::optional<QString> Sheet;
};

// What a template item's row of ModItems says of its place on the card: what the
// designer edits and saves. Null columns read as 0, empty or false.
struct TemplateItemLayout {
    int x2 = 0; // control position on the picture, pixels
    int y2 = 0;
    QString Text; // label
    QString Note; // item code, the control's name
    int Width = 0;
    int Height = 0;
    QString FontName;
    int FontSize = 0; // points
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderLine = false;
    bool Hidden = false;
    int x1 = 0; // print position, print units
    int y1 = 0;

    bool operator==(const TemplateItemLayout&) const = default;
};

// A template item's row of ModItems.
struct TemplateItemRow : TemplateItemLayout {
    int id = 0;
    int iContrlType = 0; // the kind of its control
};

// An entry of the item library, a row of ModItemLib.
struct ItemLibraryRow {
    QString Note;
    QString Text;
    QString Hint;
    int iType = 0;
    int iContrlType = 0;
};

// The template tables ModList, ModItems and ModItemLib: every query of them that
// reads or writes whole rows, on one connection (the data module's when empty).
// Each reader throws DatabaseError, naming its statement, when the rows cannot be
// read: a statement that cannot run never looks like a table without rows.
class TemplateTables {
public:
    explicit TemplateTables(QString connectionName = QString());

    // ModList.
    // The templates the list shows (Hide null or 0), in list order (iSort, TabID).
    QList<TemplateRow> readTemplateList() const;
    // The titles of every template, hidden ones included.
    QStringList readTitles() const;
    // Template TabID; false when there is no such row.
    bool readTemplate(int TabID, TemplateRow& row) const;
    // Template TabID's picture file name; empty when there is no such row.
    QString readPictureName(int TabID) const;
    // Appends a new template's row inside the caller's open transaction: above every
    // TabID in use (also one that items of a removed template still carry), last in
    // the list, shown, at the first version. Writes its title, card size, offsets,
    // zoom, printer, picture and orientation. Returns its TabID. Throws DatabaseError.
    int appendTemplate(const TemplateRow& row, const Transaction& transaction) const;
    // Writes the columns the change gives to template TabID's row, inside the caller's
    // open transaction (the caller claims the row's version). Throws DatabaseError
    // when there is no such row or it cannot be written.
    void writeTemplate(int TabID, const TemplateRowChange& change, const Transaction& transaction) const;
    // Writes template TabID's offsets and zoom (a decimal) inside the caller's open transaction,
    // the one that claimed its version. Throws DatabaseError when there is no such row or it
    // cannot be written.
    void writePrintPosition(int TabID, int left, int top, double zoom, const Transaction& transaction) const;

    // ModItems.
    // Every item of template TabID, hidden ones included, in ascending id order.
    std::vector<TemplateItemRow> readItems(int TabID) const;
    // The same rows with what a card is printed from alone: the label, the control's
    // place and its size read as empty and 0. A template may hold a great many items.
    std::vector<TemplateItemRow> readPrintItems(int TabID) const;
    // Writes an item's layout (positions, size, label, font, hidden) to the first row of
    // template TabID with its Note, inside the caller's open transaction. Throws
    // DatabaseError when there is no such row or it cannot be written.
    void writeItemLayout(int TabID, const TemplateItemLayout& item, const Transaction& transaction) const;
    // Appends an item's row to template TabID, of the library group iType, with no
    // font colour. Throws DatabaseError.
    void appendItem(int TabID, const TemplateItemRow& item, int iType) const;

    // ModItemLib.
    // The library entries of one group, in library order (sort, id).
    QList<ItemLibraryRow> readLibrary(int iType) const;
    // The library entries whose Note no item of template TabID has.
    QList<ItemLibraryRow> readLibraryMissingFrom(int TabID) const;

    // A row a query selected with "select * from ModList" or "select * from ModItems".
    static TemplateRow templateRowOf(const Query& query);
    static TemplateItemRow itemRowOf(const Query& query);

private:
    QString connection;
};

// Checks the card size a card is about to be printed with. Throws PrintValueError.
void checkCardSize(const QString& title, double width, double height);

// Checks the offsets and zoom a card is about to be printed with. Throws PrintValueError.
void checkPrintPosition(const QString& title, double left, double top, double zoom);

// A zoom as stored or shown, as a number. Throws PrintValueError when it is none.
double storedZoom(const QString& title, const QVariant& stored);
