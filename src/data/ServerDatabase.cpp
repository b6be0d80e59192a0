#include "ServerDatabase.h"

#include "DatabaseScripts.h"
#include "PictureStore.h"
#include "PostgresLibrary.h"
#include "ProgramFiles.h"
#include "Query.h"
#include "RegularFile.h"
#include "Schema.h"
#include "ServerWatchdog.h"
#include "SqlDialect.h"
#include "SqliteDriver.h"
#include "TemplateVersion.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

// How long a statement may wait for a lock held by another program.
constexpr int LockTimeoutSeconds = 10;
constexpr int ConnectTimeoutSeconds = 10;
// How long one statement may run before the server gives it up: a server that
// stops answering after the login must not hang the window.
constexpr int StatementTimeoutSeconds = 30;
// The advisory lock that keeps two fills of one database apart.
constexpr qint64 FillLockKey = 0x716a66696c6cLL; // "qjfill"
const QString AnotherFillText = QStringLiteral("另一个复制正在进行，请稍后再试");

// The tables a database file and the server share, in the order they are filled.
const char* const TemplateTables[] = {"ModList", "ModItems", "ModItemLib", "CSB"};

// The key columns whose counters must follow the copied rows.
struct Counter {
    const char* table;
    const char* column;
};
const Counter Counters[] = {{"modlist", "tabid"}, {"moditems", "id"}, {"moditemlib", "id"}};

int countRows(const QSqlDatabase& db, const QString& table) {
    Query query(db.connectionName());
    query.Open(QStringLiteral("select count(*) from ") + table);
    return query.Field(0).toInt();
}

// The program's tables on the server, in the order they are dropped.
const char* const ProgramTables[] = {"ModItems", "ModList", "ModItemLib", "CSB", "ModPictures", "QjSchema"};

// Refuses a database that holds any of the program's tables, with rows or
// without, unless replace is set; then drops them, so that the schema can be made
// anew. Tables of other programs are left alone.
qint64 makeRoom(const QSqlDatabase& db, bool replace) {
    executeStatement(db, QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(LockTimeoutSeconds));
    // One fill at a time: a second waits for the first, and gives up with a plain
    // message when the first takes long, instead of meeting it in a deadlock.
    try {
        executeStatement(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(FillLockKey));
    } catch (const DatabaseError& error) {
        if (error.locked())
            throw UnusableDatabase(AnotherFillText);
        throw;
    }
    if (!replace) {
        QStringList present;
        for (const char* table : ProgramTables) {
            if (const QString stored = tableName(db, QLatin1String(table)); !stored.isEmpty())
                present << stored;
        }
        if (present.contains(QLatin1String("modlist"), Qt::CaseInsensitive)) {
            if (const int templates = countRows(db, QStringLiteral("ModList")); templates > 0)
                throw UnusableDatabase(serverHoldsTemplatesText(templates));
        }
        if (!present.isEmpty())
            throw UnusableDatabase(serverHoldsTablesText(present));
    }
    // The templates that come in must not carry a version a window may still
    // hold from the ones they replace.
    qint64 lastVersion = 0;
    if (const QString list = tableName(db, QStringLiteral("ModList"));
        !list.isEmpty() && columnNames(db, list).contains(QStringLiteral("version"), Qt::CaseInsensitive)) {
        Query versions(db.connectionName());
        versions.Open(QStringLiteral("select coalesce(max(Version), 0) from ModList"));
        lastVersion = versions.Field(0).toLongLong();
    }
    for (const char* table : ProgramTables)
        executeStatement(db, QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(table));
    executeStatement(db, QStringLiteral("DROP COLLATION IF EXISTS qj_nocase"));
    return lastVersion;
}

// Every template filled in is a write: its version goes above lastVersion (and
// above its own), naming this computer and now.
void raiseVersions(const QSqlDatabase& db, qint64 lastVersion) {
    const TemplateVersion written = firstTemplateVersion();
    executeStatement(
        db, QStringLiteral("update ModList set Version=greatest(Version, ?)+1, VersionBy=?, VersionAt=?"),
        {lastVersion, written.by, written.at});
}

void runScript(const QSqlDatabase& db, const char* script) {
    for (const QString& statement : splitSqlScript(QString::fromUtf8(script)))
        executeStatement(db, toEngineSql(statement, Engine::Server));
}

void resetCounters(const QSqlDatabase& db) {
    for (const Counter& counter : Counters)
        executeStatement(db, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                            "coalesce((SELECT max(%2) FROM %1), 0) + 1, false)")
                                 .arg(QLatin1String(counter.table), QLatin1String(counter.column)));
}

