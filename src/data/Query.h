#pragma once

#include "SqlDialect.h"

#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <span>
#include <stdexcept>

class QSqlDatabase;
class QSqlError;

// A database operation failed. what() carries the database's message and, when a
// statement failed, the statement: "message; SQL: statement".
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, int code = 0)
        : std::runtime_error(message), sqliteCode(code) {}
    // The SQLite result code is taken from the error only on the file engine.
    DatabaseError(const QSqlError& error, const QString& sql, Engine engine = Engine::File);
    DatabaseError(const QString& message, const QString& sql, int code = 0);

    // SQLite's primary result code (SQLITE_BUSY, SQLITE_CORRUPT, ...); 0 when unknown.
    int code() const { return sqliteCode; }
    // Another program holds what the statement needed (a lock not given in time,
    // a deadlock): the same statement may work later, and nothing after it should
    // be written without it.
    bool locked() const { return lockedOut; }

private:
    int sqliteCode;
    bool lockedOut = false;
};

// The connection to the template server was lost, or cannot be made again: the
// message is the program's own, naming the server.
class ConnectionLost : public DatabaseError {
public:
    explicit ConnectionLost(const QString& text) : DatabaseError(text.toStdString()) {}
};

// The template server did not answer a statement within serverStatementLimit()
// (ServerWatchdog.h): the statement was cancelled, or its connection cut, and then
// lost like any other. The message is serverNotRespondingText().
class ServerNotResponding : public ConnectionLost {
public:
    ServerNotResponding();
};

// The database that a Query of that connection name runs on: an empty name is the
// data module's connection.
QSqlDatabase queryDatabase(const QString& connection);

class ServerStatementWatch;

// Throws for a statement sql that failed on db with error, run in the scope of
// watch: ServerNotResponding when the watch saw the server's limit pass,
// ConnectionLost when the data module's server connection went with it, else
// DatabaseError naming the statement.
[[noreturn]] void throwStatementError(const QSqlDatabase& db, const QSqlError& error, const QString& sql,
                                      const ServerStatementWatch& watch);

// Runs a statement that returns no rows on db. Throws DatabaseError, naming it.
void executeStatement(const QSqlDatabase& db, const QString& sql);
// The same in the program's dialect (see toEngineSql), with values bound to its
// '?' placeholders in order.
void executeStatement(const QSqlDatabase& db, const QString& sql, const QVariantList& values);

// Runs the changes of a scope as one write transaction (BEGIN IMMEDIATE on the
// file, so a locked or read-only database fails at the start, not half-way; on the
// server a read-only session fails at the start too). The constructor throws
// DatabaseError when the transaction cannot begin, commit() when it cannot be
// committed or was lost on the way; a scope left without a successful commit() is
// rolled back.
class Transaction {
public:
    explicit Transaction(QString connectionName = QString());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    // False once the database has given the transaction up: SQLite rolls it back by
    // itself after a full disk, an I/O error, a RAISE(ROLLBACK), and later statements
    // would each commit alone; the server refuses every statement after a failed
    // one, and a lost connection loses the transaction with it.
    bool active() const;

private:
    QString connection;
    bool committed = false;
    bool counted = false; // kept the data module's connection from being made anew
};

// A step inside a transaction that may fail alone: its changes are undone on
// failure while the transaction goes on (the server gives up the whole
// transaction after any failed statement otherwise). The constructor throws
// DatabaseError when the savepoint cannot be set; a scope left without release()
// rolls back to it.
class Savepoint {
public:
    explicit Savepoint(QString connectionName = QString());
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release();

private:
    QString connection;
    QString name;
    bool released = false;
};

// A query object in the manner of a dataset: it runs one SELECT, keeps its rows,
// walks them with a cursor, reads columns by name (letter case ignored) and can
// edit or append a row of the table it selects from. Rows are read on Open, so a
// query never holds a statement open on the connection. The rows are kept as
// their values alone, one after the other; the columns are described once, and a
// column name is looked up once per statement.
class Query {
public:
    explicit Query(QString connectionName = QString());

    // Runs a SELECT; values are bound to its '?' placeholders in order.
    // Throws DatabaseError, naming the statement; the query is then closed.
    void Open(const QString& sql, const QVariantList& values = {});
    void Close();
    bool Active() const { return active; }
    const QString& Sql() const { return sql; }

    int RecordCount() const { return int(rowCount); }
    bool IsEmpty() const { return rowCount == 0; }
    bool Eof() const { return !active || cursor >= rowCount; }
    void First() { cursor = 0; }
    void Next();

    // The current row's value of a column. Throws DatabaseError when the query is
    // closed, past its last row, or has no such column.
    QVariant FieldByName(const QString& name) const;
    QVariant Field(int index) const;

    // Editing the current row, or a new one, of the table the query selects from.
    void Edit();
    void Append();
    void SetField(const QString& name, const QVariant& value);
    // Writes the edited or appended row. Throws DatabaseError, naming the statement.
    void Post();
    void Cancel();

private:
    enum class State { Browse, Edit, Insert };
    using Row = QVector<QVariant>;

    QString connection;
    QString sql;
    bool active = false;
    QSqlRecord columns;
    Row cells; // row after row, columns.count() values each
    qsizetype rowCount = 0;
    qsizetype cursor = 0;
    State state = State::Browse;
    Row pending;
    // Column positions by the names asked for, as they were written.
    mutable QHash<QString, int> columnPositions;

    std::span<const QVariant> current() const;
    int columnIndex(const QString& name) const;
    QString sourceTable() const;
};
