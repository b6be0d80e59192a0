/*
 * Opens, checks, restores and closes the program's one named Qt connection, either to a database
 * file or to a template server as SqlServerMode says, and runs queries and message boxes for the
 * rest of the program. ConnectConfigured sets the mode and hands over to ConnectDatabase, which
 * calls openFileDatabase or openServerDatabase. Both return a reason text that is empty on
 * success; any other text is shown to the user and ends the event loop with exit code 1.
 * RestoreConnection reuses the login that ConnectDatabase kept, so it works only after a
 * successful server connection.
 */
#include "TDM.h"

#include "AppState.h"
#include "Clock.h"
#include "Dialogs.h"
#include "ProductConfig.h"
#include "Schema.h"
#include "ServerDatabase.h"
#include "SqlDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <sqlite3.h>

namespace {

// The wait for a lock while the connection is checked, and afterwards.
constexpr int CheckBusyTimeoutMs = 300;
constexpr int BusyTimeoutMs = 5000;

// Trimming only decides whether the value is blank: "  " gives the fallback, while " abc " comes
// back with its spaces.
QString blankDefault(const QString& value, const QString& fallback) {
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? fallback : value;
}

// Doubling each quote keeps it inside the literal: O'Neil becomes 'O''Neil', and an empty text
// becomes ''.
QString sqlQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

TDM::TDM() = default;

TDM::~TDM() {
    // The order matters: Qt warns when a connection is removed while queries or handles still use
    // it. The query is closed first, and the temporary handle used for close() is gone before
    // removeDatabase runs.
    qryTemp.Close();
    if (QSqlDatabase::contains(ConnectionName)) {
        QSqlDatabase::database(ConnectionName, false).close();
        QSqlDatabase::removeDatabase(ConnectionName);
    }
}

bool TDM::Connected() const {
    // The false keeps database() from opening a closed connection, so asking for the state does
    // not change it.
    return QSqlDatabase::contains(ConnectionName) && QSqlDatabase::database(ConnectionName, false).isOpen();
}

bool TDM::ConnectDatabase(QString Server, QString UserID, QString Password, QString Database) {
    Server = blankDefault(Server, QStringLiteral("."));
    UserID = blankDefault(UserID, QStringLiteral("sa"));
    Database = blankDefault(Database, QStringLiteral("KDData"));
    qryTemp.Close();
    if (QSqlDatabase::contains(ConnectionName))
        QSqlDatabase::database(ConnectionName, false).close();

    // Cleared before the attempt, so after a failed one RestoreConnection does not use half-valid
    // settings.
    restorable = false;
    // The password is left out here, so the description put into databasePath, which is shown and
    // logged, cannot contain it.
    lastServer = ServerSettings{Server, serverPort, UserID, QString(), Database};
    if (SqlServerMode) {
        databasePath = lastServer.describe();
        connectFailureReason = openServerDatabase(Server, UserID, Password, Database);
        // Kept in memory only, to connect again after the server dropped the connection.
        lastServer.password = Password;
        restorable = connectFailureReason.isEmpty();
    } else {
        Q_UNUSED(Password) // the database file carries no password
        // Only the program folder is searched: a file of that name in whatever folder
        // the program was started from must not take the templates' place.
        databasePath = QDir::isAbsolutePath(Database) ? Database : SystemInfomation.AppPath + Database;
        // The path above is joined without a separator, so AppPath must end with one.
        connectFailureReason = openFileDatabase(databasePath);
    }
    if (connectFailureReason.isEmpty())
        return true;
    // The open routines set readOnly before they can fail; without this reset a failed attempt
    // would still report a read-only database.
    readOnly = false;
    qWarning("cannot connect to the database %s: %s", qPrintable(databasePath),
             qPrintable(connectFailureReason));
    refuseConnection(ConnectFailedText + QLatin1Char('\r') + databasePath + QLatin1Char('\r') +
                     connectFailureReason);
    return false;
}

bool TDM::ConnectConfigured(const ProductConfig& config) {
    // This must come before ConnectDatabase, which takes no mode argument and chooses file or
    // server by this flag.
    SqlServerMode = config.asksForSqlServer();
    QString refusal;
    if (config.unreadable()) {
        // It may name the template server: the file beside the program is no stand-in for it.
        connectFailureReason = config.problem;
        refusal = ProductConfigUnreadableText + config.path + QLatin1Char('\r') + config.problem;
    } else if (!SqlServerMode) {
        return ConnectDatabase(QStringLiteral("."), QStringLiteral("sa"), config.databasePassword,
                               DatabaseFileName);
    } else if (config.passwordExposed || config.portInvalid) {
        // These two checks are reached in server mode only, because the file branch has returned
        // already. When both apply, the password is the one reported.
        connectFailureReason = config.passwordExposed ? PasswordExposedText : PortInvalidText;
        refusal = connectFailureReason + config.path;
    } else {
        // The port is not an argument of ConnectDatabase, which copies serverPort into lastServer,
        // so it has to be stored first.
        serverPort = config.port;
        return ConnectDatabase(config.server, config.userId, config.databasePassword,
                               config.catalog.isEmpty() ? DatabaseFileName : config.catalog);
    }
    qWarning("the product configuration %s is refused: %s", qPrintable(config.path),
             config.unreadable()      ? qPrintable(config.problem)
             : config.passwordExposed ? "its password can be read by others"
                                      : "its Port is no port number");
    // Only a refused configuration gets here. An earlier connection is closed too, so nothing goes
    // on working with a database the configuration no longer confirms.
    qryTemp.Close();
    if (QSqlDatabase::contains(ConnectionName))
        QSqlDatabase::database(ConnectionName, false).close();
    databasePath.clear();
    readOnly = false;
    refuseConnection(refusal);
    return false;
}

bool TDM::RestoreConnection() {
    if (!SqlServerMode)
        return Connected();
    // The restoring flag makes a nested call return false instead of opening the same connection
    // name a second time.
    if (!restorable || restoring)
        return false;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    // An open handle is not enough: isOpen() can stay true after the server has ended the session,
    // so the server side is tested as well.
    if (db.isOpen() && !serverConnectionLost(db))
        return true;
    restoring = true;
    const QString reason = openServerConnection(ConnectionName, lastServer);
    QString problem = reason;
    if (reason.isEmpty()) {
        // The handle is taken again by name, so the checks run on the connection just opened and
        // not on the one held from before.
        db = QSqlDatabase::database(ConnectionName, false);
        try {
            // The read-only setting belongs to a session, and the new session starts without it.
            if (readOnly)
                executeStatement(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
            checkDatabase(db, !readOnly);
        } catch (const DatabaseError& error) {
            problem = QString::fromUtf8(error.what());
            // Closing makes the isOpen() test fail on the next call, which then tries again;
            // restorable and lastServer are left unchanged for that.
            db.close();
        }
    }
    restoring = false;
    if (!problem.isEmpty()) {
        qWarning("cannot connect to the server %s again: %s", qPrintable(databasePath), qPrintable(problem));
        return false;
    }
    qWarning("connected to the server %s again", qPrintable(databasePath));
    return true;
}

QString TDM::ServerUnreachableText() const {
    return serverUnreachableText(lastServer);
}

QString TDM::ConnectionLostText() const {
    return QStringLiteral("与模板服务器 %1 的连接中断了，本次操作没有完成。").arg(lastServer.address());
}

void TDM::refuseConnection(const QString& text) {
    // The message comes before the request to end, so the user can read the reason before the
    // event loop is told to exit.
    ShowMessageBox(text, 0);
    requestTerminate();
}

QString TDM::openServerDatabase(const QString& server, const QString& userId, const QString& password,
                                const QString& catalog) {
    readOnly = openReadOnly;
    const QString reason =
        openServerConnection(ConnectionName, ServerSettings{server, serverPort, userId, password, catalog});
    if (!reason.isEmpty())
        return reason;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    try {
        // A run that only reads cannot change the templates, even by mistake.
        if (readOnly)
            executeStatement(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        // An older schema is brought up to date only when writing is allowed; otherwise it is
        // accepted as it is, with a line in the log.
        const int version = checkDatabase(db, !readOnly);
        if (!readOnly)
            migrateSchema(db);
        else if (version < CurrentSchemaVersion)
            qWarning("server database %s is read only here: schema version %d is read as it is",
                     qPrintable(databasePath), version);
    } catch (const DatabaseError& error) {
        qWarning("server database %s: %s", qPrintable(databasePath), error.what());
        db.close();
        return databaseProblem(error);
    }
    return QString();
}

QString TDM::openFileDatabase(const QString& path) {
    readOnly = false;
    // SQLite would make a new empty file for a missing one; a missing database is an error.
    const QFileInfo file(path);
    if (!file.exists())
        return DatabaseReason::Missing;
    if (!file.isFile())
        return DatabaseReason::NotAFile;
    // Smaller than SQLite's smallest page: no database, whatever the bytes say.
    if (file.size() < 512)
        return DatabaseReason::NotADatabase;
    // SQLite writes its journal beside the file, so a read-only folder makes the
    // database read-only too; opened read-only, every write fails with a clear error.
    readOnly = openReadOnly || !file.isWritable() || !QFileInfo(file.absolutePath()).isWritable();

    QSqlDatabase db = connectionFor(ConnectionName, FileDriver);
    db.setDatabaseName(path);
    // A file locked by another program is reported at once, not after a long wait.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                             .arg(CheckBusyTimeoutMs)
                             .arg(readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    if (!db.open()) {
        // Wrapping the driver's error lets databaseProblem word it the same way as an error thrown
        // by the checks below.
        const DatabaseError error(db.lastError(), QString());
        qWarning("database %s: %s", qPrintable(path), error.what());
        return databaseProblem(error);
    }
    try {
        // SQLite keeps added functions per connection, so they are registered after each open and
        // before checkDatabase runs.
        sqlite3* raw = sqliteHandle(db);
        if (!raw || !registerDialectFunctions(raw))
            throw DatabaseError("cannot register the SQL functions");
        // SQLite may open a file read-only although writing was asked for. The result can only
        // tighten readOnly, and it must be known before the choice to migrate.
        readOnly = readOnly || sqlite3_db_readonly(raw, "main") == 1;
        const int version = checkDatabase(db, false, DamageCheck::OncePerChange);
        // The longer wait starts once the checks have passed and before migrateSchema, so the
        // update waits up to 5 seconds for a lock, not 300 ms.
        sqlite3_busy_timeout(raw, BusyTimeoutMs);
        if (!readOnly)
            migrateSchema(db);
        else if (version < CurrentSchemaVersion)
            qWarning(
                "database %s cannot be written: schema version %d is read as it is, not brought up to %d",
                qPrintable(path), version, CurrentSchemaVersion);
    } catch (const DatabaseError& error) {
        qWarning("database %s: %s", qPrintable(path), error.what());
        db.close();
        return databaseProblem(error);
    }
    return QString();
}

void TDM::requestTerminate() {
    terminateRequested = true;
    // exit() has no effect while no event loop runs, as during start-up. The zero timer fires once
    // the loop is running, and terminateRequested tells callers at once.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
}

void TDM::OpenQuery(const QString& SQL, Query& query, QString& ErrorText) {
    ErrorText.clear();
    try {
        query.Open(SQL);
    } catch (const DatabaseError& error) {
        // Most callers read the closed query instead of ErrorText: the log keeps why.
        qWarning("OpenQuery: %s", error.what());
        ErrorText = QString::fromStdString(error.what());
        // A closed query lets callers such as CurrentDateTime test Eof() alone, without looking at
        // the error text.
        query.Close();
    }
}

void TDM::RunTempQuery(const QString& SQL, const QVariantList& values) {
    try {
        // Each call replaces the shared result, so rows must be read before anything else runs a
        // temp query.
        qryTemp.Open(SQL, values);
    } catch (const DatabaseError& error) {
        qWarning("RunTempQuery: %s", error.what());
        qryTemp.Close();
    }
}

QString TDM::NullDefaultExpr(const QString& Column, const QString& Default, bool Quote) const {
    // Column, and Default when Quote is false, go into the SQL unescaped, so they must be SQL text
    // of the program's own. For Hide, 0 and Quote true the server form is isnull(Hide,'0') and the
    // file form iif(isnull(Hide),'0',Hide).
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
    // The default stands when no row matches or the stored value is null; a stored 0 still
    // replaces a default of 5.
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
    // Only a question passes on the user's answer; the other kinds give true however the box was
    // closed.
    return kind == MessageKind::Confirmation ? answer : true;
}

namespace {

// Keeps the date and, of the time, what format names: "hh:mm:ss" drops the
// fractions of a second.
QDateTime cutToFormat(const QDateTime& reading, const QString& timeFormat) {
    // Formatting and parsing back resets the fields not named: with "hh:mm", 14:05:09 becomes
    // 14:05:00. A format that cannot be parsed back leaves the reading uncut.
    const QString format = QStringLiteral("yyyy-MM-dd ") + timeFormat;
    const QDateTime cut = QDateTime::fromString(reading.toString(format), format);
    return cut.isValid() ? cut : reading;
}

} // namespace

QDateTime TDM::CurrentDateTime(const QString& timeFormat) {
    const QString format = timeFormat.isEmpty() ? QStringLiteral("hh:mm:ss") : timeFormat;
    // The local clock is read first and stays the result when the server query fails or its value
    // is no valid time.
    QDateTime reading = cutToFormat(Clock::now(), format);
    if (SqlServerMode) {
        Query query;
        QString errorText;
        OpenQuery(QStringLiteral("select getdate()"), query, errorText);
        if (!query.Eof()) {
            const QVariant value = query.Field(0);
            // The value may arrive as a date-time or as ISO text, so the text is parsed only when
            // the direct conversion fails.
            QDateTime server = value.toDateTime();
            if (!server.isValid())
                server = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
            // The server's instant, on this computer's clock face.
            if (server.isValid())
                reading = cutToFormat(server.toLocalTime(), format);
        }
    }
    return reading;
}
