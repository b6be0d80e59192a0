/*
 * Gives tests real PostgreSQL databases: it connects to the server named by the environment, makes
 * a uniquely named database for a test and drops it afterwards. A PgTestServer owns one
 * maintenance connection, and its databases borrow that connection by name to drop themselves, so
 * they have to go before the server object does. Connections travel as names in Qt's registry, and
 * lookups pass false so that a closed one is not reopened. Further helpers run a private server
 * through the script and freeze the backend process behind the data module's connection.
 */
#include "PgTestServer.h"

#include "Query.h"
#include "ServerWatchdog.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <csignal>

namespace {

// Half of a random UUID, 16 hex digits, keeps test programs on one server apart. With the prefix
// qj_test_ the name needs no quotes in SQL; the dashed names are for connections only.
QString uniqueName(const char* prefix) {
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

bool openOn(const QString& connection, const QString& socket, int port, const QString& user,
            const QString& database) {
    // The name is registered before the open is tried, so after a failure closeConnection() still
    // has to remove it.
    QSqlDatabase db = QSqlDatabase::addDatabase(ServerDriver, connection);
    // libpq takes a host that starts with a slash as the folder of a Unix socket.
    db.setHostName(socket);
    db.setPort(port);
    db.setUserName(user);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!db.open()) {
        qWarning("test server: %s", qPrintable(db.lastError().text()));
        return false;
    }
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages = warning"));
    return true;
}

void closeConnection(const QString& connection) {
    if (connection.isEmpty() || !QSqlDatabase::contains(connection))
        return;
    // The handle is a temporary that is gone by the next statement; removeDatabase() warns when a
    // copy is still alive.
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

bool execOn(const QString& connection, const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (query.exec(sql))
        return true;
    // qFail() marks the test as failed but does not leave it, so callers have to look at the
    // result.
    QTest::qFail(qPrintable(sql.left(300) + QStringLiteral(": ") + query.lastError().text()), __FILE__,
                 __LINE__);
    return false;
}

} // namespace

bool PgTestServer::required() {
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

std::optional<PgTestServer> PgTestServer::fromEnvironment() {
    const QString socket = qEnvironmentVariable("QJ_PG_SOCKET");
    const int port = qEnvironmentVariableIntValue("QJ_PG_PORT");
    const QString user = qEnvironmentVariable("QJ_PG_USER");
    // The port reads as 0 when the variable is unset or not a number.
    if (socket.isEmpty() || port <= 0 || user.isEmpty())
        return std::nullopt;
    PgTestServer server(socket, port, user);
    if (!openOn(server.admin, socket, port, user, QStringLiteral("postgres")))
        return std::nullopt;
    return server;
}

PgTestServer::PgTestServer(QString socket, int port, QString user)
    : socketFolder(std::move(socket)), portNumber(port), superuser(std::move(user)),
      admin(uniqueName("qj-test-admin-")) {}

// Emptying the source's name leaves one owner: the moved-from object's destructor finds no name
// and closes nothing.
PgTestServer::PgTestServer(PgTestServer&& other) noexcept
    : socketFolder(other.socketFolder), portNumber(other.portNumber), superuser(other.superuser),
      admin(std::exchange(other.admin, QString())) {}

PgTestServer::~PgTestServer() {
    closeConnection(admin);
}

void PgTestServer::exec(const QString& sql) {
    execOn(admin, sql);
}

std::unique_ptr<PgTestDatabase> PgTestServer::createDatabase() {
    const QString name = uniqueName("qj_test_");
    if (!execOn(admin, QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(name)))
        return nullptr;
    // When the own connection fails, the test is marked failed but the object is still returned,
    // and its destructor drops the database.
    auto database = std::make_unique<PgTestDatabase>(name, admin);
    return database;
}

QByteArray PgTestServer::productConfig(const QString& database, const QByteArray& extra) const {
    const QByteArray signature = "6A1F3C9E0B7D4E2A8C5F1D3B9E7A2C4F";
    return "[Product]\r\nRecord=Qingjian|" + signature + "|1.0\r\nSqlServerSignature=" + signature +
           "\r\n[Database]\r\nServer=" + socketFolder.toUtf8() +
           "\r\nPort=" + QByteArray::number(portNumber) + "\r\nUserID=" + superuser.toUtf8() +
           "\r\nCatalog=" + database.toUtf8() + "\r\n" + extra;
}

PgTestDatabase::PgTestDatabase(const QString& name, const QString& adminConnection)
    : database(name), admin(adminConnection), own(uniqueName("qj-test-own-")) {
    // Host, port and user are copied from the maintenance connection, which must still be
    // registered here.
    const QSqlDatabase server = QSqlDatabase::database(admin, false);
    if (!openOn(own, server.hostName(), server.port(), server.userName(), database))
        QTest::qFail("cannot connect to the test database", __FILE__, __LINE__);
}

PgTestDatabase::~PgTestDatabase() {
    closeConnection(own);
    QSqlQuery drop(QSqlDatabase::database(admin, false));
    // A database cannot be dropped from a connection to itself, hence the maintenance one. FORCE
    // ends sessions that the program under test still holds.
    if (!drop.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database)))
        qWarning("test database %s not dropped: %s", qPrintable(database),
                 qPrintable(drop.lastError().text()));
}

