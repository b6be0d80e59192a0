#include "Schema.h"

#include "Query.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <functional>

namespace {

int userVersion(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw DatabaseError(query.lastError().text().toStdString());
    return query.value(0).toInt();
}

bool hasTable(QSqlDatabase& db, const QString& name) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    query.addBindValue(name);
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
    return query.next();
}

// Migration steps: entry i brings version i to version i + 1.
const std::function<void(QSqlDatabase&)> steps[] = {
    // 0 -> 1: databases made before the version was kept have the same tables.
    [](QSqlDatabase&) {},
};
static_assert(std::size(steps) == CurrentSchemaVersion);

} // namespace

void checkAndMigrateSchema(QSqlDatabase& db) {
    // Reading the catalogue fails on a file that is not an SQLite database.
    for (const QString& table : {QStringLiteral("ModList"), QStringLiteral("ModItems")}) {
        if (!hasTable(db, table))
            throw DatabaseError("not a template database: no table " + table.toStdString());
    }
    for (int version = userVersion(db); version < CurrentSchemaVersion; ++version) {
        if (!db.transaction())
            throw DatabaseError(db.lastError().text().toStdString());
        try {
            steps[version](db);
            QSqlQuery stamp(db);
            if (!stamp.exec(QStringLiteral("PRAGMA user_version = %1").arg(version + 1)))
                throw DatabaseError(stamp.lastError().text().toStdString());
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit())
            throw DatabaseError(db.lastError().text().toStdString());
    }
}
