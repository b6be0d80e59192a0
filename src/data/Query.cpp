#include "Query.h"

#include "SqlDialect.h"
#include "TDM.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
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

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

DatabaseError::DatabaseError(const QSqlError& error, const QString& sql)
    // QSQLITE reports SQLite's (possibly extended) result code as the native code.
    : DatabaseError(withStatement(error.text(), sql), error.nativeErrorCode().toInt() & 0xff) {}

DatabaseError::DatabaseError(const QString& message, const QString& sql, int code)
    : DatabaseError(withStatement(message, sql), code) {}

void executeStatement(const QSqlDatabase& db, const QString& sql) {
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("the database is not connected"), sql);
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw DatabaseError(query.lastError(), sql);
}

Transaction::Transaction(QString connectionName) : connection(std::move(connectionName)) {
    const QString begin = QStringLiteral("BEGIN IMMEDIATE");
    const QSqlDatabase db = connectionOf(connection);
    // SQLite begins a write transaction on a read-only database and fails only at
    // the first write; a write transaction must fail here.
    sqlite3* handle = sqliteHandle(db);
    if (handle && sqlite3_db_readonly(handle, "main") == 1)
        throw DatabaseError(QStringLiteral("the database is read-only"), begin, SQLITE_READONLY);
    executeStatement(db, begin);
}

Transaction::~Transaction() {
    if (!active())
        return; // committed, or already rolled back by SQLite
    try {
        executeStatement(connectionOf(connection), QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError& error) {
        qWarning("cannot roll the transaction back: %s", error.what());
    }
}

bool Transaction::active() const {
    sqlite3* handle = sqliteHandle(connectionOf(connection));
    return !committed && handle && sqlite3_get_autocommit(handle) == 0;
}

void Transaction::commit() {
    executeStatement(connectionOf(connection), QStringLiteral("COMMIT"));
    committed = true;
}

Query::Query(QString connectionName)
    : connection(connectionName.isEmpty() ? TDM::ConnectionName : std::move(connectionName)) {}

void Query::Open(const QString& statement, const QVariantList& values) {
    Close();
    sql = statement;
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("the database is not connected"), statement);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(toEngineSql(statement)))
        throw DatabaseError(query.lastError(), statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError(), statement);
    columns = query.record();
    const int count = columns.count();
    while (query.next()) {
        for (int i = 0; i < count; ++i)
            cells.append(query.value(i));
        ++rowCount;
    }
    if (query.lastError().isValid()) {
        const DatabaseError error(query.lastError(), statement);
        Close();
        throw error;
    }
    active = true;
    cursor = 0;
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
    const QString table = sourceTable();
    QSqlQuery query(db);

    if (state == State::Edit) {
        // The row is found again by its integer primary key.
        QSqlQuery info(db);
        QString key;
        if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)))) {
            while (info.next()) {
                if (info.value(5).toInt() == 1)
                    key = info.value(1).toString();
            }
        }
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
            assignments << quoteIdentifier(columns.fieldName(i)) + QStringLiteral("=?");
            values << pending.at(i);
        }
        if (!assignments.isEmpty()) {
            const QString update =
                QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                    .arg(quoteIdentifier(table), assignments.join(QLatin1Char(',')), quoteIdentifier(key));
            if (!query.prepare(update))
                throw DatabaseError(query.lastError(), update);
            for (const QVariant& value : values)
                query.addBindValue(value);
            query.addBindValue(original[std::size_t(keyIndex)]);
            if (!query.exec())
                throw DatabaseError(query.lastError(), update);
        }
        std::copy(pending.cbegin(), pending.cend(), cells.begin() + cursor * columns.count());
    } else {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < pending.size(); ++i) {
            if (pending.at(i).isNull())
                continue;
            names << quoteIdentifier(columns.fieldName(i));
            marks << QStringLiteral("?");
            values << pending.at(i);
        }
        const QString insert =
            names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoteIdentifier(table), names.join(QLatin1Char(',')),
                                       marks.join(QLatin1Char(',')));
        if (!query.prepare(insert))
            throw DatabaseError(query.lastError(), insert);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            throw DatabaseError(query.lastError(), insert);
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
