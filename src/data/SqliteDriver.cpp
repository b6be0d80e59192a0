/*
 * Implements a Qt SQL driver directly on the sqlite3 library, with forward-only results. A query
 * prepares a statement, exec() binds the values and takes the first step, and fetch() copies one
 * row at a time into memory, from which data() reads. The driver owns the connection and keeps a
 * set of its results, so that close() can finalize their statements before the connection goes.
 * Errors from the library pass through sqliteError(), which must run before another call on the
 * connection replaces the message.
 */
#include "SqliteDriver.h"

#include <QDateTime>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>

// These let handle() carry the pointers in a QVariant although the structures are incomplete
// types. The type name they register, "sqlite3*", is what sqliteHandle() compares.
Q_DECLARE_OPAQUE_POINTER(sqlite3*)
Q_DECLARE_METATYPE(sqlite3*)
Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt*)
Q_DECLARE_METATYPE(sqlite3_stmt*)

namespace {

// Used when the connection options give no timeout, or one that is not a whole number.
constexpr int DefaultBusyTimeoutMs = 5000;

// SQLite counts in bytes and QString in characters of two bytes, so 8 bytes make 4 characters. A
// null pointer gives a null string.
QString fromUtf16(const void* text, int bytes) {
    return QString(static_cast<const QChar*>(text), bytes / qsizetype(sizeof(QChar)));
}

// The type of a column as its declaration names it, or else as its value in the current row has it.
QMetaType columnType(sqlite3_stmt* statement, int column, bool onRow) {
    // Only a column taken straight from a table has a declared type; for an expression such as
    // count(*) this is null and the value decides.
    if (const void* declared = sqlite3_column_decltype16(statement, column)) {
        const QString name = QString::fromUtf16(static_cast<const char16_t*>(declared)).toLower();
        // Apart from numeric, which may carry a precision as in "numeric(10,2)", the match is on
        // the whole declaration. Other declarations, "varchar(50)" for one, give text.
        if (name == u"integer" || name == u"int")
            return QMetaType::fromType<int>();
        if (name == u"double" || name == u"float" || name == u"real" || name.startsWith(u"numeric"))
            return QMetaType::fromType<double>();
        if (name == u"blob")
            return QMetaType::fromType<QByteArray>();
        if (name == u"boolean" || name == u"bool")
            return QMetaType::fromType<bool>();
        return QMetaType::fromType<QString>();
    }
    // A column's value type is defined only while the statement stands on a row, so without one
    // the column counts as NULL and gets an invalid type.
    switch (onRow ? sqlite3_column_type(statement, column) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        return QMetaType::fromType<int>();
    case SQLITE_FLOAT:
        return QMetaType::fromType<double>();
    case SQLITE_BLOB:
        return QMetaType::fromType<QByteArray>();
    case SQLITE_TEXT:
        return QMetaType::fromType<QString>();
    default:
        return QMetaType();
    }
}

// A value that is bound as NULL: no value, or a null text, byte array, date or time, as Qt's drivers take it.
bool isNullValue(const QVariant& value) {
    // In Qt 6 this does not look into the contained value: a variant holding a null QString is not
    // null itself, which is why the types are checked one by one below.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(value.constData())->isNull();
    default:
        return false;
    }
}

class SqliteDriver;

// One query's statement with its current row. It owns the statement but not the connection, which
// it asks from the driver each time. An inactive result gives no rows and an empty record.
class SqliteResult final : public QSqlResult {
public:
    explicit SqliteResult(const SqliteDriver* driver);
    ~SqliteResult() override;
    // Lets go of the statement; the result is then inactive. The driver's close() calls it.
    void finalize();

protected:
    bool prepare(const QString& query) override;
    bool exec() override;
    bool reset(const QString& query) override;
    QVariant data(int column) override;
    bool isNull(int column) override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    // The count is unknown before the rows are stepped through, and Qt takes -1 as that answer.
    int size() override { return -1; }
    int numRowsAffected() override;
    QVariant lastInsertId() const override;
    QSqlRecord record() const override;
    QVariant handle() const override { return QVariant::fromValue(statement); }
    void detachFromResultSet() override;

private:
    sqlite3* connection() const;
    bool step();

