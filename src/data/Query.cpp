#include "Query.h"

#include "SqlDialect.h"
#include "TDM.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace {

DatabaseError errorOf(const QSqlError& error) {
    const QString text = error.text().trimmed();
    return DatabaseError(text.isEmpty() ? std::string("database error") : text.toStdString());
}

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

Query::Query(QString connectionName)
    : connection(connectionName.isEmpty() ? TDM::ConnectionName : std::move(connectionName)) {}

void Query::Open(const QString& statement, const QVariantList& values) {
    Close();
    sql = statement;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        throw DatabaseError("the database is not connected");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(toEngineSql(statement)))
        throw errorOf(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw errorOf(query.lastError());
    columns = query.record();
    while (query.next())
        rows.append(query.record());
    if (query.lastError().isValid()) {
        rows.clear();
        throw errorOf(query.lastError());
    }
    active = true;
    cursor = 0;
}

void Query::Close() {
    active = false;
    rows.clear();
    columns.clear();
    cursor = 0;
    state = State::Browse;
    pending.clear();
}

void Query::Next() {
    if (cursor < rows.size())
        ++cursor;
}

const QSqlRecord& Query::current() const {
    if (!active)
        throw DatabaseError("the query is not open");
    if (cursor >= rows.size())
        throw DatabaseError("the query has no current row");
    return rows.at(cursor);
}

QVariant Query::FieldByName(const QString& name) const {
    const QSqlRecord& row = state == State::Browse ? current() : pending;
    const int index = row.indexOf(name);
    if (index < 0)
        throw DatabaseError("field not found: " + name.toStdString());
    return row.value(index);
}

QVariant Query::Field(int index) const {
    const QSqlRecord& row = current();
    if (index < 0 || index >= row.count())
        throw DatabaseError("field index out of range");
    return row.value(index);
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
    pending = current();
    state = State::Edit;
}

void Query::Append() {
    if (!active)
        throw DatabaseError("the query is not open");
    pending = columns;
    pending.clearValues();
    state = State::Insert;
}

void Query::SetField(const QString& name, const QVariant& value) {
    if (state == State::Browse)
        throw DatabaseError("the query is not in edit mode");
    const int index = pending.indexOf(name);
    if (index < 0)
        throw DatabaseError("field not found: " + name.toStdString());
    pending.setValue(index, value);
    pending.setGenerated(index, true);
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
        const QSqlRecord& original = current();
        if (key.isEmpty() || original.indexOf(key) < 0)
            throw DatabaseError("the row cannot be updated: no key in " + table.toStdString());
        QStringList assignments;
        QVariantList values;
        for (int i = 0; i < pending.count(); ++i) {
            if (pending.value(i) == original.value(i) && pending.isNull(i) == original.isNull(i))
                continue;
            assignments << quoteIdentifier(pending.fieldName(i)) + QStringLiteral("=?");
            values << pending.value(i);
        }
        if (!assignments.isEmpty()) {
            query.prepare(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                    .arg(quoteIdentifier(table), assignments.join(QLatin1Char(',')), quoteIdentifier(key)));
            for (const QVariant& value : values)
                query.addBindValue(value);
            query.addBindValue(original.value(key));
            if (!query.exec())
                throw errorOf(query.lastError());
        }
        rows[cursor] = pending;
    } else {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < pending.count(); ++i) {
            if (pending.isNull(i))
                continue;
            names << quoteIdentifier(pending.fieldName(i));
            marks << QStringLiteral("?");
            values << pending.value(i);
        }
        query.prepare(names.isEmpty()
                          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table))
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoteIdentifier(table), names.join(QLatin1Char(',')),
                                     marks.join(QLatin1Char(','))));
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            throw errorOf(query.lastError());
        rows.append(pending);
        cursor = rows.size() - 1;
    }
    state = State::Browse;
    pending.clear();
}

void Query::Cancel() {
    state = State::Browse;
    pending.clear();
}
