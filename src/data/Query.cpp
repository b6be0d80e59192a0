#include "Query.h"

#include "PostgresLibrary.h"
#include "ServerDatabase.h"
#include "ServerWatchdog.h"
#include "SqlDialect.h"
#include "TDM.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

std::string withStatement(const QString& message, const QString& sql) {
    const QString text = message.trimmed().isEmpty() ? QStringLiteral("database error") : message.trimmed();
    return (sql.isEmpty() ? text : text + QStringLiteral("; SQL: ") + sql).toStdString();
}

QSqlDatabase connectionOf(const QString& name) {
    return QSqlDatabase::database(name.isEmpty() ? TDM::ConnectionName : name, false);
}

// Transactions open on the data module's connection: while one is, a lost
// connection is not made anew under it, so that its scope sees the failure and
// nothing after it is written outside the transaction.
int moduleTransactions = 0;

bool isModuleConnection(const QString& name) {
    return name.isEmpty() || name == TDM::ConnectionName;
}

// Before a statement on the data module's server connection: a connection lost
// earlier is made anew. Throws ConnectionLost when the server cannot be reached.
void restoreIfLost(const QString& name) {
    if (!DM || !isModuleConnection(name) || moduleTransactions > 0)
        return;
    const QSqlDatabase db = connectionOf(name);
    if (engineOf(db) != Engine::Server || !serverConnectionLost(db))
        return;
    if (!DM->RestoreConnection())
        throw ConnectionLost(DM->ServerUnreachableText());
}

} // namespace

QSqlDatabase queryDatabase(const QString& connection) {
    return connectionOf(connection);
}

namespace {

// The statement's error as the database gave it, unless the server did not answer
// the statement in time.
[[noreturn]] void throwDatabaseError(const QSqlError& error, const QString& sql, Engine engine,
                                     const ServerStatementWatch& watch) {
    if (watch.expired()) {
        qWarning("the template server did not answer within %lld ms: %s; SQL: %s",
                 static_cast<long long>(serverStatementLimit().count()), qPrintable(error.text()),
                 qPrintable(sql));
        throw ServerNotResponding();
    }
    throw DatabaseError(error, sql, engine);
}

} // namespace

void throwStatementError(const QSqlDatabase& db, const QSqlError& error, const QString& sql,
                         const ServerStatementWatch& watch) {
    const Engine engine = engineOf(db);
    if (!watch.expired() && engine == Engine::Server && DM && isModuleConnection(db.connectionName()) &&
        serverConnectionLost(db)) {
        qWarning("the server connection was lost: %s; SQL: %s", qPrintable(error.text()), qPrintable(sql));
        throw ConnectionLost(DM->ConnectionLostText());
    }
    throwDatabaseError(error, sql, engine, watch);
}

DatabaseError::DatabaseError(const QSqlError& error, const QString& sql, Engine engine)
    // The file driver reports SQLite's extended result code as the native code;
    // the server's is an SQLSTATE, which is no such code.
    : DatabaseError(withStatement(error.text(), sql),
                    engine == Engine::File ? error.nativeErrorCode().toInt() & 0xff : 0) {
    if (engine == Engine::File) {
        lockedOut = sqliteCode == SQLITE_BUSY || sqliteCode == SQLITE_LOCKED;
    } else {
        // lock_not_available, deadlock_detected, serialization_failure
        static const QStringList lockStates{QStringLiteral("55P03"), QStringLiteral("40P01"),
                                            QStringLiteral("40001")};
        lockedOut = lockStates.contains(error.nativeErrorCode());
        if (lockedOut)
            sqliteCode = SQLITE_BUSY; // told to the user as a lock
    }
}

DatabaseError::DatabaseError(const QString& message, const QString& sql, int code)
    : DatabaseError(withStatement(message, sql), code) {}

ServerNotResponding::ServerNotResponding() : ConnectionLost(serverNotRespondingText()) {}

void executeStatement(const QSqlDatabase& db, const QString& sql) {
    restoreIfLost(db.connectionName());
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("the database is not connected"), sql);
    const ServerStatementWatch watch(db);
    QSqlQuery query(db);
    if (!query.exec(sql))
        throwStatementError(db, query.lastError(), sql, watch);
}

void executeStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    restoreIfLost(db.connectionName());
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("the database is not connected"), sql);
    const Engine engine = engineOf(db);
    // Made before the query, so that it also watches the driver's own statements
    // (deallocating the prepared statement) when the query goes.
    const ServerStatementWatch watch(db);
    QSqlQuery query(db);
    if (!query.prepare(toEngineSql(sql, engine)))
        throwStatementError(db, query.lastError(), sql, watch);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throwStatementError(db, query.lastError(), sql, watch);
}