    // Null until prepare() succeeds, and again after finalize().
    sqlite3_stmt* statement = nullptr;
    // Filled by exec(), since the type of an expression column is known only from the first row.
    QSqlRecord columns;
    QVariantList row;        // the values of the current row
    bool onFirstRow = false; // exec() stepped onto the first row, which fetchFirst() gives
    bool finished = false;   // the statement has no more rows
};

// Owns the connection; db is null exactly while the driver is closed. Results are tracked by plain
// pointer and belong to the queries that asked for them.
class SqliteDriver final : public QSqlDriver {
public:
    SqliteDriver() = default;
    ~SqliteDriver() override { close(); }

    // NamedPlaceholders is not offered, so Qt turns names such as :id into question marks before
    // prepare() sees the text. QuerySize is missing too, in line with size().
    bool hasFeature(DriverFeature feature) const override {
        switch (feature) {
        case Transactions:
        case BLOB:
        case Unicode:
        case PreparedQueries:
        case PositionalPlaceholders:
        case LastInsertId:
        case LowPrecisionNumbers:
        case SimpleLocking:
        case FinishQuery:
            return true;
        default:
            return false;
        }
    }

    // User, password, host and port have no meaning for a file and are ignored. On failure db
    // stays null and the driver is marked as having an open error.
    bool open(const QString& path, const QString&, const QString&, const QString&, int,
              const QString& options) override {
        if (isOpen())
            close();
        int busyTimeout = DefaultBusyTimeoutMs;
        bool readOnly = false;
        // Options are separated by semicolons: "QSQLITE_BUSY_TIMEOUT=200; QSQLITE_OPEN_READONLY"
        // gives a wait of 200 ms and a read-only connection. Unknown words are skipped.
        for (const QString& option : options.split(u';', Qt::SkipEmptyParts)) {
            const QString word = option.trimmed();
            if (word == u"QSQLITE_OPEN_READONLY") {
                readOnly = true;
            } else if (word.startsWith(u"QSQLITE_BUSY_TIMEOUT")) {
                bool ok = false;
                const int ms = word.section(u'=', 1).trimmed().toInt(&ok);
                if (ok)
                    busyTimeout = ms;
            }
        }
        // A read-only open fails on a missing file, whereas the other mode creates it.
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        sqlite3* opened = nullptr;
        const int status = sqlite3_open_v2(path.toUtf8().constData(), &opened, flags, nullptr);
        if (status != SQLITE_OK) {
            // SQLite usually hands out a connection even when opening fails. The message is read
            // from it first, and then it must still be closed.
            setLastError(sqliteError(opened, QStringLiteral("Error opening database"),
                                     QSqlError::ConnectionError, status));
            sqlite3_close(opened);
            setOpenError(true);
            return false;
        }
        // A statement that meets another connection's lock retries for this long before it fails
        // as busy.
        sqlite3_busy_timeout(opened, busyTimeout);
        // Failures then carry the detailed code: a broken unique constraint reports 2067 instead
        // of the general 19.
        sqlite3_extended_result_codes(opened, 1);
        db = opened;
        setOpen(true);
        setOpenError(false);
        return true;
    }

    void close() override {
        if (!db)
            return;
        // sqlite3_close() refuses while a statement is open, so these go first. finalize() leaves
        // the set alone, which keeps this loop valid; a result is detached only when it is
        // destroyed.
        for (SqliteResult* result : std::as_const(results))
            result->finalize();
        // This can still fail when a statement was prepared on the raw handle outside this
        // driver's results.
        if (sqlite3_close(db) != SQLITE_OK) {
            setLastError(sqliteError(db, QStringLiteral("Error closing database"), QSqlError::ConnectionError,
                                     sqlite3_errcode(db)));
            sqlite3_close_v2(db); // gone once what still holds it lets go
        }
        db = nullptr;
        setOpen(false);
        setOpenError(false);
    }

    QSqlResult* createResult() const override { return new SqliteResult(this); }

    // A plain BEGIN takes no lock on the file yet; the first statement that reads or writes does.
    bool beginTransaction() override { return run("BEGIN", QStringLiteral("Unable to begin transaction")); }
    bool commitTransaction() override {
        return run("COMMIT", QStringLiteral("Unable to commit transaction"));
    }
    bool rollbackTransaction() override {
        return run("ROLLBACK", QStringLiteral("Unable to rollback transaction"));
    }

