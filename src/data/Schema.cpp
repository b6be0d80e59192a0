#include "Schema.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DatabaseReason {

QString missingTable(const QString& table) {
    return QStringLiteral("缺少数据表 ") + table;
}

QString missingColumn(const QString& table, const QString& column) {
    return QStringLiteral("数据表 %1 缺少字段 %2").arg(table, column);
}

QString newerSchema(int found, int supported) {
    return QStringLiteral("数据库版本 %1 高于本程序支持的版本 %2").arg(found).arg(supported);
}

QString other(const DatabaseError& error) {
    return QStringLiteral("数据库错误：") + QString::fromStdString(error.what());
}

} // namespace DatabaseReason

UnusableDatabase::UnusableDatabase(const QString& reason)
    : DatabaseError(reason.toStdString()), why(reason) {}

QString databaseProblem(const DatabaseError& error) {
    // A lost or silent server is said in the program's own words already.
    if (dynamic_cast<const ConnectionLost*>(&error))
        return QString::fromUtf8(error.what());
    if (const auto* unusable = dynamic_cast<const UnusableDatabase*>(&error))
        return unusable->reason();
    switch (error.code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseReason::Locked;
    case SQLITE_NOTADB:
        return DatabaseReason::NotADatabase;
    case SQLITE_CORRUPT:
        return DatabaseReason::Corrupt;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return DatabaseReason::CannotOpen;
    case SQLITE_READONLY:
        return DatabaseReason::ReadOnly;
    case SQLITE_IOERR:
        return DatabaseReason::InputOutput;
    case SQLITE_FULL:
        return DatabaseReason::DiskFull;
    default:
        return DatabaseReason::other(error);
    }
}

