#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// The program's database files are opened through a Qt SQL driver of our own on the system's
// libsqlite3, which the program links anyway. Finding and loading Qt's SQLite plugin (a look through
// Qt's drivers, a library of its own with every symbol bound at load) cost every start 1–3 ms. The
// driver answers as that plugin does: the same values (integers as qlonglong, reals as double, text as
// QString, a null as a null QString), the same errors (texts, types, SQLite's extended result code as
// the native code) and the same connect options (QSQLITE_BUSY_TIMEOUT=ms, QSQLITE_OPEN_READONLY).
// Statements are prepared and read forward only.

// Makes the connection `name` on a new driver; an existing connection of that name is replaced.
QSqlDatabase addSqliteDatabase(const QString& name);

// True when db runs on this driver.
bool isSqliteDatabase(const QSqlDatabase& db);

// A column of a statement's current row, as the driver gives it.
QVariant sqliteColumnValue(sqlite3_stmt* statement, int column,
                           QSql::NumericalPrecisionPolicy policy = QSql::LowPrecisionDouble);

// A failure of SQLite as the driver reports it: `what` (the driver's text), SQLite's message for the
// connection and its result code as the native code.
QSqlError sqliteError(sqlite3* db, const QString& what, QSqlError::ErrorType type, int code);