    // The pk column holds a field's place in the key, counted from 1, and 0 for fields outside it.
    // For PRIMARY KEY (b, a) it gives b 1 and a 2, so sorting by it yields b, a whatever the order
    // of the table's columns. A table without a key gives an empty index.
    QSqlIndex primaryIndex(const QString& table) const override {
        QSqlIndex index(table);
        QList<std::pair<int, QString>> keys;
        for (const QStringList& column : tableInfo(table)) {
            if (const int position = column.value(5).toInt(); position > 0)
                keys.append({position, column.value(1)});
        }
        std::sort(keys.begin(), keys.end());
        for (const auto& key : std::as_const(keys))
            index.append(QSqlField(key.second, QMetaType(), table));
        return index;
    }

    QVariant handle() const override { return QVariant::fromValue(db); }

    sqlite3* connection() const { return db; }
    // Const because createResult() is const and hands the results a const driver; the set is
    // mutable for that reason.
    void attach(SqliteResult* result) const { results.insert(result); }
    void detach(SqliteResult* result) const { results.remove(result); }

private:
    bool run(const char* sql, const QString& what) {
        if (!db)
            return false;
        const int status = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (status == SQLITE_OK)
            return true;
        setLastError(sqliteError(db, what, QSqlError::TransactionError, status));
        return false;
    }

    // The rows a statement of the catalogue gives, as texts.
    QList<QStringList> rows(const QString& sql) const {
        QList<QStringList> found;
        sqlite3_stmt* statement = nullptr;
        if (!db ||
            sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &statement, nullptr) != SQLITE_OK)
            return found;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                values << fromUtf16(sqlite3_column_text16(statement, i),
                                    sqlite3_column_bytes16(statement, i));
            found << values;
        }
        sqlite3_finalize(statement);
        return found;
    }

    // PRAGMA table_info: cid, name, type, notnull, dflt_value, pk.
    QList<QStringList> tableInfo(const QString& table) const {
        QString quoted = table;
        // The name stands inside double quotes in the statement, so quotes within it are doubled.
        quoted.replace(u'"', QStringLiteral("\"\""));
        return rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted));
    }

    sqlite3* db = nullptr;
    mutable QSet<SqliteResult*> results; // their statements go before the connection does
};

SqliteResult::SqliteResult(const SqliteDriver* driver) : QSqlResult(driver) {
    driver->attach(this);
}

SqliteResult::~SqliteResult() {
    finalize();
    // The driver must forget this pointer, or a later close() would call finalize() on a destroyed
    // result. With no driver left there is nothing to detach from.
    if (const auto* own = static_cast<const SqliteDriver*>(driver()))
        own->detach(this);
}

sqlite3* SqliteResult::connection() const {
    const auto* own = static_cast<const SqliteDriver*>(driver());
    return own ? own->connection() : nullptr;
}

// May be called repeatedly: prepare(), the destructor and the driver's close() all use it. Marking
// the result finished and inactive keeps fetch() from touching the freed statement.
void SqliteResult::finalize() {
    if (statement)
        sqlite3_finalize(statement);
    statement = nullptr;
    row.clear();
    onFirstRow = false;
    finished = true;
    setActive(false);
}

// Compiles the text without running it. The old statement goes first, so a failed prepare leaves
// none behind. Blank text compiles to a null statement: this then returns true and exec() returns
// false.
bool SqliteResult::prepare(const QString& query) {
    finalize();
    setSelect(false);
    columns.clear();
    sqlite3* db = connection();
    if (!db)
        return false;
    const void* tail = nullptr;
    const int status = sqlite3_prepare16_v2(db, query.utf16(), int(query.size() * 2), &statement, &tail);
    if (status != SQLITE_OK) {
        setLastError(sqliteError(db, QStringLiteral("Unable to execute statement"), QSqlError::StatementError,
                                 status));
        finalize();
        return false;
    }
    // The tail points just past the first statement. For "SELECT 1; SELECT 2" used is 9 and "
    // SELECT 2" remains, so the query is refused; after "SELECT 1; " only a blank remains and it
    // passes. The subtraction relies on query being unchanged since the call, so that both
    // pointers lie in one buffer.
    const qsizetype used =
        static_cast<const char16_t*>(tail) - reinterpret_cast<const char16_t*>(query.utf16());
    if (!QStringView(query).mid(used).trimmed().isEmpty()) {
        setLastError(sqliteError(db, QStringLiteral("Unable to execute multiple statements at a time"),
                                 QSqlError::StatementError, SQLITE_MISUSE));
        finalize();
        return false;
    }
    return true;
}