Transaction::Transaction(QString connectionName) : connection(std::move(connectionName)) {
    const QSqlDatabase db = connectionOf(connection);
    if (engineOf(db) == Engine::Server) {
        const QString begin = QStringLiteral("BEGIN");
        executeStatement(db, begin);
        // A read-only session begins and fails only at the first write; a write
        // transaction must fail here.
        {
            const ServerStatementWatch watch(db);
            QSqlQuery readOnly(db);
            if (!readOnly.exec(QStringLiteral("SHOW transaction_read_only")) || !readOnly.next() ||
                readOnly.value(0).toString() != QLatin1String("off")) {
                const QSqlError why = readOnly.lastError();
                readOnly.finish();
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                if (why.isValid())
                    throwDatabaseError(why, begin, Engine::Server, watch);
                throw DatabaseError(QStringLiteral("the database is read-only"), begin);
            }
        }
        counted = isModuleConnection(connection);
        moduleTransactions += counted ? 1 : 0;
        return;
    }
    const QString begin = QStringLiteral("BEGIN IMMEDIATE");
    // SQLite begins a write transaction on a read-only database and fails only at
    // the first write; a write transaction must fail here.
    sqlite3* handle = sqliteHandle(db);
    if (handle && sqlite3_db_readonly(handle, "main") == 1)
        throw DatabaseError(QStringLiteral("the database is read-only"), begin, SQLITE_READONLY);
    executeStatement(db, begin);
}

