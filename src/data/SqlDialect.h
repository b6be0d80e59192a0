#pragma once

#include <QString>

class QSqlDatabase;
struct sqlite3;

// The SQLite handle of an open connection; nullptr when it is closed or not SQLite.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// The program's SQL is written for the Jet and SQL Server dialects. On SQLite the
// functions they use are registered on the connection:
//   isnull(x)        Jet: 1 when x is null
//   isnull(x, d)     SQL Server: x, or d when x is null
//   iif(c, a, b)     Jet: a when c is true, else b
//   getdate()        SQL Server: the current local date and time
// Both engines compare a text such as '0' with the number 0 as equal; SQLite does
// not, so the results of isnull(x, d) and iif take numeric affinity.
// SQLite reserves the word isnull, so it is renamed in the statement text.

// The statement as SQLite runs it: "isnull(" outside literals and quoted names
// becomes a call of the registered function.
QString toEngineSql(const QString& sql);

// Registers the functions above on a connection. False when SQLite refused.
bool registerDialectFunctions(sqlite3* handle);
