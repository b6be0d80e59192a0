#include "TDM.h"

#include "AppState.h"
#include "Clock.h"
#include "Dialogs.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <sqlite3.h>

namespace {

QString blankDefault(const QString& value, const QString& fallback) {
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? fallback : value;
}

QString sqlQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

TDM::TDM() = default;

TDM::~TDM() {
    qryTemp.Close();
    if (QSqlDatabase::contains(ConnectionName)) {
        QSqlDatabase::database(ConnectionName, false).close();
        QSqlDatabase::removeDatabase(ConnectionName);
    }
}

bool TDM::Connected() const {
    return QSqlDatabase::contains(ConnectionName) && QSqlDatabase::database(ConnectionName, false).isOpen();
}

bool TDM::ConnectDatabase(QString Server, QString UserID, QString Password, QString Database) {
    Server = blankDefault(Server, QStringLiteral("."));
    UserID = blankDefault(UserID, QStringLiteral("sa"));
    Database = blankDefault(Database, QStringLiteral("KDData"));
    Q_UNUSED(Server)
    Q_UNUSED(UserID)
    Q_UNUSED(Password) // the database file carries no password
    qryTemp.Close();
    if (QSqlDatabase::contains(ConnectionName))
        QSqlDatabase::database(ConnectionName, false).close();

    if (SqlServerMode)
        ShowMessageBox(ServerNotSupportedText, 0);

    QString path = Database;
    if (!QFileInfo::exists(path))
        path = SystemInfomation.AppPath + Database;
    databasePath = path;
    if (openFileDatabase(path))
        return true;
    ShowMessageBox(ConnectFailedText, 0);
    requestTerminate();
    return false;
}

bool TDM::openFileDatabase(const QString& path) {
    // SQLite would make a new empty file for a missing one; a missing database is an error.
    if (!QFileInfo(path).isFile())
        return false;
    QSqlDatabase db = QSqlDatabase::contains(ConnectionName)
                          ? QSqlDatabase::database(ConnectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return false;
    try {
        const QVariant handle = db.driver()->handle();
        sqlite3* raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                           ? *static_cast<sqlite3* const*>(handle.data())
                           : nullptr;
        if (!raw || !registerDialectFunctions(raw))
            throw DatabaseError("cannot register the SQL functions");
        checkAndMigrateSchema(db);
    } catch (const DatabaseError& error) {
        qWarning("database %s: %s", qPrintable(path), error.what());
        db.close();
        return false;
    }
    return true;
}

void TDM::requestTerminate() {
    terminateRequested = true;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
}

void TDM::OpenQuery(const QString& SQL, Query& query, QString& ErrorText) {
    ErrorText.clear();
    try {
        query.Open(SQL);
    } catch (const DatabaseError& error) {
        ErrorText = QString::fromStdString(error.what());
        query.Close();
    }
}

void TDM::RunTempQuery(const QString& SQL, const QVariantList& values) {
    try {
        qryTemp.Open(SQL, values);
    } catch (...) {
        qryTemp.Close();
    }
}

QString TDM::NullDefaultExpr(const QString& Column, const QString& Default, bool Quote) const {
    const QString value = Quote ? sqlQuoted(Default) : Default;
    if (SqlServerMode)
        return QStringLiteral("isnull(") + Column + QLatin1Char(',') + value + QLatin1Char(')');
    return QStringLiteral("iif(isnull(") + Column + QStringLiteral("),") + value + QLatin1Char(',') + Column +
           QLatin1Char(')');
}

QVariant TDM::ReadParameter(int Tag, const QString& Name, const QVariant& TextDefault,
                            const QVariant& ValueDefault, int Kind) {
    const QString column = Kind == 0   ? QStringLiteral("csText")
                           : Kind == 1 ? QStringLiteral("csValue")
                                       : QStringLiteral("csBZ");
    QVariant result = Kind == 0 ? TextDefault : ValueDefault;
    Query query;
    // The name is bound as a value, never spliced into the statement.
    query.Open(QStringLiteral("select * from CSB where csTag=%1 and csName=?").arg(Tag), {Name});
    if (!query.Eof()) {
        const QVariant stored = query.FieldByName(column);
        if (!stored.isNull())
            result = stored;
    }
    return result;
}

bool TDM::ShowMessageBox(const QString& Message, int Kind) {
    if (Kind < 0 || Kind > 3)
        return false;
    const auto kind = static_cast<MessageKind>(Kind);
    const bool answer = Dialogs::message(kind, Message);
    return kind == MessageKind::Confirmation ? answer : true;
}

namespace {

// Keeps the date and, of the time, what format names: "hh:mm:ss" drops the
// fractions of a second.
QDateTime cutToFormat(const QDateTime& reading, const QString& timeFormat) {
    const QString format = QStringLiteral("yyyy-MM-dd ") + timeFormat;
    const QDateTime cut = QDateTime::fromString(reading.toString(format), format);
    return cut.isValid() ? cut : reading;
}

} // namespace

QDateTime TDM::CurrentDateTime(const QString& timeFormat) {
    const QString format = timeFormat.isEmpty() ? QStringLiteral("hh:mm:ss") : timeFormat;
    QDateTime reading = cutToFormat(Clock::now(), format);
    if (SqlServerMode) {
        Query query;
        QString errorText;
        OpenQuery(QStringLiteral("select getdate()"), query, errorText);
        if (!query.Eof()) {
            const QVariant value = query.Field(0);
            QDateTime server = value.toDateTime();
            if (!server.isValid())
                server = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
            if (server.isValid())
                reading = cutToFormat(server, format);
        }
    }
    return reading;
}

Transaction::Transaction() {
    QSqlDatabase db = QSqlDatabase::database(TDM::ConnectionName, false);
    open = db.isOpen() && db.transaction();
}

Transaction::~Transaction() {
    if (open)
        QSqlDatabase::database(TDM::ConnectionName, false).rollback();
}

void Transaction::commit() {
    if (!open)
        return;
    QSqlDatabase db = QSqlDatabase::database(TDM::ConnectionName, false);
    open = false;
    if (!db.commit())
        throw DatabaseError(db.lastError().text().toStdString());
}
