#include "SqlDialect.h"

#include "Clock.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

namespace {

bool isIdentifierChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Applies SQLite's numeric affinity, as a column declared NUMERIC would.
void resultWithAffinity(sqlite3_context* context, sqlite3_value* value) {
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
    sqlite3_result_text(context, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

} // namespace

QString toEngineSql(const QString& sql) {
    static const QString word = QStringLiteral("isnull");
    QString out;
    out.reserve(sql.size() + 8);
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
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
        if (sql.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
            (i == 0 || !isIdentifierChar(sql.at(i - 1)))) {
            qsizetype j = i + word.size();
            while (j < sql.size() && sql.at(j).isSpace())
                ++j;
            if (j < sql.size() && sql.at(j) == QLatin1Char('(')) {
                out += QStringLiteral("qj_isnull");
                i += word.size() - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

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

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.data())
               : nullptr;
}