Transaction::~Transaction() {
    moduleTransactions -= counted ? 1 : 0;
    if (!active())
        return; // committed, or already rolled back by SQLite
    try {
        executeStatement(connectionOf(connection), QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError& error) {
        qWarning("cannot roll the transaction back: %s", error.what());
    }
}

bool Transaction::active() const {
    if (committed)
        return false;
    const QSqlDatabase db = connectionOf(connection);
    if (pg_conn* server = serverHandle(db)) {
        const PostgresLibrary* libpq = loadPostgresLibrary();
        return libpq && libpq->PQtransactionStatus(server) == PQTRANS_INTRANS;
    }
    sqlite3* handle = sqliteHandle(db);
    return handle && sqlite3_get_autocommit(handle) == 0;
}

void Transaction::commit() {
    const QString statement = QStringLiteral("COMMIT");
    // The server answers COMMIT to a failed transaction by rolling it back, without an error.
    if (!active())
        throw DatabaseError(QStringLiteral("the transaction was given up by the database"), statement);
    executeStatement(connectionOf(connection), statement);
    committed = true;
}

Savepoint::Savepoint(QString connectionName) : connection(std::move(connectionName)) {
    static quint64 count = 0;
    name = QStringLiteral("qj_step_%1").arg(++count);
    executeStatement(connectionOf(connection), QStringLiteral("SAVEPOINT ") + name);
}

Savepoint::~Savepoint() {
    if (released)
        return;
    try {
        const QSqlDatabase db = connectionOf(connection);
        executeStatement(db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
        executeStatement(db, QStringLiteral("RELEASE SAVEPOINT ") + name);
    } catch (const DatabaseError& error) {
        qWarning("cannot roll back to the savepoint: %s", error.what());
    }
}

void Savepoint::release() {
    executeStatement(connectionOf(connection), QStringLiteral("RELEASE SAVEPOINT ") + name);
    released = true;
}

Query::Query(QString connectionName)
    : connection(connectionName.isEmpty() ? TDM::ConnectionName : std::move(connectionName)) {}

void Query::Open(const QString& statement, const QVariantList& values) {
    Close();
    sql = statement;
    // A read that met a connection lost since the last statement runs once more on
    // a new one, when no transaction depended on the old one.
    for (bool again = true;; again = false) {
        restoreIfLost(connection);
        const QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (!db.isOpen())
            throw DatabaseError(QStringLiteral("the database is not connected"), statement);
        const Engine engine = engineOf(db);
        // The rows are fetched from the server as they are read: the watch lasts
        // until the query has gone.
        const ServerStatementWatch watch(db);
        QSqlQuery query(db);
        bool ran = false;
        if (values.isEmpty() && engine == Engine::Server) {
            // Nothing to bind: the server's driver would prepare, run and deallocate the
            // statement, three round trips; run as it stands it takes one. Its answer is
            // read whole, not row by row: a connection the server ended then shows as
            // lost as soon as the statement fails, and the read is made again on a new one.
            ran = query.exec(toEngineSql(statement, engine));
        } else {
            query.setForwardOnly(true);
            ran = query.prepare(toEngineSql(statement, engine));
            if (ran) {
                for (const QVariant& value : values)
                    query.addBindValue(value);
                ran = query.exec();
            }
        }
        if (!ran) {
            const bool lostAlone = again && engine == Engine::Server && isModuleConnection(connection) &&
                                   moduleTransactions == 0 && !watch.expired() && serverConnectionLost(db);
            if (!lostAlone)
                throwStatementError(db, query.lastError(), statement, watch);
            qWarning("the server connection was lost, connecting again: %s",
                     qPrintable(query.lastError().text()));
            continue;
        }
        columns = query.record();
        const int count = columns.count();
        while (query.next()) {
            for (int i = 0; i < count; ++i)
                cells.append(query.value(i));
            ++rowCount;
        }
        if (query.lastError().isValid()) {
            const QSqlError error = query.lastError();
            Close();
            throwDatabaseError(error, statement, engine, watch);
        }
        active = true;
        cursor = 0;
        return;
    }
}

void Query::Close() {
    active = false;
    cells.clear();
    rowCount = 0;
    columns.clear();
    columnPositions.clear();
    cursor = 0;
    state = State::Browse;
    pending.clear();
}

void Query::Next() {
    if (cursor < rowCount)
        ++cursor;
}

std::span<const QVariant> Query::current() const {
    if (!active)
        throw DatabaseError("the query is not open");
    if (cursor >= rowCount)
        throw DatabaseError("the query has no current row");
    const qsizetype width = columns.count();
    return std::span<const QVariant>(cells.constData() + cursor * width, std::size_t(width));
}

int Query::columnIndex(const QString& name) const {
    auto position = columnPositions.constFind(name);
    if (position == columnPositions.cend())
        position = columnPositions.insert(name, columns.indexOf(name));
    if (*position < 0)
        throw DatabaseError("field not found: " + name.toStdString());
    return *position;
}

QVariant Query::FieldByName(const QString& name) const {
    const std::span<const QVariant> row = state == State::Browse ? current() : std::span(pending);
    return row[std::size_t(columnIndex(name))];
}

QVariant Query::Field(int index) const {
    const std::span<const QVariant> row = current();
    if (index < 0 || std::size_t(index) >= row.size())
        throw DatabaseError("field index out of range");
    return row[std::size_t(index)];
}

QString Query::sourceTable() const {
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = from.match(sql);
    if (!match.hasMatch())
        throw DatabaseError("the query does not select from a table");
    return match.captured(1);
}

void Query::Edit() {
    const std::span<const QVariant> row = current();
    pending = Row(row.begin(), row.end());
    state = State::Edit;
}

void Query::Append() {
    if (!active)
        throw DatabaseError("the query is not open");
    pending = Row(columns.count());
    state = State::Insert;
}

void Query::SetField(const QString& name, const QVariant& value) {
    if (state == State::Browse)
        throw DatabaseError("the query is not in edit mode");
    pending[columnIndex(name)] = value;
}

void Query::Post() {
    if (state == State::Browse)
        return;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const Engine engine = engineOf(db);
    const QString table = sourceTable();
    const auto quoted = [engine](const QString& name) { return quoteIdentifier(name, engine); };
    // Also watches the driver's own statement that finds the table's key.
    const ServerStatementWatch watch(db);
    QSqlQuery query(db);

    if (state == State::Edit) {
        // The row is found again by its primary key, a single column.
        const QSqlIndex primary = db.primaryIndex(engine == Engine::Server ? table.toLower() : table);
        // The driver answers a lookup it could not make with no key.
        if (watch.expired())
            throw ServerNotResponding();
        const QString key = primary.count() == 1 ? primary.fieldName(0) : QString();
        const std::span<const QVariant> original = current();
        const int keyIndex = key.isEmpty() ? -1 : columns.indexOf(key);
        if (keyIndex < 0)
            throw DatabaseError("the row cannot be updated: no key in " + table.toStdString());
        QStringList assignments;
        QVariantList values;
        for (int i = 0; i < pending.size(); ++i) {
            const QVariant& before = original[std::size_t(i)];
            if (pending.at(i) == before && pending.at(i).isNull() == before.isNull())
                continue;
            assignments << quoted(columns.fieldName(i)) + QStringLiteral("=?");
            values << pending.at(i);
        }
        if (!assignments.isEmpty()) {
            const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                                       .arg(quoted(table), assignments.join(QLatin1Char(',')), quoted(key));
            if (!query.prepare(update))
                throwDatabaseError(query.lastError(), update, engine, watch);
            for (const QVariant& value : values)
                query.addBindValue(value);
            query.addBindValue(original[std::size_t(keyIndex)]);
            if (!query.exec())
                throwDatabaseError(query.lastError(), update, engine, watch);
        }
        std::copy(pending.cbegin(), pending.cend(), cells.begin() + cursor * columns.count());
    } else {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < pending.size(); ++i) {
            if (pending.at(i).isNull())
                continue;
            names << quoted(columns.fieldName(i));
            marks << QStringLiteral("?");
            values << pending.at(i);
        }
        const QString insert =
            names.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        if (!query.prepare(insert))
            throwDatabaseError(query.lastError(), insert, engine, watch);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            throwDatabaseError(query.lastError(), insert, engine, watch);
        cells.append(pending);
        cursor = rowCount++;
    }
    state = State::Browse;
    pending.clear();
}

void Query::Cancel() {
    state = State::Browse;
    pending.clear();
}