// Runs the prepared statement from the start, and may be called again with new values without
// another prepare().
bool SqliteResult::exec() {
    sqlite3* db = connection();
    if (!statement || !db)
        return false;
    // The reset has to come before binding, since SQLite refuses to bind to a statement that is
    // part-way through its rows.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    row.clear();
    onFirstRow = false;
    finished = false;
    const QList<QVariant> values = boundValues();
    // SQLite would treat an unbound parameter as NULL, so "VALUES (?, ?)" with one value is
    // stopped here instead of storing a NULL.
    if (sqlite3_bind_parameter_count(statement) != values.size()) {
        setLastError(
            QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        // SQLite numbers its parameters from 1, the list from 0.
        const int place = i + 1;
        int status = SQLITE_OK;
        // Tested before the type, because a null QString would otherwise be stored as empty text.
        if (isNullValue(value)) {
            status = sqlite3_bind_null(statement, place);
        } else {
            switch (value.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLite must copy the bytes: the local array ends with this block, before the
                // statement runs.
                status = sqlite3_bind_blob(statement, place, bytes.constData(), int(bytes.size()),
                                           SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                status = sqlite3_bind_int(statement, place, value.toInt());
                break;
            case QMetaType::Double:
                status = sqlite3_bind_double(statement, place, value.toDouble());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                // An unsigned value such as 3000000000 does not fit a 32-bit int, so it takes the
                // 64-bit call.
                status = sqlite3_bind_int64(statement, place, value.toLongLong());
                break;
            default: {
                // Dates and times are stored as text. A time of half past eight goes in as
                // "08:30:00.000", with the milliseconds kept; types without a case of their own
                // use QVariant's text.
                const QString text = value.typeId() == QMetaType::QDateTime
                                         ? value.toDateTime().toString(Qt::ISODateWithMs)
                                     : value.typeId() == QMetaType::QTime
                                         ? value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"))
                                         : value.toString();
                status = sqlite3_bind_text16(statement, place, text.utf16(), int(text.size() * 2),
                                             SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (status != SQLITE_OK) {
            setLastError(sqliteError(db, QStringLiteral("Unable to bind parameters"),
                                     QSqlError::StatementError, status));
            return false;
        }
    }
    // The first step runs the statement: a failure shows here, and a select stops on its first row.
    if (!step()) {
        setSelect(false);
        setActive(false);
        return false;
    }
    // When the first step already reached the end, there is no row to hand out and the first fetch
    // fails at once.
    onFirstRow = !finished;
    const int count = sqlite3_column_count(statement);
    columns.clear();
    for (int i = 0; i < count; ++i) {
        const QString name =
            QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(statement, i)));
        columns.append(QSqlField(name, columnType(statement, i, onFirstRow)));
    }
    // Having columns makes it a select, whatever the verb: a plain INSERT has none, one with
    // RETURNING does.
    setSelect(count > 0);
    setActive(true);
    return true;
}

// One step: true on a row or at the end (then `finished`); false on a failure, which is the result's error.
bool SqliteResult::step() {
    const int status = sqlite3_step(statement);
    if (status == SQLITE_ROW)
        return true;
    finished = true;
    if (status == SQLITE_DONE)
        return true;
    // The error is recorded before the reset, which ends the failed run and lets go of its locks.
    setLastError(
        sqliteError(connection(), QStringLiteral("Unable to fetch row"), QSqlError::ConnectionError, status));
    sqlite3_reset(statement);
    return false;
}

bool SqliteResult::reset(const QString& query) {
    return prepare(query) && exec();
}

// Moves to the wanted row and copies its values. A refused or failed fetch leaves both the
// position and the copied row as they were.
bool SqliteResult::fetch(int wanted) {
    if (!statement || !isActive() || !isSelect())
        return false;
    // Forward only: the next row, or the first one.
    if (wanted != at() + 1 && !(wanted == 0 && at() == QSql::BeforeFirstRow))
        return false;
    // exec() has already stepped onto this row; another step here would lose it.
    if (onFirstRow) {
        onFirstRow = false;
    } else if (finished || !step() || finished) {
        // The end is tested on both sides of the step. Before it, because stepping past the end
        // would make SQLite start the statement again; after it, because step() also answers true
        // at the end.
        return false;
    }
    const int count = sqlite3_column_count(statement);
    row.clear();
    row.reserve(count);
    // With the values copied, data() and isNull() need no statement and may read the columns in
    // any order and more than once.
    for (int i = 0; i < count; ++i)
        row.append(sqliteColumnValue(statement, i, numericalPrecisionPolicy()));
    setAt(wanted);
    return true;
}

// There is no way back: once a later row is current, this answers false.
bool SqliteResult::fetchFirst() {
    return at() == QSql::BeforeFirstRow ? fetch(0) : at() == 0;
}

bool SqliteResult::fetchLast() {
    if (at() == QSql::AfterLastRow)
        return false;
    // With three rows, fetches 0, 1 and 2 succeed and fetch 3 fails, which leaves row 2 current
    // with its values. Standing on a row already counts as success, but an error that ended the
    // walk does not.
    bool any = at() >= 0;
    while (fetch(at() == QSql::BeforeFirstRow ? 0 : at() + 1))
        any = true;
    return any && !lastError().isValid();
}

QVariant SqliteResult::data(int column) {
    // An index out of range, or a read before the first fetch, gives an invalid variant.
    return column >= 0 && column < row.size() ? row.at(column) : QVariant();
}

bool SqliteResult::isNull(int column) {
    return column < 0 || column >= row.size() || row.at(column).isNull();
}

// The count belongs to the connection's last INSERT, UPDATE or DELETE, so it must be read before
// another such statement runs. A SELECT does not reset it.
int SqliteResult::numRowsAffected() {
    sqlite3* db = connection();
    return db ? sqlite3_changes(db) : -1;
}

QVariant SqliteResult::lastInsertId() const {
    sqlite3* db = connection();
    if (isActive() && db) {
        // SQLite keeps this id for the connection, not the statement, and 0 means that no row was
        // inserted yet.
        if (const qint64 id = sqlite3_last_insert_rowid(db))
            return id;
    }
    return QVariant();
}

QSqlRecord SqliteResult::record() const {
    return isActive() && isSelect() ? columns : QSqlRecord();
}

// Ends the reading and its locks but keeps the statement prepared, so exec() can run it again. The
// finished flag matters here: a step after the reset would start the query over.
void SqliteResult::detachFromResultSet() {
    if (statement)
        sqlite3_reset(statement);
    onFirstRow = false;
    finished = true;
}

} // namespace

QSqlDatabase addSqliteDatabase(const QString& name) {
    if (QSqlDatabase::contains(name)) {
        // The temporary object is destroyed at the end of this line, so no copy refers to the
        // connection when it is removed.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    // The connection takes ownership of the new driver.
    return QSqlDatabase::addDatabase(new SqliteDriver, name);
}

bool isSqliteDatabase(const QSqlDatabase& db) {
    // Qt's own SQLite driver gives false here, as does a connection without a driver.
    return dynamic_cast<const SqliteDriver*>(db.driver()) != nullptr;
}

QSqlError sqliteError(sqlite3* db, const QString& what, QSqlError::ErrorType type, int code) {
    // The message describes the latest call on this connection. With no connection at all, the
    // general text for the code is used.
    const QString detail = db ? QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)))
                              : QString::fromUtf8(sqlite3_errstr(code));
    return QSqlError(what, detail, type, QString::number(code));
}

QVariant sqliteColumnValue(sqlite3_stmt* statement, int column, QSql::NumericalPrecisionPolicy policy) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        switch (policy) {
        case QSql::LowPrecisionInt32:
            return sqlite3_column_int(statement, column);
        case QSql::LowPrecisionInt64:
            return qlonglong(sqlite3_column_int64(statement, column));
        default:
            return sqlite3_column_double(statement, column);
        }
    case SQLITE_NULL:
        // A null that still carries the text type, so isNull() is true while the variant remains
        // valid.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        // QByteArray copies the bytes, which SQLite keeps only until the next step, reset or
        // finalize.
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    default:
        return fromUtf16(sqlite3_column_text16(statement, column), sqlite3_column_bytes16(statement, column));
    }
}
