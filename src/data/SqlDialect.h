#pragma once

#include <QString>

class QSqlDatabase;
struct sqlite3;
struct pg_conn;

// The engine behind a connection: the database file (SQLite) or the template
// server (PostgreSQL).
enum class Engine { File, Server };
Engine engineOf(const QSqlDatabase& db);
inline const QString ServerDriver = QStringLiteral("QPSQL");
// The database file's: the program's own driver on libsqlite3 (SqliteDriver.h), under the name of Qt's.
inline const QString FileDriver = QStringLiteral("QSQLITE");

// The connection called name, closed, for the driver: made anew when it was made
// for another driver.
QSqlDatabase connectionFor(const QString& name, const QString& driver);

// The SQLite handle of an open connection; nullptr when it is closed or not SQLite.
sqlite3* sqliteHandle(const QSqlDatabase& db);
// The libpq handle of an open server connection; nullptr otherwise.
pg_conn* serverHandle(const QSqlDatabase& db);

// The program's SQL is written for the Jet and SQL Server dialects. On SQLite the
// functions they use are registered on the connection:
//   isnull(x)        Jet: 1 when x is null
//   isnull(x, d)     SQL Server: x, or d when x is null
//   iif(c, a, b)     Jet: a when c is true, else b
//   getdate()        SQL Server: the current local date and time
// Both engines compare a text such as '0' with the number 0 as equal; SQLite does
// not, so the results of isnull(x, d) and iif take numeric affinity.
// SQLite reserves the word isnull, so it is renamed in the statement text.

// On the server the SQL Server forms are rewritten instead: isnull(x, d) becomes
// coalesce(x, d) and getdate() becomes now(). The server folds unquoted names to
// lower case, so the schema's names are lower case there; the one column name it
// reserves, Left, is quoted.

// The statement as the engine runs it. On SQLite "isnull(" outside literals and
// quoted names becomes a call of the registered function; on the server the
// forms above are rewritten, outside literals and quoted names.
QString toEngineSql(const QString& sql, Engine engine = Engine::File);

// A table or column name quoted for the engine: as written on SQLite, in lower
// case on the server, where the schema's names are lower case.
QString quoteIdentifier(const QString& name, Engine engine);

// Registers the functions above on a connection. False when SQLite refused.
bool registerDialectFunctions(sqlite3* handle);
