#include "TemplateTables.h"

#include "Query.h"
#include "SqlDialect.h"
#include "SqliteDriver.h"
#include "TDM.h"
#include "TemplateLimits.h"
#include "TemplateVersion.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <utility>

namespace {

[[noreturn]] void refuse(const QString& title, const QString& what, const QString& value,
                         const QString& why) {
    throw PrintValueError(
        QStringLiteral("模板“%1”的%2“%3”无法打印：%4").arg(title, what, value, why).toStdString());
}

// A stored number: a number column, or text that reads as one. Anything else,
// or a value that is not finite, is refused.
double storedNumber(const QVariant& stored, const QString& title, const QString& what) {
    bool ok = false;
    const double value = stored.isNull() ? 0.0 : stored.toString().trimmed().toDouble(&ok);
    if (!stored.isNull() && (!ok || !std::isfinite(value)))
        refuse(title, what, stored.toString(), QStringLiteral("不是数字"));
    return value;
}

QString shown(double value) {
    return QString::number(value, 'g', 12);
}

void checkRange(double value, double low, double high, const QString& title, const QString& what) {
    if (!(value >= low && value <= high))
        refuse(title, what, shown(value), QStringLiteral("应在 %1 到 %2 之间").arg(shown(low), shown(high)));
}

const QString WidthName = QStringLiteral("请柬宽度(Width，毫米)");
const QString HeightName = QStringLiteral("请柬高度(Height，毫米)");
const QString LeftName = QStringLiteral("左右偏移(Left)");
const QString TopName = QStringLiteral("上下偏移(Top)");
const QString ZoomName = QStringLiteral("缩放参数(Zoom)");

// Runs a check of the row's print values unless one failed already; keeps the first problem.
template <typename Check> void keepFirstProblem(TemplateRow& row, Check check) {
    try {
        check();
    } catch (const PrintValueError& error) {
        if (row.PrintProblem.isEmpty())
            row.PrintProblem = QString::fromUtf8(error.what());
    }
}

// Reads a print value into number: 0 when it is no number, the first problem kept.
void readPrintValue(const Query& query, const QString& column, const QString& what, TemplateRow& row,
                    double& number) {
    number = 0;
    const QVariant stored = query.FieldByName(column);
    keepFirstProblem(row, [&] { number = storedNumber(stored, row.Title, what); });
}

// Whole numbers come from the database as 64-bit ones, which QVariant would convert
// through its generic conversion; read them directly.
int intOf(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong ? int(value.toLongLong()) : value.toInt();
}

bool boolOf(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong ? value.toLongLong() != 0 : value.toBool();
}

int asInt(const Query& query, const QString& column) {
    return intOf(query.FieldByName(column));
}

bool asBool(const Query& query, const QString& column) {
    return boolOf(query.FieldByName(column));
}

QString asText(const Query& query, const QString& column) {
    return query.FieldByName(column).toString();
}

// The standard paper of a template; a database of an older schema, open for reading only, has none.
QString sheetOf(const Query& query) {
    try {
        return asText(query, QStringLiteral("Sheet"));
    } catch (const ConnectionLost&) {
        throw;
    } catch (const DatabaseError&) {
        return QString();
    }
}

// Reads the query's current row with read. A column the row lacks is an error
// naming the statement, as one the statement could not run with.
template <typename Read> auto readRow(const Query& query, Read read) {
    try {
        return read(query);
    } catch (const ConnectionLost&) {
        throw;
    } catch (const DatabaseError& error) {
        throw DatabaseError(QString::fromUtf8(error.what()), query.Sql());
    }
}

ItemLibraryRow libraryRowOf(const Query& query) {
    return {asText(query, QStringLiteral("Note")), asText(query, QStringLiteral("Text")),
            asText(query, QStringLiteral("Hint")), asInt(query, QStringLiteral("iType")),
            asInt(query, QStringLiteral("iContrlType"))};
}

} // namespace

TemplatePrintValues TemplateRow::printValues() const {
    if (!PrintProblem.isEmpty())
        throw PrintValueError(PrintProblem.toStdString());
    return {Title, QSizeF(Width, Height), int(std::nearbyint(Left)), int(std::nearbyint(Top)), Zoom};
}

TActiveTemplate TemplateRow::opened() const {
    TActiveTemplate active;
    active.TabID = TabID;
    active.Left = int(std::nearbyint(Left));
    active.Top = int(std::nearbyint(Top));
    active.Zoom = Zoom;
    active.sDefPrinter = sDefPrinter;
    active.HV = HV;
    active.Sheet = Sheet;
    active.CardSizeMm = QSizeF(Width, Height);
    return active;
}