// The pictures that the templates name and the server does not hold yet, taken
// from folder. Names that no file there has are returned.
QStringList storePicturesFrom(const QSqlDatabase& db, const QString& folder, int& stored) {
    Query names(db.connectionName());
    names.Open(QStringLiteral("select distinct PicName from ModList where PicName <> '' and PicName not in "
                              "(select PicName from ModPictures) order by PicName"));
    QStringList missing;
    for (; !names.Eof(); names.Next()) {
        const QString name = names.Field(0).toString();
        const QString path = folder + name;
        if (!isPlainPictureName(name) || !QFileInfo(path).isFile()) {
            missing << name;
            continue;
        }
        try {
            savePictureToDatabase(db, name, readRegularFile(path, PictureFileLimit));
            ++stored;
        } catch (const FileReadError& error) {
            qWarning("picture %s not stored: %s", qPrintable(path), error.what());
            missing << name;
        }
    }
    return missing;
}

// The value as the server's column type takes it: the file keeps any value in
// any column, the server only values of the column's type.
QVariant forColumn(const QVariant& value, const QString& type) {
    if (value.isNull())
        return value;
    if (type == QLatin1String("text"))
        return value.toString();
    if (type == QLatin1String("bytea"))
        return value.toByteArray();
    return value;
}

int copyTable(const QSqlDatabase& source, const QSqlDatabase& target, const QString& table) {
    const QString stored = tableName(source, table);
    if (stored.isEmpty())
        return 0;
    Query types(target.connectionName());
    types.Open(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE "
                              "table_schema=current_schema() AND table_name=? ORDER BY ordinal_position"),
               {table.toLower()});

    QSqlQuery read(source);
    read.setForwardOnly(true);
    const QString select = QStringLiteral("select * from ") + quoteIdentifier(stored, Engine::File);
    if (!read.exec(select))
        throw DatabaseError(read.lastError(), select);
    const QSqlRecord columns = read.record();
    QStringList names;
    QStringList marks;
    QList<int> from;
    QStringList columnTypes;
    for (; !types.Eof(); types.Next()) {
        const QString name = types.Field(0).toString();
        const int index = columns.indexOf(name);
        if (index < 0)
            continue; // the column's default
        names << quoteIdentifier(name, Engine::Server);
        marks << QStringLiteral("?");
        from << index;
        columnTypes << types.Field(1).toString();
    }
    for (int i = 0; i < columns.count(); ++i) {
        if (!names.contains(quoteIdentifier(columns.fieldName(i), Engine::Server)))
            qWarning("column %s of %s is not copied: the server's table has no such column",
                     qPrintable(columns.fieldName(i)), qPrintable(table));
    }
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table.toLower(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    QSqlQuery write(target);
    {
        const ServerStatementWatch watch(target);
        if (!write.prepare(insert))
            throwStatementError(target, write.lastError(), insert, watch);
    }
    int rows = 0;
    while (read.next()) {
        for (int i = 0; i < from.size(); ++i)
            write.addBindValue(forColumn(read.value(from.at(i)), columnTypes.at(i)));
        // Each row within the limit: a table of many rows may well take longer.
        const ServerStatementWatch watch(target);
        if (!write.exec())
            throwStatementError(target, write.lastError(), insert + QStringLiteral(" (row %1)").arg(rows + 1),
                                watch);
        ++rows;
    }
    if (read.lastError().isValid())
        throw DatabaseError(read.lastError(), select);
    {
        // Going, the query deallocates its statement on the server.
        const ServerStatementWatch watch(target);
        write = QSqlQuery();
    }
    return rows;
}

ServerFillResult counts(const QSqlDatabase& db) {
    ServerFillResult result;
    result.templates = countRows(db, QStringLiteral("ModList"));
    result.items = countRows(db, QStringLiteral("ModItems"));
    result.libraryItems = countRows(db, QStringLiteral("ModItemLib"));
    result.parameters = countRows(db, QStringLiteral("CSB"));
    return result;
}

