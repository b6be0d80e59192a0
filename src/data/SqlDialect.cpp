/*
 * Adapts SQL written for Jet and SQL Server to the engine that runs it. On SQLite, toEngineSql()
 * only renames isnull calls, and the functions put on the connection by registerDialectFunctions()
 * do the work, so that registration must come before such a statement. On PostgreSQL the text
 * itself is rewritten. connectionFor() gives the named connection, engineOf() tells which
 * treatment it needs, and two functions reach the C library's handle beneath Qt's driver.
 */
#include "SqlDialect.h"

#include "Clock.h"
#include "SqliteDriver.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

namespace {

// Letters of any script count, so a Chinese column name is read as one word and is not cut into
// pieces.
bool isIdentifierChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Applies SQLite's numeric affinity, as a column declared NUMERIC would.
void resultWithAffinity(sqlite3_context* context, sqlite3_value* value) {
    // The call converts the value in place when the text looks like a number: '0' becomes the
    // integer 0, while 'abc' stays text.
    if (sqlite3_value_type(value) == SQLITE_TEXT)
        sqlite3_value_numeric_type(value);
    sqlite3_result_value(context, value);
}

void jetIsNull(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_int(context, sqlite3_value_type(argv[0]) == SQLITE_NULL ? 1 : 0);
}

void serverIsNull(sqlite3_context* context, int, sqlite3_value** argv) {
    resultWithAffinity(context, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// A null condition counts as false. Integers are tested as 64-bit values; the rest goes through a
// double, so the text '0.5' is true and 'abc', which reads as 0.0, is false.
void jetIif(sqlite3_context* context, int, sqlite3_value** argv) {
    bool condition = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        condition = sqlite3_value_int64(argv[0]) != 0;
        break;
    default:
        condition = sqlite3_value_double(argv[0]) != 0.0;
        break;
    }
    resultWithAffinity(context, condition ? argv[1] : argv[2]);
}

void serverGetDate(sqlite3_context* context, int, sqlite3_value**) {
    const QByteArray now = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the byte array is gone
    // when this function returns.
    sqlite3_result_text(context, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

} // namespace

namespace {

// The next word after position i, skipping blanks; empty when a non-word follows.
QString nextWord(const QString& sql, qsizetype i) {
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    while (i < sql.size() && isIdentifierChar(sql.at(i)))
        ++i;
    return sql.mid(start, i - start);
}

bool callFollows(const QString& sql, qsizetype i) {
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    return i < sql.size() && sql.at(i) == QLatin1Char('(');
}

// What a word outside literals and quoted names becomes on the engine.
QString engineWord(const QString& word, const QString& sql, qsizetype after, Engine engine) {
    const auto is = [&word](const char* name) {
        return word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    // iif and getdate pass unchanged here, since they are registered under their own names.
    if (engine == Engine::File)
        return is("isnull") && callFollows(sql, after) ? QStringLiteral("qj_isnull") : word;
    if (is("isnull") && callFollows(sql, after))
        return QStringLiteral("coalesce");
    if (is("getdate") && callFollows(sql, after))
        return QStringLiteral("now");
    // The column Left; LEFT JOIN and left(...) stay keywords.
    if (is("left") && !callFollows(sql, after)) {
        // The word after it decides: "LEFT JOIN" and "LEFT OUTER JOIN" stay, while "t.Left = 1"
        // becomes t."left" = 1.
        const QString next = nextWord(sql, after);
        if (next.compare(QLatin1String("join"), Qt::CaseInsensitive) != 0 &&
            next.compare(QLatin1String("outer"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("\"left\"");
    }
    return word;
}

} // namespace

// Copies the text in one pass. While quote is set, characters go through untouched until the
// closing one; outside quotes whole words are handed to engineWord().
QString toEngineSql(const QString& sql, Engine engine) {
    QString out;
    out.reserve(sql.size() + 8);
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            // A doubled quote needs no case of its own: in 'it''s' the first of the pair closes
            // the literal and the second opens it again at once.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
            c == QLatin1Char('`')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            out += c;
            continue;
        }
        // A comment runs to the end of its line, quotes in it included.
        if (c == QLatin1Char('-') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('-')) {
            qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = sql.size();
            out += QStringView(sql).mid(i, end - i);
            // The loop's own increment then lands on end, here the newline, which is copied as an
            // ordinary character.
            i = end - 1;
            continue;
        }
        if (isIdentifierChar(c) && (i == 0 || !isIdentifierChar(sql.at(i - 1)))) {
            qsizetype end = i;
            while (end < sql.size() && isIdentifierChar(sql.at(end)))
                ++end;
            out += engineWord(sql.mid(i, end - i), sql, end, engine);
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QString quoteIdentifier(const QString& name, Engine engine) {
    QString quoted = engine == Engine::Server ? name.toLower() : name;
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QSqlDatabase connectionFor(const QString& name, const QString& driver) {
    if (QSqlDatabase::contains(name)) {
        bool otherDriver = false;
        {
            // The inner block destroys this copy before removeDatabase() is called, because Qt
            // expects no QSqlDatabase object to refer to a connection being removed.
            QSqlDatabase old = QSqlDatabase::database(name, false);
            old.close();
            // The program's SQLite driver is told by its class, as its name is shared with Qt's
            // own.
            otherDriver = driver == FileDriver ? !isSqliteDatabase(old) : old.driverName() != driver;
        }
        if (!otherDriver)
            return QSqlDatabase::database(name, false);
        QSqlDatabase::removeDatabase(name);
    }
    return driver == FileDriver ? addSqliteDatabase(name) : QSqlDatabase::addDatabase(driver, name);
}

Engine engineOf(const QSqlDatabase& db) {
    return db.driverName() == ServerDriver ? Engine::Server : Engine::File;
}

pg_conn* serverHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    // The type name is checked before the cast, because the variant holds an untyped pointer as
    // far as the compiler knows. data() points at the stored handle, hence the one dereference.
    const QVariant handle = db.driver()->handle();
    // Qt 6 names the type after the structure, not after libpq's typedef.
    return handle.isValid() &&
                   (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0)
               ? *static_cast<pg_conn* const*>(handle.data())
               : nullptr;
}

// qj_isnull is registered twice, and SQLite picks the version by the number of arguments. getdate
// goes without SQLITE_DETERMINISTIC because its answer changes between calls. The chain stops at
// the first refusal.
bool registerDialectFunctions(sqlite3* handle) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function_v2(handle, "qj_isnull", 1, flags, nullptr, jetIsNull, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(handle, "qj_isnull", 2, flags, nullptr, serverIsNull, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(handle, "iif", 3, flags, nullptr, jetIif, nullptr, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function_v2(handle, "getdate", 0, SQLITE_UTF8, nullptr, serverGetDate, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}

// The name compared is that of the metatype under which the driver's handle() wraps its pointer.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.data())
               : nullptr;
}