TemplateTables::TemplateTables(QString connectionName) : connection(std::move(connectionName)) {}

TemplateRow TemplateTables::templateRowOf(const Query& query) {
    TemplateRow row;
    row.TabID = asInt(query, QStringLiteral("TabID"));
    row.Title = asText(query, QStringLiteral("Title"));
    row.PicName = asText(query, QStringLiteral("PicName"));
    row.sDefPrinter = asText(query, QStringLiteral("sDefPrinter"));
    row.HV = asBool(query, QStringLiteral("HV"));
    row.Sheet = sheetOf(query);
    readPrintValue(query, QStringLiteral("Width"), WidthName, row, row.Width);
    readPrintValue(query, QStringLiteral("Height"), HeightName, row, row.Height);
    if (row.PrintProblem.isEmpty())
        keepFirstProblem(row, [&row] { checkCardSize(row.Title, row.Width, row.Height); });
    readPrintValue(query, QStringLiteral("Left"), LeftName, row, row.Left);
    readPrintValue(query, QStringLiteral("Top"), TopName, row, row.Top);
    readPrintValue(query, QStringLiteral("Zoom"), ZoomName, row, row.Zoom);
    if (row.PrintProblem.isEmpty())
        keepFirstProblem(row, [&row] { checkPrintPosition(row.Title, row.Left, row.Top, row.Zoom); });
    row.Version = templateVersionOf(query);
    row.Stored = {query.FieldByName(QStringLiteral("Width")), query.FieldByName(QStringLiteral("Height")),
                  query.FieldByName(QStringLiteral("Left")), query.FieldByName(QStringLiteral("Top")),
                  query.FieldByName(QStringLiteral("Zoom"))};
    return row;
}

namespace {

// The columns of ModItems that an item row holds, in the order itemRow reads them.
enum ItemColumn {
    ItemId,
    ItemControlType,
    ItemX2,
    ItemY2,
    ItemNote,
    ItemX1,
    ItemY1,
    ItemText,
    ItemWidth,
    ItemHeight,
    ItemFontName,
    ItemFontSize,
    ItemHidden,
    ItemFontUnderLine,
    ItemFontItalic,
    ItemFontBold,
    ItemColumnCount
};
const QString ItemColumnNames[ItemColumnCount] = {
    QStringLiteral("id"),      QStringLiteral("iContrlType"),   QStringLiteral("x2"),
    QStringLiteral("y2"),      QStringLiteral("Note"),          QStringLiteral("x1"),
    QStringLiteral("y1"),      QStringLiteral("Text"),          QStringLiteral("Width"),
    QStringLiteral("Height"),  QStringLiteral("FontName"),      QStringLiteral("FontSize"),
    QStringLiteral("hidden"),  QStringLiteral("FontUnderLine"), QStringLiteral("FontItalic"),
    QStringLiteral("FontBold")};

// An item row from its columns' values: cells.number(column), cells.flag(column) and
// cells.text(column) read each as the row keeps it.
template <typename Cells> void readItemRow(Cells& cells, TemplateItemRow& item) {
    item.id = cells.number(ItemId);
    item.iContrlType = cells.number(ItemControlType);
    item.x2 = cells.number(ItemX2);
    item.y2 = cells.number(ItemY2);
    item.Note = cells.text(ItemNote);
    item.x1 = cells.number(ItemX1);
    item.y1 = cells.number(ItemY1);
    item.Text = cells.text(ItemText);
    item.Width = cells.number(ItemWidth);
    item.Height = cells.number(ItemHeight);
    item.FontName = cells.text(ItemFontName);
    item.FontSize = cells.number(ItemFontSize);
    item.Hidden = cells.flag(ItemHidden);
    item.FontUnderLine = cells.flag(ItemFontUnderLine);
    item.FontItalic = cells.flag(ItemFontItalic);
    item.FontBold = cells.flag(ItemFontBold);
}

template <typename Cells> TemplateItemRow itemRow(Cells& cells) {
    TemplateItemRow item;
    readItemRow(cells, item);
    return item;
}

// The cells of a row given as values, field(column) giving each.
template <typename Field> struct ValueCells {
    Field field;
    int number(ItemColumn column) const { return intOf(field(column)); }
    bool flag(ItemColumn column) const { return boolOf(field(column)); }
    QString text(ItemColumn column) const { return field(column).toString(); }
};

template <typename Field> TemplateItemRow itemRowOfValues(Field field) {
    ValueCells<Field> cells{std::move(field)};
    return itemRow(cells);
}

// The cells of a statement's current row, each read as the type it holds: a whole
// number or a text without a value object, anything else as the driver gives it.
// Column place[c] holds item column c; a column at no place reads as null. A text
// equal to the one the column held in the row before is shared with it: a card's
// items mostly repeat their font and label.
class StatementCells {
public:
    StatementCells(sqlite3_stmt* stepped, const int (&places)[ItemColumnCount])
        : statement(stepped), place(places) {}

