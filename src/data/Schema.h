#pragma once

#include "Query.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

// The schema version this program writes (PRAGMA user_version in the file, table
// QjSchema on the server).
inline constexpr int CurrentSchemaVersion = 5;

// What can be wrong with a database file, in the user's words.
namespace DatabaseReason {
inline const QString Missing = QStringLiteral("数据库文件不存在");
inline const QString NotAFile = QStringLiteral("数据库路径不是文件");
inline const QString Locked = QStringLiteral("数据库文件已被其他程序锁定");
inline const QString NotADatabase = QStringLiteral("文件不是数据库");
inline const QString Corrupt = QStringLiteral("数据库文件已损坏");
inline const QString CannotOpen = QStringLiteral("无法打开数据库文件");
inline const QString ReadOnly = QStringLiteral("数据库文件只读，不能写入");
inline const QString InputOutput = QStringLiteral("读写数据库文件出错");
inline const QString DiskFull = QStringLiteral("磁盘空间不足");
QString missingTable(const QString& table);
QString missingColumn(const QString& table, const QString& column);
QString newerSchema(int found, int supported);
// A server database that holds no template tables yet.
inline const QString EmptyServer = QStringLiteral(
    "服务器数据库中还没有模板数据表，请先执行 qingjian db init 或 qingjian db copy --from 数据库文件");
// A server login that lacks rights on the program's tables, each right with its tables.
QString missingRights(const QString& user, const QStringList& rights);
// Any other failure: "数据库错误：" and the database's message.
QString other(const DatabaseError& error);
} // namespace DatabaseReason

// A file that cannot serve as the template database; reason() says why.
class UnusableDatabase : public DatabaseError {
public:
    explicit UnusableDatabase(const QString& why);
    const QString& reason() const { return why; }

private:
    QString why;
};

// Why a database operation failed, in the user's words.
QString databaseProblem(const DatabaseError& error);

// The schema version of the connection's database; 0 on a server database
// without its version table.
int schemaVersion(const QSqlDatabase& db);

// The stored name of a table (names ignore letter case), or empty when there is none.
QString tableName(const QSqlDatabase& db, const QString& name);

// The column names of a table, as stored, in their order.
QStringList columnNames(const QSqlDatabase& db, const QString& table);

// How often a database file is checked for damage (PRAGMA quick_check, which reads
// every page). OncePerChange: after a passed check the file's device, inode, size,
// modification and change times (to the nanosecond) are kept in a record beside it,
// "<database>.checked"; while the file still has every one of them, a start skips the
// check. Any change of the file (a write of ours included) brings the check back. A
// record is trusted only when the file's times are older than the record itself: a
// file system's clock moves in steps, and a change in the step of the check would
// leave the times as they were. The record is no part of the database: a database
// opened read-only (the print command) leaves one too. Where no record can be written
// (a read-only folder) the file is checked every time.
enum class DamageCheck { Always, OncePerChange };

// Checks that the connection holds a template database this program can read:
// undamaged (PRAGMA quick_check, in the file), of no newer schema, with the
// tables and columns the program reads, and on the server the login's rights to
// read them and, when writing, to write them. Writes nothing to the database.
// Returns the schema version found (see schemaVersion). Throws UnusableDatabase, or
// DatabaseError when the database cannot be read at all.
int checkDatabase(const QSqlDatabase& db, bool writing = false, DamageCheck damage = DamageCheck::Always);

// The name that the record of a passed damage check takes beside a database file.
inline const QString DamageCheckRecordSuffix = QStringLiteral(".checked");

// How many damage checks this process has run (for tests).
int damageChecksRun();

// Brings an older schema up to CurrentSchemaVersion, one step at a time, each step
// in a transaction of its own. Steps never drop user data. Throws DatabaseError.
void migrateSchema(const QSqlDatabase& db);
