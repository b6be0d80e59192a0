#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Guest lists kept in spreadsheets: a file saved as CSV or XLSX (or a text file of one name per line),
// read into rows of cell texts, and the column of names taken out of them. No spreadsheet program is
// needed: XLSX is unzipped and its XML read here.

// A table that cannot be read. what() is a sentence in Chinese, for the user.
class GuestTableError : public std::runtime_error {
public:
    explicit GuestTableError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The most guests (names) a table may give; a header row and blank rows are no guests.
inline constexpr int MaxGuests = 100000;
// Bounds far above any real guest list; a larger table is refused instead of filling the memory. A sheet
// holds as many rows as a spreadsheet program makes.
inline constexpr int MaxGuestTableRows = 1048576;
inline constexpr int MaxGuestTableColumns = 1000;
// The most an unzipped part of an XLSX file may hold (a zip bomb stops here).
inline constexpr qint64 MaxXlsxPartBytes = 64 * 1024 * 1024;

// A table: its rows, each a list of cell texts (a row may be shorter than others).
using GuestRows = QList<QStringList>;

// Cells of an XLSX sheet left out of its rows: error values (#REF!, #N/A, …) and formulas saved without
// their result (the file was written by a program that does not compute them).
// Each counts the cells by column (from 0).
struct SkippedCells {
    QHash<int, int> errors;
    QHash<int, int> formulasWithoutValue;
};

// How many characters of a value a message quotes: a longer value is cut, ending in "…".
inline constexpr int QuotedValueChars = 40;
// value as a message quotes it: cut to QuotedValueChars characters.
QString quotedValue(const QString& value);

// The rows of CSV bytes: UTF-8 (with or without a BOM), UTF-16 with a BOM or GBK/GB18030, one of them for
// the whole file (lines of UTF-8 among lines of GBK are refused, naming the first line that differs). Fields
// are separated by commas (by tabs when the first line has tabs and no comma); a field in double quotes may
// hold commas, line breaks and doubled quotes (RFC 4180). A line ending at the end adds no row. Throws
// GuestTableError.
GuestRows parseCsvRows(const QByteArray& bytes);

// A file of guests, by its name: ".csv", ".xlsx", else a text file of one name per line (a row of one
// cell per line, as it is).
class GuestTableFile {
public:
    enum class Kind { Text, Csv, Xlsx };
    static Kind kindOf(const QString& path);

    // Reads the file (an XLSX file's sheets and shared texts). Throws GuestTableError.
    explicit GuestTableFile(const QString& path);

    Kind kind() const { return fileKind; }
    // The sheets of an XLSX file, in the workbook's order; one unnamed table for the other kinds.
    QStringList sheetNames() const { return names; }
    // The rows of a sheet (0 for a CSV or text file), and the cells left out of them into skipped. A
    // number cell in a date or time format reads as "yyyy-MM-dd", "HH:mm" or both. A row or a cell that
    // the sheet holds twice refuses the sheet. Throws GuestTableError.
    GuestRows rows(int sheet = 0, SkippedCells* skipped = nullptr) const;

private:
    Kind fileKind;
    QByteArray bytes;
    QStringList names;
    QStringList sheetParts;    // XLSX: the part of each sheet
    QStringList sharedStrings; // XLSX: the texts cells refer to
    QList<int> cellFormats;    // XLSX: for each cell style, how its numbers show (a NumberShape)
    bool date1904 = false;     // XLSX: dates count days from 1904 (Excel for Mac)
};

// The words a header cell above the names is one of.
inline const QStringList NameHeaderWords{QStringLiteral("姓名"), QStringLiteral("名字"),
                                         QStringLiteral("受邀人"), QStringLiteral("宾客"),
                                         QStringLiteral("亲友")};

// The header row of a table: the first row with any text, when one of its cells (blanks around it
// ignored) is a word of NameHeaderWords. row and column count from 0.
struct NameHeader {
    int row;
    int column;
};
std::optional<NameHeader> findNameHeader(const GuestRows& rows);
// The index of the first row with any text; -1 when there is none.
int firstRowWithText(const GuestRows& rows);
// The number of columns: the length of the longest row.
int columnCount(const GuestRows& rows);
// The names in a column: each cell's text without the blanks around it, in row order, leaving out the
// header row (-1: none) and the empty cells. More than MaxGuests names throw GuestTableError.
QStringList namesInColumn(const GuestRows& rows, int column, int headerRow);
// A column as a spreadsheet names it: 0 is "A", 26 is "AA".
QString columnLetters(int column);