    int number(ItemColumn column) const {
        const int at = place[column];
        if (at >= 0 && sqlite3_column_type(statement, at) == SQLITE_INTEGER)
            return int(sqlite3_column_int64(statement, at));
        return intOf(value(at));
    }
    bool flag(ItemColumn column) const {
        const int at = place[column];
        if (at >= 0 && sqlite3_column_type(statement, at) == SQLITE_INTEGER)
            return sqlite3_column_int64(statement, at) != 0;
        return boolOf(value(at));
    }
    QString text(ItemColumn column) {
        const int at = place[column];
        if (at < 0 || sqlite3_column_type(statement, at) != SQLITE_TEXT)
            return value(at).toString();
        // The text as stored (UTF-8) tells whether it is the one before; only a new
        // one is converted, and ASCII needs no converting.
        const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(statement, at));
        const std::string_view read =
            stored ? std::string_view(stored, std::size_t(sqlite3_column_bytes(statement, at)))
                   : std::string_view();
        Text& before = previous[column];
        if (!before.value.isNull() && read == before.stored)
            return before.value;
        before.stored.assign(read);
        const char* const bytes = read.data();
        const qsizetype size = qsizetype(read.size());
        if (std::all_of(bytes, bytes + size, [](char c) { return uchar(c) < 0x80; }))
            before.value = QString::fromLatin1(bytes, size);
        else
            before.value = QString(static_cast<const QChar*>(sqlite3_column_text16(statement, at)),
                                   sqlite3_column_bytes16(statement, at) / qsizetype(sizeof(QChar)));
        return before.value;
    }

private:
    QVariant value(int at) const { return at < 0 ? QVariant() : sqliteColumnValue(statement, at); }

    sqlite3_stmt* statement;
    const int (&place)[ItemColumnCount];
    struct Text {
        std::string stored;
        QString value;
    };
    Text previous[ItemColumnCount];
};

// A failure of SQLite in the shape the driver gives it, so that it reads and counts as one.
[[noreturn]] void failOnFile(sqlite3* handle, int status, const QString& what, const QString& sql) {
    throw DatabaseError(sqliteError(handle, what, QSqlError::StatementError, status), sql);
}

// The item rows a statement selects, read straight from the database file: through
// QSqlQuery a card of 100,000 items spent most of its time keeping a value object of
// every column of every row. Each column is read from its place among the statement's
// columns, `place`; with none given, the columns are found by their names, and a
// column the statement lacks is an error at its first row, as through a Query.
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepareOnFile(sqlite3* handle, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    if (const int status = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &prepared, nullptr);
        status != SQLITE_OK)
        failOnFile(handle, status, QStringLiteral("Unable to execute statement"), sql);
    return Statement(prepared, &sqlite3_finalize);
}

// How many items template TabID has: the room its rows are read into is made at once,
// not grown (and moved) as they come.
std::size_t countItemsOnFile(sqlite3* handle, int TabID) {
    const QString sql = QStringLiteral("select count(*) from ModItems where tabid=%1").arg(TabID);
    const Statement statement = prepareOnFile(handle, sql);
    if (const int status = sqlite3_step(statement.get()); status != SQLITE_ROW)
        failOnFile(handle, status, QStringLiteral("Unable to fetch row"), sql);
    return std::size_t(std::max<sqlite3_int64>(0, sqlite3_column_int64(statement.get(), 0)));
}