namespace {

QString quoted(const QString& name) {
    QString text = name;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

struct Column {
    QString name;
    QString type;
    bool notNull;
    QVariant defaultValue;
    int keyPosition; // 1-based place in the primary key, 0 outside it
};

QList<Column> columnsOf(const QSqlDatabase& db, const QString& table) {
    Query query(db.connectionName());
    query.Open(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    QList<Column> columns;
    for (; !query.Eof(); query.Next()) {
        columns.append({query.FieldByName(QStringLiteral("name")).toString(),
                        query.FieldByName(QStringLiteral("type")).toString(),
                        query.FieldByName(QStringLiteral("notnull")).toInt() != 0,
                        query.FieldByName(QStringLiteral("dflt_value")),
                        query.FieldByName(QStringLiteral("pk")).toInt()});
    }
    return columns;
}

// The columns the program reads, by table.
struct RequiredTable {
    QString table;
    QStringList columns;
};
const RequiredTable requiredTables[] = {
    {QStringLiteral("ModList"),
     {"TabID", "Title", "Hide", "iSort", "Width", "Height", "Left", "Top", "Zoom", "sDefPrinter", "PicName",
      "HV"}},
    {QStringLiteral("ModItems"),
     {"id", "TabID", "Note", "Text", "iContrlType", "x1", "y1", "x2", "y2", "Width", "Height", "hidden",
      "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderLine"}},
};

// Rebuilds a table with column `collated` compared without regard to letter case.
// SQLite cannot change a column's collation in place, so the table is made anew
// from its column list and every row is copied with its row id; its indexes,
// triggers and AUTOINCREMENT counter come back as they were. Other declared
// collations and table constraints than the key are not kept (the schema has none).
void rebuildWithNoCase(const QSqlDatabase& db, const QString& wanted, const QString& collated) {
    const QString table = tableName(db, wanted);
    if (table.isEmpty())
        return; // an optional table this database does without
    Query query(db.connectionName());
    query.Open(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"), {table});
    static const QRegularExpression autoincrement(QStringLiteral("\\bAUTOINCREMENT\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const bool counted = autoincrement.match(query.Field(0).toString()).hasMatch();

    const QList<Column> columns = columnsOf(db, table);
    QStringList definitions;
    QStringList names;
    QStringList key;
    int keyColumns = 0;
    for (const Column& column : columns)
        keyColumns += column.keyPosition > 0 ? 1 : 0;
    for (const Column& column : columns) {
        QString definition = quoted(column.name);
        if (!column.type.isEmpty())
            definition += QLatin1Char(' ') + column.type;
        if (keyColumns == 1 && column.keyPosition == 1)
            definition +=
                counted ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" PRIMARY KEY");
        if (column.notNull)
            definition += QStringLiteral(" NOT NULL");
        if (!column.defaultValue.isNull())
            definition += QStringLiteral(" DEFAULT (") + column.defaultValue.toString() + QLatin1Char(')');
        if (column.name.compare(collated, Qt::CaseInsensitive) == 0)
            definition += QStringLiteral(" COLLATE NOCASE");
        definitions << definition;
        names << quoted(column.name);
    }
    if (keyColumns > 1) {
        QList<Column> keyed;
        for (const Column& column : columns) {
            if (column.keyPosition > 0)
                keyed << column;
        }
        std::sort(keyed.begin(), keyed.end(),
                  [](const Column& a, const Column& b) { return a.keyPosition < b.keyPosition; });
        for (const Column& column : keyed)
            key << quoted(column.name);
        definitions << QStringLiteral("PRIMARY KEY (") + key.join(QLatin1Char(',')) + QLatin1Char(')');
    }

    query.Open(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index','trigger') AND tbl_name=? "
                       "AND sql IS NOT NULL ORDER BY type, name"),
        {table});
    QStringList dependents;
    for (; !query.Eof(); query.Next())
        dependents << query.Field(0).toString();
    QVariant sequence;
    if (!tableName(db, QStringLiteral("sqlite_sequence")).isEmpty()) {
        query.Open(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"), {table});
        if (!query.Eof())
            sequence = query.Field(0);
    }

    // Without a declared integer key the row id is kept by copying it as well.
    const QString copied =
        (keyColumns == 0 ? QStringLiteral("rowid,") : QString()) + names.join(QLatin1Char(','));
    const QString rebuilt = quoted(table + QStringLiteral("_rebuilt"));
    executeStatement(
        db, QStringLiteral("CREATE TABLE %1 (%2)").arg(rebuilt, definitions.join(QStringLiteral(", "))));
    executeStatement(
        db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(rebuilt, copied, quoted(table)));
    executeStatement(db, QStringLiteral("DROP TABLE ") + quoted(table));
    // Views that name the table must not stop the rename.
    executeStatement(db, QStringLiteral("PRAGMA legacy_alter_table = ON"));
    try {
        executeStatement(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, quoted(table)));
    } catch (...) {
        executeStatement(db, QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        throw;
    }
    executeStatement(db, QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    for (const QString& sql : dependents)
        executeStatement(db, sql);
    if (sequence.isValid()) {
        executeStatement(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name='%1'").arg(table));
        executeStatement(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('%1', %2)")
                                 .arg(table)
                                 .arg(sequence.toLongLong()));
    }
}

// Migration steps: entry i brings version i to version i + 1. Server databases
// start at version 3 or later.
const std::function<void(const QSqlDatabase&)> steps[] = {
    // 0 -> 1: databases made before the version was kept have the same tables.
    [](const QSqlDatabase&) {},
    // 1 -> 2: the texts the program compares ignore letter case, as they did on Jet.
    [](const QSqlDatabase& db) {
        if (engineOf(db) == Engine::Server)
            return;
        rebuildWithNoCase(db, QStringLiteral("ModList"), QStringLiteral("Title"));
        rebuildWithNoCase(db, QStringLiteral("ModItems"), QStringLiteral("Note"));
        rebuildWithNoCase(db, QStringLiteral("ModItemLib"), QStringLiteral("Note"));
        rebuildWithNoCase(db, QStringLiteral("CSB"), QStringLiteral("csName"));
    },
    // 2 -> 3: the templates' pictures, for the template server.
    [](const QSqlDatabase& db) {
        if (!tableName(db, QStringLiteral("ModPictures")).isEmpty())
            return;
        executeStatement(db, engineOf(db) == Engine::Server
                                 ? QStringLiteral("CREATE TABLE ModPictures (PicName text PRIMARY KEY, "
                                                  "Picture bytea NOT NULL)")
                                 : QStringLiteral("CREATE TABLE ModPictures (PicName TEXT PRIMARY KEY, "
                                                  "Picture BLOB NOT NULL) WITHOUT ROWID"));
    },
    // 3 -> 4: each template's version, and who wrote it when, so that a save made
    // from an older copy of the template is refused instead of undoing another's.
    [](const QSqlDatabase& db) {
        const QString table = tableName(db, QStringLiteral("ModList"));
        const QStringList present = columnNames(db, table);
        const bool server = engineOf(db) == Engine::Server;
        const QString columns[][2] = {
            {QStringLiteral("Version"), server ? QStringLiteral("bigint NOT NULL DEFAULT 0")
                                               : QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
            {QStringLiteral("VersionBy"), server ? QStringLiteral("text") : QStringLiteral("TEXT")},
            {QStringLiteral("VersionAt"), server ? QStringLiteral("text") : QStringLiteral("TEXT")}};
        for (const auto& [name, type] : columns) {
            if (!present.contains(name, Qt::CaseInsensitive))
                executeStatement(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                         .arg(quoteIdentifier(table, engineOf(db)), name, type));
        }
    },
    // 4 -> 5: the standard paper a template's cards are fed on, for printers that cannot take the
    // card's own size; empty for the card's own size, as before.
    [](const QSqlDatabase& db) {
        const QString table = tableName(db, QStringLiteral("ModList"));
        if (!columnNames(db, table).contains(QStringLiteral("Sheet"), Qt::CaseInsensitive))
            executeStatement(db,
                             QStringLiteral("ALTER TABLE %1 ADD COLUMN Sheet %2")
                                 .arg(quoteIdentifier(table, engineOf(db)),
                                      engineOf(db) == Engine::Server ? QStringLiteral("text DEFAULT ''")
                                                                     : QStringLiteral("TEXT DEFAULT ''")));
    },
};
static_assert(std::size(steps) == CurrentSchemaVersion);

} // namespace

QString tableName(const QSqlDatabase& db, const QString& name) {
    Query query(db.connectionName());
    // The catalogue, not information_schema: that one hides the tables a login
    // has no rights on, and a login without rights must be told so.
    if (engineOf(db) == Engine::Server)
        query.Open(
            QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                           "ON n.oid=c.relnamespace WHERE n.nspname=current_schema() AND c.relkind "
                           "IN ('r','p') AND lower(c.relname)=lower(?)"),
            {name});
    else
        query.Open(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
            {name});
    return query.Eof() ? QString() : query.Field(0).toString();
}

QStringList columnNames(const QSqlDatabase& db, const QString& table) {
    if (engineOf(db) == Engine::File) {
        QStringList names;
        for (const Column& column : columnsOf(db, table))
            names << column.name;
        return names;
    }
    Query query(db.connectionName());
    query.Open(QStringLiteral("SELECT a.attname FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON "
                              "c.oid=a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid=c.relnamespace WHERE "
                              "n.nspname=current_schema() AND c.relname=? AND a.attnum>0 AND NOT "
                              "a.attisdropped ORDER BY a.attnum"),
               {table});
    QStringList names;
    for (; !query.Eof(); query.Next())
        names << query.Field(0).toString();
    return names;
}

int schemaVersion(const QSqlDatabase& db) {
    Query query(db.connectionName());
    if (engineOf(db) == Engine::Server) {
        if (tableName(db, QStringLiteral("QjSchema")).isEmpty())
            return 0;
        query.Open(QStringLiteral("SELECT max(Version) FROM QjSchema"));
    } else {
        query.Open(QStringLiteral("PRAGMA user_version"));
    }
    return query.Field(0).toInt();
}

namespace {

// What the catalogue tells of the program's tables in the current schema, read in one
// statement: a print runs these checks on every start, and one statement a check
// would cost it a round trip to the server each.
struct ServerTable {
    QString name; // as stored
    bool select = false;
    bool insert = false;
    bool update = false;
    QStringList columns; // in their order
};

struct ServerCatalogue {
    QString user;
    QMap<QString, ServerTable> tables; // by the lower-case name

    const ServerTable* find(const QString& name) const {
        const auto it = tables.constFind(name.toLower());
        return it == tables.cend() ? nullptr : &*it;
    }
};

// The catalogue, not information_schema: that one hides the tables a login has no
// rights on, and a login without rights must be told so.
ServerCatalogue readServerCatalogue(const QSqlDatabase& db) {
    Query query(db.connectionName());
    query.Open(QStringLiteral(
        "SELECT current_user, c.relname, has_table_privilege(c.oid, 'SELECT'), "
        "has_table_privilege(c.oid, 'INSERT'), has_table_privilege(c.oid, 'UPDATE'), a.attname "
        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid=c.relnamespace "
        "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid=c.oid AND a.attnum>0 AND NOT a.attisdropped "
        "WHERE n.nspname=current_schema() AND c.relkind IN ('r','p') AND lower(c.relname) IN "
        "('modlist','moditems','moditemlib','csb','modpictures','qjschema') ORDER BY c.relname, a.attnum"));
    ServerCatalogue catalogue;
    for (; !query.Eof(); query.Next()) {
        catalogue.user = query.Field(0).toString();
        const QString name = query.Field(1).toString();
        ServerTable& table = catalogue.tables[name.toLower()];
        if (table.name.isEmpty())
            table = {name, query.Field(2).toBool(), query.Field(3).toBool(), query.Field(4).toBool(), {}};
        else if (table.name != name)
            continue; // another table whose name differs in letter case alone: the first is used
        if (!query.Field(5).isNull())
            table.columns << query.Field(5).toString();
    }
    return catalogue;
}

// The rights the login lacks on the program's tables: to read them always, to
// write the templates unless only reading. Throws UnusableDatabase naming them.
void checkServerRights(const ServerCatalogue& catalogue, bool writing) {
    enum Privilege { Select, Insert, Update };
    struct Right {
        const char* table;
        Privilege privilege;
    };
    static const Right reading[] = {{"modlist", Select},
                                    {"moditems", Select},
                                    {"moditemlib", Select},
                                    {"csb", Select},
                                    {"modpictures", Select}};
    static const Right written[] = {{"modlist", Insert},     {"modlist", Update},    {"moditems", Insert},
                                    {"moditems", Update},    {"csb", Insert},        {"csb", Update},
                                    {"modpictures", Insert}, {"modpictures", Update}};
    static const char* const privilegeNames[] = {"SELECT", "INSERT", "UPDATE"};
    QMap<QString, QStringList> missing; // by right
    const auto check = [&](const Right& right) {
        const ServerTable* table = catalogue.find(QLatin1String(right.table));
        if (!table)
            return;
        const bool granted = right.privilege == Select   ? table->select
                             : right.privilege == Insert ? table->insert
                                                         : table->update;
        if (!granted)
            missing[QLatin1String(privilegeNames[right.privilege])] << QLatin1String(right.table);
    };
    for (const Right& right : reading)
        check(right);
    if (writing) {
        for (const Right& right : written)
            check(right);
    }
    if (missing.isEmpty())
        return;
    QStringList rights;
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        rights << QStringLiteral("%1（%2）").arg(it.key(), it.value().join(QStringLiteral("、")));
    throw UnusableDatabase(DatabaseReason::missingRights(catalogue.user, rights));
}

// Throws UnusableDatabase when a table the program reads, or one of its columns, is missing.
void checkRequiredTables(const std::function<std::optional<QStringList>(const QString&)>& columnsOf) {
    for (const RequiredTable& required : requiredTables) {
        const std::optional<QStringList> present = columnsOf(required.table);
        if (!present)
            throw UnusableDatabase(DatabaseReason::missingTable(required.table));
        for (const QString& column : required.columns) {
            if (!present->contains(column, Qt::CaseInsensitive))
                throw UnusableDatabase(DatabaseReason::missingColumn(required.table, column));
        }
    }
}

void checkNewerSchema(int version) {
    if (version > CurrentSchemaVersion)
        throw UnusableDatabase(DatabaseReason::newerSchema(version, CurrentSchemaVersion));
}

// The server's side of checkDatabase: the catalogue in one statement, the version in
// another when its table is there.
int checkServerDatabase(const QSqlDatabase& db, bool writing) {
    const ServerCatalogue catalogue = readServerCatalogue(db);
    if (!catalogue.find(QStringLiteral("ModList")))
        throw UnusableDatabase(DatabaseReason::EmptyServer);
    checkServerRights(catalogue, writing);
    int version = 0;
    if (catalogue.find(QStringLiteral("QjSchema"))) {
        Query query(db.connectionName());
        query.Open(QStringLiteral("SELECT max(Version) FROM QjSchema"));
        version = query.Field(0).toInt();
    }
    checkNewerSchema(version);
    checkRequiredTables([&](const QString& name) -> std::optional<QStringList> {
        const ServerTable* table = catalogue.find(name);
        return table ? std::optional(table->columns) : std::nullopt;
    });
    return version;
}

} // namespace

namespace DatabaseReason {

QString missingRights(const QString& user, const QStringList& rights) {
    return QStringLiteral("登录用户 %1 没有使用模板数据表的权限，缺少：%2。请让数据库管理员授予这些权限。")
        .arg(user, rights.join(QStringLiteral("；")));
}

} // namespace DatabaseReason

namespace {

int damageChecks = 0;

// What tells one state of a file from another: a write changes the modification and change times (the
// change time cannot be set back by anyone), a copy or replacement the inode.
struct FileFacts {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileFacts&) const = default;

    QByteArray text() const {
        return QStringLiteral("%1 %2 %3 %4 %5\n")
            .arg(device)
            .arg(inode)
            .arg(size)
            .arg(modifiedNs)
            .arg(changedNs)
            .toLatin1();
    }
};

std::optional<FileFacts> factsOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto ns = [](const timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return FileFacts{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                     ns(status.st_mtim), ns(status.st_ctim)};
}

// True only when the record is whole, names exactly these facts and was written after the file's last
// change, on the file system's own clock: a later change then gives the file a later change time than the
// one recorded. Anything else is no record.
bool recordMatches(const QString& recordPath, const FileFacts& facts) {
    const std::optional<FileFacts> written = factsOf(recordPath);
    if (!written || written->modifiedNs <= facts.changedNs || written->modifiedNs <= facts.modifiedNs)
        return false;
    try {
        return readRegularFile(recordPath, 256) == facts.text();
    } catch (const FileReadError&) {
        return false;
    }
}

// The record is a hint, read back only when it is whole and matches: it is written beside the database
// under another name and renamed into place, not synced to the disk (a record lost in a crash costs one
// more check, nothing else). A failure (a read-only folder) leaves the check to every start.
void writeRecord(const QString& recordPath, const FileFacts& facts) {
    const QByteArray temporary = QFile::encodeName(recordPath + QStringLiteral(".part"));
    // Whatever has the temporary name (a FIFO would block the open, a link lead elsewhere) is
    // removed, and the file made anew, never opened where it stands.
    ::unlink(temporary.constData());
    const int handle =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (handle < 0)
        return;
    const QByteArray text = facts.text();
    const bool written = ::write(handle, text.constData(), std::size_t(text.size())) == text.size();
    ::close(handle);
    if (!written || ::rename(temporary.constData(), QFile::encodeName(recordPath).constData()) != 0)
        ::unlink(temporary.constData());
}

// A journal or write-ahead log beside the database holds pages the file itself does not show yet.
bool pendingPagesBeside(const QString& path) {
    return QFileInfo::exists(path + QStringLiteral("-journal")) ||
           QFileInfo::exists(path + QStringLiteral("-wal"));
}

void checkForDamage(Query& query) {
    ++damageChecks;
    // The first read: a locked file, a file that is no database and a damaged one fail here.
    query.Open(QStringLiteral("PRAGMA quick_check"));
    if (query.Eof() || query.Field(0).toString() != QStringLiteral("ok")) {
        qWarning("database check: %s", qPrintable(query.Eof() ? QString() : query.Field(0).toString()));
        throw UnusableDatabase(DatabaseReason::Corrupt);
    }
}

} // namespace

int damageChecksRun() {
    return damageChecks;
}

int checkDatabase(const QSqlDatabase& db, bool writing, DamageCheck damage) {
    if (engineOf(db) == Engine::Server)
        return checkServerDatabase(db, writing);
    Query query(db.connectionName());
    if (damage == DamageCheck::Always) {
        checkForDamage(query);
    } else {
        const QString path = db.databaseName();
        const QString record = path + DamageCheckRecordSuffix;
        const std::optional<FileFacts> before = pendingPagesBeside(path) ? std::nullopt : factsOf(path);
        if (!before || !recordMatches(record, *before)) {
            checkForDamage(query);
            // Recorded only when the file did not change while it was checked.
            if (before && factsOf(path) == before && !pendingPagesBeside(path))
                writeRecord(record, *before);
        }
    }
    const int version = schemaVersion(db);
    checkNewerSchema(version);
    checkRequiredTables([&](const QString& name) -> std::optional<QStringList> {
        const QString table = tableName(db, name);
        return table.isEmpty() ? std::nullopt : std::optional(columnNames(db, table));
    });
    return version;
}

void migrateSchema(const QSqlDatabase& db) {
    const int found = schemaVersion(db);
    if (found < CurrentSchemaVersion && engineOf(db) == Engine::Server &&
        tableName(db, QStringLiteral("QjSchema")).isEmpty()) {
        // Template tables made by hand: the version is kept from now on.
        Transaction transaction(db.connectionName());
        executeStatement(db, QStringLiteral("CREATE TABLE QjSchema (Version integer NOT NULL)"));
        executeStatement(db, QStringLiteral("INSERT INTO QjSchema (Version) VALUES (%1)").arg(found));
        transaction.commit();
    }
    for (int version = found; version < CurrentSchemaVersion; ++version) {
        Transaction transaction(db.connectionName());
        steps[version](db);
        executeStatement(db, engineOf(db) == Engine::Server
                                 ? QStringLiteral("UPDATE QjSchema SET Version = %1").arg(version + 1)
                                 : QStringLiteral("PRAGMA user_version = %1").arg(version + 1));
        transaction.commit();
    }
}