void PgTestDatabase::exec(const QString& sql) {
    execOn(own, toEngineSql(sql, Engine::Server));
}

QVariant PgTestDatabase::value(const QString& sql) {
    QSqlQuery query(QSqlDatabase::database(own, false));
    // A query without rows fails the test just as an SQL error does; a NULL in the first column
    // does not.
    if (!query.exec(toEngineSql(sql, Engine::Server)) || !query.next()) {
        QTest::qFail(qPrintable(sql + QStringLiteral(": ") + query.lastError().text()), __FILE__, __LINE__);
        return QVariant();
    }
    return query.value(0);
}

void addEngineRows() {
    QTest::addColumn<Engine>("engine");
    QTest::newRow("file") << Engine::File;
    QTest::newRow("server") << Engine::Server;
}

Engine currentEngine() {
    QFETCH_GLOBAL(Engine, engine);
    return engine;
}

OwnPgServer::OwnPgServer()
    : state(QDir::tempPath() + QStringLiteral("/qj-own-pg-") +
            QUuid::createUuid().toString(QUuid::Id128).left(12)) {
    QProcess script;
    script.start(QStringLiteral(QJ_PG_TEST_SERVER_SCRIPT), {QStringLiteral("start"), state});
    if (!script.waitForFinished(180000) || script.exitCode() != 0) {
        failure = QString::fromLocal8Bit(script.readAllStandardError()).trimmed();
        if (failure.isEmpty())
            failure = QStringLiteral("scripts/pg-test-server start did not finish");
        return;
    }
    for (const QByteArray& line : script.readAllStandardOutput().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Splits at the first equals sign, so a value may contain more of them: "QJ_PG_PORT=5432"
        // gives the name from the first 10 characters and the value 5432. Other output lines are
        // skipped.
        if (equals > 0)
            variables.append({line.left(equals), line.mid(equals + 1).trimmed()});
    }
}

OwnPgServer::~OwnPgServer() {
    // Runs even after a failed start, and before the folder is deleted under the server.
    run(QStringLiteral("stop"));
    QDir(state).removeRecursively();
}

bool OwnPgServer::run(const QString& command) {
    QProcess script;
    script.start(QStringLiteral(QJ_PG_TEST_SERVER_SCRIPT), {command, state});
    return script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}

bool OwnPgServer::halt() {
    return run(QStringLiteral("halt"));
}

bool OwnPgServer::resume() {
    return run(QStringLiteral("resume"));
}

StoppedServerProcess::StoppedServerProcess(PgTestServer& testServer) : server(testServer) {
    Query pid;
    pid.Open(QStringLiteral("select pg_backend_pid()"));
    backend = pid.Field(0).toLongLong();
    setServerStatementLimit(std::chrono::seconds(1));
    // Signals work only on a process of this machine that the user may signal; otherwise stopped
    // stays false and release() does nothing.
    stopped = ::kill(pid_t(backend), SIGSTOP) == 0;
}

StoppedServerProcess::~StoppedServerProcess() {
    release();
    setServerStatementLimit({});
}

void StoppedServerProcess::release() {
    if (!std::exchange(stopped, false))
        return;
    // The order matters: the termination signal stays pending while the process is stopped, so it
    // is already waiting when SIGCONT wakes the process. Continued first, the process could carry
    // out what it had been sent.
    server.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(backend));
    ::kill(pid_t(backend), SIGCONT);
}