std::vector<TemplateItemRow> readItemsFromFile(sqlite3* handle, int TabID, const QString& sql,
                                               const int (*given)[ItemColumnCount] = nullptr) {
    const Statement statement = prepareOnFile(handle, sql);
    sqlite3_stmt* const prepared = statement.get();
    int place[ItemColumnCount];
    QString missing;
    if (given) {
        std::copy(std::begin(*given), std::end(*given), std::begin(place));
    } else {
        QStringList names;
        for (int i = 0; i < sqlite3_column_count(prepared); ++i)
            names << QString::fromUtf8(sqlite3_column_name(prepared, i));
        for (int column = ItemColumnCount; column-- > 0;) {
            place[column] = int(names.indexOf(ItemColumnNames[column]));
            if (place[column] < 0)
                missing = ItemColumnNames[column];
        }
    }
    std::vector<TemplateItemRow> items;
    items.reserve(countItemsOnFile(handle, TabID));
    StatementCells cells(prepared, place);
    int status = SQLITE_OK;
    while ((status = sqlite3_step(prepared)) == SQLITE_ROW) {
        if (!missing.isEmpty())
            throw DatabaseError(QStringLiteral("field not found: ") + missing, sql);
        readItemRow(cells, items.emplace_back()); // in place: the rows are large
    }
    if (status != SQLITE_DONE)
        failOnFile(handle, status, QStringLiteral("Unable to fetch row"), sql);
    return items;
}

} // namespace

TemplateItemRow TemplateTables::itemRowOf(const Query& query) {
    return itemRowOfValues(
        [&query](ItemColumn column) { return query.FieldByName(ItemColumnNames[column]); });
}

QList<TemplateRow> TemplateTables::readTemplateList() const {
    Query query(connection);
    query.Open(QStringLiteral("select * from ModList where ") +
               DM->NullDefaultExpr(QStringLiteral("Hide"), QStringLiteral("0"), true) +
               QStringLiteral("=0 order by iSort,tabid"));
    QList<TemplateRow> rows;
    rows.reserve(query.RecordCount());
    for (query.First(); !query.Eof(); query.Next())
        rows.append(readRow(query, templateRowOf));
    return rows;
}

QStringList TemplateTables::readTitles() const {
    Query query(connection);
    query.Open(QStringLiteral("select Title from ModList"));
    QStringList titles;
    for (query.First(); !query.Eof(); query.Next())
        titles << asText(query, QStringLiteral("Title"));
    return titles;
}

bool TemplateTables::readTemplate(int TabID, TemplateRow& row) const {
    Query query(connection);
    query.Open(QStringLiteral("select * from ModList where TabID=%1").arg(TabID));
    if (query.Eof())
        return false;
    row = readRow(query, templateRowOf);
    return true;
}

QString TemplateTables::readPictureName(int TabID) const {
    Query query(connection);
    query.Open(QStringLiteral("select PicName from ModList where TabID=%1").arg(TabID));
    return query.Eof() ? QString() : asText(query, QStringLiteral("PicName"));
}

namespace {

// A number as a column takes it: a whole number as one.
QVariant storedValue(double number) {
    const double whole = std::nearbyint(number);
    return whole == number && std::abs(whole) < 1e15 ? QVariant(qint64(whole)) : QVariant(number);
}

} // namespace

int TemplateTables::appendTemplate(const TemplateRow& template_, const Transaction& transaction) const {
    Q_UNUSED(transaction) // the caller's: the items go in with the row, or nothing does
    Query next(connection);
    next.Open(
        QStringLiteral("select max(TabID) as Last from ModList union all select max(TabID) from ModItems"));
    int TabID = 1;
    for (next.First(); !next.Eof(); next.Next())
        TabID = std::max(TabID, next.Field(0).toInt() + 1);
    next.Open(QStringLiteral("select max(iSort) as Last from ModList"));
    const int iSort = next.Eof() ? 1 : next.Field(0).toInt() + 1;

    Query row(connection);
    row.Open(QStringLiteral("select * from ModList where TabID=%1").arg(TabID));
    row.Append();
    row.SetField(QStringLiteral("TabID"), TabID);
    row.SetField(QStringLiteral("Title"), template_.Title);
    row.SetField(QStringLiteral("Hide"), 0);
    row.SetField(QStringLiteral("iSort"), iSort);
    row.SetField(QStringLiteral("Width"), storedValue(template_.Width));
    row.SetField(QStringLiteral("Height"), storedValue(template_.Height));
    row.SetField(QStringLiteral("Left"), storedValue(template_.Left));
    row.SetField(QStringLiteral("Top"), storedValue(template_.Top));
    row.SetField(QStringLiteral("Zoom"), storedValue(template_.Zoom));
    row.SetField(QStringLiteral("sDefPrinter"), template_.sDefPrinter);
    row.SetField(QStringLiteral("PicName"), template_.PicName);
    row.SetField(QStringLiteral("HV"), template_.HV ? 1 : 0);
    const TemplateVersion written = firstTemplateVersion();
    row.SetField(QStringLiteral("Version"), written.number);
    row.SetField(QStringLiteral("VersionBy"), written.by);
    row.SetField(QStringLiteral("VersionAt"), written.at);
    row.Post();
    return TabID;
}