// A read-only connection to a database file, removed again when it goes.
class SourceFile {
public:
    explicit SourceFile(const QString& path)
        : name(QStringLiteral("qingjian-source-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        const QFileInfo file(path);
        if (!file.exists())
            throw UnusableDatabase(DatabaseReason::Missing + QStringLiteral("：") + path);
        if (!file.isFile())
            throw UnusableDatabase(DatabaseReason::NotAFile + QStringLiteral("：") + path);
        QSqlDatabase db = addSqliteDatabase(name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw DatabaseError(db.lastError(), QString());
        checkDatabase(db);
    }
    ~SourceFile() {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }

private:
    QString name;
};

} // namespace

QString ServerSettings::describe() const {
    const QString host = server.isEmpty() || server == QLatin1String(".") ? QStringLiteral("本机") : server;
    return QStringLiteral("服务器 %1，端口 %2，数据库 %3，用户 %4").arg(host).arg(port).arg(catalog, userId);
}

QString openServerConnection(const QString& connectionName, const ServerSettings& settings) {
    QSqlDatabase db = connectionFor(connectionName, ServerDriver);
    if (!db.isValid())
        return QStringLiteral("缺少 PostgreSQL 数据库驱动（软件包 libqt6sql6-psql）");
    db.setHostName(settings.server == QLatin1String(".") ? QString() : settings.server);
    db.setPort(settings.port);
    db.setUserName(settings.userId);
    db.setPassword(settings.password);
    db.setDatabaseName(settings.catalog);
    // A server that goes silent on the network is noticed by the keepalives and
    // the TCP timeout instead of after hours (a socket of this computer has none).
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=qingjian;keepalives=1;"
                                        "keepalives_idle=15;keepalives_interval=5;keepalives_count=3;"
                                        "tcp_user_timeout=%2")
                             .arg(ConnectTimeoutSeconds)
                             .arg(StatementTimeoutSeconds * 1000));
    bool opened = false;
    bool answered = true;
    {
        // The login has its own bound; the driver's statements after it get the statements' limit.
        const ServerStatementWatch watch(db.hostName(), settings.port,
                                         std::chrono::seconds(ConnectTimeoutSeconds) +
                                             serverStatementLimit());
        opened = db.open();
        answered = !watch.expired();
    }
    // The password is not kept once the connection is made.
    db.setPassword(QString());
    if (!answered) {
        qWarning("the connection to the template server is given up: the server did not answer");
        db.close();
        return serverNotRespondingText();
    }
    if (!opened) {
        const QSqlError error = db.lastError();
        const QString reason = error.databaseText().trimmed();
        return reason.isEmpty() ? error.text().trimmed() : reason;
    }
    // The driver brought libpq along; the program asks it about the connection itself.
    if (!loadPostgresLibrary()) {
        db.close();
        return postgresLibraryMissingText();
    }
    // The server's notices (a table to drop that is not there) are no news.
    // A row another computer holds is waited for a bounded time, then the
    // statement fails as locked.
    {
        const ServerStatementWatch watch(db);
        QSqlQuery session(db);
        if (!session.exec(QStringLiteral("SET client_min_messages = warning")) ||
            !session.exec(QStringLiteral("SET lock_timeout = '%1s'").arg(LockTimeoutSeconds)) ||
            !session.exec(QStringLiteral("SET statement_timeout = '%1s'").arg(StatementTimeoutSeconds))) {
            qWarning("server session settings not made: %s", qPrintable(session.lastError().text()));
            answered = !watch.expired();
        }
    }
    if (!answered) {
        db.close();
        return serverNotRespondingText();
    }
    return QString();
}

QString ServerSettings::address() const {
    const QString host = server.isEmpty() || server == QLatin1String(".") ? QStringLiteral("本机") : server;
    return host + QLatin1Char(':') + QString::number(port);
}

QString serverUnreachableText(const ServerSettings& settings) {
    return QStringLiteral("无法连接模板服务器 %1，请检查网络或稍后重试。").arg(settings.address());
}

bool serverConnectionLost(const QSqlDatabase& db) {
    if (engineOf(db) != Engine::Server)
        return false;
    const pg_conn* handle = serverHandle(db);
    const PostgresLibrary* libpq = loadPostgresLibrary();
    return !handle || !libpq || libpq->PQstatus(handle) == CONNECTION_BAD;
}

QStringList splitSqlScript(const QString& script) {
    QStringList statements;
    QString current;
    bool code = false;
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < script.size() && script.at(i + 1) == QLatin1Char('-')) {
            qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = script.size();
            i = end; // the comment goes, its line end stays a blank
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char(';')) {
            if (code)
                statements << current.trimmed();
            current.clear();
            code = false;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        if (!c.isSpace())
            code = true;
        current += c;
    }
    if (code)
        statements << current.trimmed();
    return statements;
}

QString serverHoldsTemplatesText(int templates) {
    return QStringLiteral("服务器数据库中已有 %1 个模板；要替换它们，请加 --replace").arg(templates);
}

QString serverHoldsTablesText(const QStringList& tables) {
    return QStringLiteral("服务器数据库中已有本程序的表（%1），虽然没有模板；要替换它们，请加 --replace")
        .arg(tables.join(QStringLiteral("、")));
}

ServerFillResult initServerDatabase(const QSqlDatabase& db, bool replace, const QString& pictureFolder) {
    Transaction transaction(db.connectionName());
    const qint64 lastVersion = makeRoom(db, replace);
    runScript(db, ServerSchemaSql);
    runScript(db, SeedSql);
    raiseVersions(db, lastVersion);
    resetCounters(db);
    ServerFillResult result = counts(db);
    result.missingPictures = storePicturesFrom(db, pictureFolder, result.pictures);
    transaction.commit();
    return result;
}

ServerFillResult copyFileDatabase(const QSqlDatabase& db, const QString& file, bool replace) {
    const SourceFile source(file);
    Transaction transaction(db.connectionName());
    const qint64 lastVersion = makeRoom(db, replace);
    runScript(db, ServerSchemaSql);
    for (const char* table : TemplateTables)
        copyTable(source.db(), db, QLatin1String(table));
    raiseVersions(db, lastVersion);
    int pictures = copyTable(source.db(), db, QStringLiteral("ModPictures"));
    resetCounters(db);
    ServerFillResult result = counts(db);
    const QString folder = QFileInfo(file).absolutePath() + u'/' + PictureFolderName;
    result.missingPictures = storePicturesFrom(db, folder, pictures);
    result.pictures = pictures;
    transaction.commit();
    return result;
}
