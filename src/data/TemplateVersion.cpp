/*
 * Guards ModList rows with optimistic locking: a caller reads a version number, and a later claim
 * succeeds only while the row still holds that number. The claim is one conditional update, and
 * its affected-row count decides the outcome. On a miss the row is read again, and what is found
 * travels inside the exception, from which the refusal texts are built.
 */
#include "TemplateVersion.h"

#include "Clock.h"
#include "Query.h"
#include "Schema.h"
#include "ServerWatchdog.h"
#include "SqlDialect.h"
#include "TDM.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace {

QSqlDatabase connectionOf(const QString& name) {
    // The false argument keeps the lookup from opening a closed connection.
    return QSqlDatabase::database(name.isEmpty() ? TDM::ConnectionName : name, false);
}

} // namespace

QString thisComputer() {
    const QString host = QSysInfo::machineHostName().trimmed();
    // The placeholder keeps the name non-empty, because writer() takes an empty one as unknown.
    return host.isEmpty() ? QStringLiteral("?") : host;
}

TemplateVersion firstTemplateVersion() {
    return {1, thisComputer(), Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
}

std::optional<TemplateVersion> readTemplateVersion(int TabID, const QString& connectionName) {
    const QSqlDatabase db = connectionOf(connectionName);
    Query row(connectionName);
    if (!columnNames(db, tableName(db, QStringLiteral("ModList")))
             .contains(QStringLiteral("Version"), Qt::CaseInsensitive)) {
        // Selecting a missing column would fail, so only TabID is asked for; an existing row still
        // differs from an absent one.
        row.Open(QStringLiteral("select TabID from ModList where TabID=?"), {TabID});
        return row.Eof() ? std::nullopt : std::optional<TemplateVersion>(TemplateVersion{});
    }
    row.Open(QStringLiteral("select Version, VersionBy, VersionAt from ModList where TabID=?"), {TabID});
    if (row.Eof())
        return std::nullopt;
    return TemplateVersion{row.Field(0).toLongLong(), row.Field(1).toString(), row.Field(2).toString()};
}

qint64 templateVersionOf(const Query& row) {
    try {
        return row.FieldByName(QStringLiteral("Version")).toLongLong();
    } catch (const DatabaseError&) {
        return 0; // a database of an older schema, open for reading only
    }
}

qint64 claimTemplateVersion(int TabID, qint64 expected, const QString& connectionName) {
    const QSqlDatabase db = connectionOf(connectionName);
    const Engine engine = engineOf(db);
    // Only by and at are used from this; the number is raised in SQL.
    const TemplateVersion next = firstTemplateVersion();
    // One statement compares and raises: of two saves of the same version, the
    // server lets the second wait for the first and then finds the row moved on.
    const QString update = QStringLiteral("update ModList set Version=Version+1, VersionBy=?, VersionAt=? "
                                          "where TabID=? and Version=?");
    const ServerStatementWatch watch(db);
    QSqlQuery query(db);
    if (!query.prepare(toEngineSql(update, engine)))
        throwStatementError(db, query.lastError(), update, watch);
    // Binding is positional, so this order must match the placeholders in the update.
    for (const QVariant& value : QVariantList{next.by, next.at, TabID, expected})
        query.addBindValue(value);
    if (!query.exec())
        throwStatementError(db, query.lastError(), update, watch);
    // With expected 4 and the row at 5, no row matches and the exception carries version 5; had it
    // matched, 5 is returned.
    if (query.numRowsAffected() != 1)
        throw TemplateChanged(readTemplateVersion(TabID, connectionName));
    return expected + 1;
}

// The base is initialised first, so found is tested before it is moved from.
TemplateChanged::TemplateChanged(std::optional<TemplateVersion> found)
    : DatabaseError(found ? "the template was written since it was read" : "the template was removed"),
      stored(std::move(found)) {}

QString TemplateChanged::writer() const {
    if (!stored || stored->by.isEmpty())
        return QString();
    // The two-argument arg() fills both places in one pass, so a "%2" inside a computer name stays
    // literal.
    return stored->at.isEmpty() ? QStringLiteral("（最后由 %1 修改）").arg(stored->by)
                                : QStringLiteral("（最后由 %1 于 %2 修改）").arg(stored->by, stored->at);
}

QString designerTemplateChangedText(const TemplateChanged& changed) {
    if (changed.removed())
        return QStringLiteral("模板已被其他电脑删除，本次修改没有保存。");
    return QStringLiteral("模板已被其他电脑修改，本次修改没有保存。请重新打开设计窗口。") + changed.writer();
}

QString wizardTemplateChangedText(const TemplateChanged& changed) {
    if (changed.removed())
        return QStringLiteral("模板已被其他电脑删除，本次的打印参数没有保存。");
    return QStringLiteral("模板已被其他电脑修改，本次的打印参数没有保存。请关闭打印向导后重新打开。") +
           changed.writer();
}