void TemplateTables::writeTemplate(int TabID, const TemplateRowChange& change,
                                   const Transaction& transaction) const {
    Q_UNUSED(transaction) // the caller's: the row goes in with the version claimed, or not at all
    Query row(connection);
    row.Open(QStringLiteral("select * from ModList where TabID=%1").arg(TabID));
    if (row.Eof())
        throw DatabaseError(QStringLiteral("模板 %1 不存在").arg(TabID).toStdString());
    row.Edit();
    if (change.Title)
        row.SetField(QStringLiteral("Title"), *change.Title);
    const std::pair<QString, const std::optional<double>*> numbers[] = {
        {QStringLiteral("Width"), &change.Width},
        {QStringLiteral("Height"), &change.Height},
        {QStringLiteral("Left"), &change.Left},
        {QStringLiteral("Top"), &change.Top},
        {QStringLiteral("Zoom"), &change.Zoom}};
    for (const auto& [column, number] : numbers)
        if (*number)
            row.SetField(column, storedValue(**number));
    if (change.sDefPrinter)
        row.SetField(QStringLiteral("sDefPrinter"), *change.sDefPrinter);
    if (change.PicName)
        row.SetField(QStringLiteral("PicName"), *change.PicName);
    if (change.HV)
        row.SetField(QStringLiteral("HV"), *change.HV ? 1 : 0);
    if (change.Sheet)
        row.SetField(QStringLiteral("Sheet"), *change.Sheet);
    row.Post();
}

void TemplateTables::writePrintPosition(int TabID, int left, int top, double zoom,
                                        const Transaction& transaction) const {
    TemplateRowChange change;
    change.Left = left;
    change.Top = top;
    change.Zoom = zoom;
    writeTemplate(TabID, change, transaction);
}

void TemplateTables::appendItem(int TabID, const TemplateItemRow& item, int iType) const {
    Query row(connection);
    row.Open(QStringLiteral("select * from modItems where TabID=%1").arg(TabID));
    row.Append();
    row.SetField(QStringLiteral("iContrlType"), item.iContrlType);
    row.SetField(QStringLiteral("TabID"), TabID);
    row.SetField(QStringLiteral("note"), item.Note);
    row.SetField(QStringLiteral("Text"), item.Text);
    row.SetField(QStringLiteral("iType"), iType);
    row.SetField(QStringLiteral("x1"), item.x1);
    row.SetField(QStringLiteral("y1"), item.y1);
    row.SetField(QStringLiteral("x2"), item.x2);
    row.SetField(QStringLiteral("y2"), item.y2);
    row.SetField(QStringLiteral("hidden"), item.Hidden ? 1 : 0);
    row.SetField(QStringLiteral("Width"), item.Width);
    row.SetField(QStringLiteral("Height"), item.Height);
    row.SetField(QStringLiteral("FontName"), item.FontName);
    row.SetField(QStringLiteral("FontColor"), QString());
    row.SetField(QStringLiteral("FontSize"), item.FontSize);
    row.SetField(QStringLiteral("FontBold"), item.FontBold ? 1 : 0);
    row.SetField(QStringLiteral("FontItalic"), item.FontItalic ? 1 : 0);
    row.SetField(QStringLiteral("FontUnderLine"), item.FontUnderLine ? 1 : 0);
    row.Post();
}

std::vector<TemplateItemRow> TemplateTables::readItems(int TabID) const {
    const QString sql = QStringLiteral("select * from ModItems where tabid=%1 order by id").arg(TabID);
    if (sqlite3* handle = sqliteHandle(queryDatabase(connection)))
        return readItemsFromFile(handle, TabID, sql);
    Query query(connection);
    query.Open(sql);
    std::vector<TemplateItemRow> items;
    items.reserve(std::size_t(query.RecordCount()));
    for (query.First(); !query.Eof(); query.Next())
        items.push_back(readRow(query, itemRowOf));
    return items;
}

