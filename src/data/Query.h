#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>

// A database statement failed; what() carries the database's message.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A query object in the manner of a dataset: it runs one SELECT, keeps its rows,
// walks them with a cursor, reads columns by name (letter case ignored) and can
// edit or append a row of the table it selects from. Rows are read on Open, so a
// query never holds a statement open on the connection.
class Query {
public:
    explicit Query(QString connectionName = QString());

    // Runs a SELECT; values are bound to its '?' placeholders in order.
    // Throws DatabaseError; the query is then closed.
    void Open(const QString& sql, const QVariantList& values = {});
    void Close();
    bool Active() const { return active; }
    const QString& Sql() const { return sql; }

    int RecordCount() const { return int(rows.size()); }
    bool IsEmpty() const { return rows.isEmpty(); }
    bool Eof() const { return !active || cursor >= rows.size(); }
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
    // Writes the edited or appended row. Throws DatabaseError.
    void Post();
    void Cancel();

private:
    enum class State { Browse, Edit, Insert };

    QString connection;
    QString sql;
    bool active = false;
    QSqlRecord columns;
    QVector<QSqlRecord> rows;
    qsizetype cursor = 0;
    State state = State::Browse;
    QSqlRecord pending;

    const QSqlRecord& current() const;
    QString sourceTable() const;
};
