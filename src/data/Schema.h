#pragma once

#include "Query.h"

#include <QString>

class QSqlDatabase;

// The schema version this program writes (PRAGMA user_version).
inline constexpr int CurrentSchemaVersion = 2;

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

// The schema version of the connection's database (PRAGMA user_version).
int schemaVersion(const QSqlDatabase& db);

// Checks that the connection holds a template database this program can read:
// undamaged (PRAGMA quick_check), of no newer schema, with the tables and columns
// the program reads. Writes nothing. Throws UnusableDatabase, or DatabaseError
// when the file cannot be read at all.
void checkDatabase(const QSqlDatabase& db);

// Brings an older schema up to CurrentSchemaVersion, one step at a time, each step
// in a transaction of its own. Steps never drop user data. Throws DatabaseError.
void migrateSchema(const QSqlDatabase& db);