std::vector<TemplateItemRow> TemplateTables::readPrintItems(int TabID) const {
    // The columns a card prints from, read by their place; the others stay as a null
    // column reads.
    static const ItemColumn printed[] = {
        ItemId,       ItemControlType, ItemNote,          ItemX1,         ItemY1,      ItemFontName,
        ItemFontSize, ItemHidden,      ItemFontUnderLine, ItemFontItalic, ItemFontBold};
    int place[ItemColumnCount];
    std::fill(std::begin(place), std::end(place), -1);
    QStringList names;
    for (const ItemColumn column : printed) {
        place[column] = int(names.size());
        names << ItemColumnNames[column];
    }
    const QString sql = QStringLiteral("select %1 from ModItems where tabid=%2 order by id")
                            .arg(names.join(QLatin1Char(',')))
                            .arg(TabID);
    if (sqlite3* handle = sqliteHandle(queryDatabase(connection)))
        return readItemsFromFile(handle, TabID, sql, &place);
    Query query(connection);
    query.Open(sql);
    std::vector<TemplateItemRow> items;
    items.reserve(std::size_t(query.RecordCount()));
    const auto readItem = [&place](const Query& row) {
        return itemRowOfValues(
            [&](ItemColumn column) { return place[column] < 0 ? QVariant() : row.Field(place[column]); });
    };
    for (query.First(); !query.Eof(); query.Next())
        items.push_back(readRow(query, readItem));
    return items;
}

void TemplateTables::writeItemLayout(int TabID, const TemplateItemLayout& item,
                                     const Transaction& transaction) const {
    Q_UNUSED(transaction) // the caller's: a row that cannot be written fails it whole
    // The note is bound as a value, so any quote in it is harmless.
    Query row(connection);
    row.Open(QStringLiteral("select * from ModItems where tabid=%1 and note=? order by id").arg(TabID),
             {item.Note});
    // A row removed since the template was read (by another computer, or a copy of
    // the templates) is not silently left out.
    if (row.IsEmpty())
        throw DatabaseError(QStringLiteral("项目 %1 已不在数据库中").arg(item.Note).toStdString());
    row.First();
    row.Edit();
    row.SetField(QStringLiteral("x1"), item.x1);
    row.SetField(QStringLiteral("y1"), item.y1);
    row.SetField(QStringLiteral("x2"), item.x2);
    row.SetField(QStringLiteral("y2"), item.y2);
    row.SetField(QStringLiteral("note"), item.Note);
    row.SetField(QStringLiteral("text"), item.Text);
    row.SetField(QStringLiteral("width"), item.Width);
    row.SetField(QStringLiteral("height"), item.Height);
    row.SetField(QStringLiteral("fontname"), item.FontName);
    row.SetField(QStringLiteral("fontsize"), item.FontSize);
    row.SetField(QStringLiteral("fontUnderLine"), item.FontUnderLine ? 1 : 0);
    row.SetField(QStringLiteral("fontItalic"), item.FontItalic ? 1 : 0);
    row.SetField(QStringLiteral("fontBold"), item.FontBold ? 1 : 0);
    row.SetField(QStringLiteral("hidden"), item.Hidden ? 1 : 0);
    row.Post();
}

QList<ItemLibraryRow> TemplateTables::readLibrary(int iType) const {
    Query query(connection);
    query.Open(QStringLiteral("select * from ModItemLib where iType=%1 order by sort,id").arg(iType));
    QList<ItemLibraryRow> rows;
    rows.reserve(query.RecordCount());
    for (query.First(); !query.Eof(); query.Next())
        rows.append(readRow(query, libraryRowOf));
    return rows;
}

QList<ItemLibraryRow> TemplateTables::readLibraryMissingFrom(int TabID) const {
    Query query(connection);
    query.Open(QStringLiteral(
                   "select * from ModItemLib where Note not in (select Note from ModItems where TabID=%1)")
                   .arg(TabID));
    QList<ItemLibraryRow> rows;
    rows.reserve(query.RecordCount());
    for (query.First(); !query.Eof(); query.Next())
        rows.append(readRow(query, libraryRowOf));
    return rows;
}

void checkCardSize(const QString& title, double width, double height) {
    checkRange(width, MinCardSideMm, MaxCardSideMm, title, WidthName);
    checkRange(height, MinCardSideMm, MaxCardSideMm, title, HeightName);
}

void checkPrintPosition(const QString& title, double left, double top, double zoom) {
    checkRange(left, -MaxPrintOffset, MaxPrintOffset, title, LeftName);
    checkRange(top, -MaxPrintOffset, MaxPrintOffset, title, TopName);
    checkRange(zoom, MinPrintZoom, MaxPrintZoom, title, ZoomName);
}

double storedZoom(const QString& title, const QVariant& stored) {
    return storedNumber(stored, title, ZoomName);
}
