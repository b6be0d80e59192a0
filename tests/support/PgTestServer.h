#pragma once

// The PostgreSQL server of scripts/pg-test-server, for the tests that run on the
// template server: the folder of its socket (QJ_PG_SOCKET), the port (QJ_PG_PORT)
// and a superuser that logs in without a password (QJ_PG_USER). Each test makes
// databases of its own on it and drops them again.

#include "SqlDialect.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class TempProgramFolder;

// A database of one test on the test server, dropped when it goes (connections to
// it are ended first). It has a connection of its own, as another computer would.
class PgTestDatabase {
public:
    PgTestDatabase(const QString& name, const QString& adminConnection);
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    QString name() const { return database; }
    // Runs statements on the own connection; fails the test on error.
    void exec(const QString& sql);
    // The first column of the first row of a SELECT on the own connection.
    QVariant value(const QString& sql);

private:
    QString database;
    QString admin;
    QString own;
};

class PgTestServer {
public:
    // The server of the environment; nullopt when there is none.
    static std::optional<PgTestServer> fromEnvironment();
    static inline const char* const SkipReason =
        "no test database server: run scripts/pg-test-server start DIR and export what it prints";
    // On CI a server test must run: a missing server fails it there.
    static bool required();

    PgTestServer(PgTestServer&&) noexcept;
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    QString socket() const { return socketFolder; }
    int port() const { return portNumber; }
    QString user() const { return superuser; }

    // A new empty database; nullptr (and a failed test) when it cannot be made.
    std::unique_ptr<PgTestDatabase> createDatabase();
    // Runs statements as the superuser on the server's maintenance database.
    void exec(const QString& sql);

    // "Product.ini" for folder, selecting the server and naming database; extra
    // lines go into [Database] (UserID=..., Password=...).
    QByteArray productConfig(const QString& database, const QByteArray& extra = {}) const;

private:
    PgTestServer(QString socket, int port, QString user);
    QString socketFolder;
    int portNumber = 0;
    QString superuser;
    QString admin; // the maintenance connection
};

// A test server of one test's own, started with scripts/pg-test-server in a
// temporary folder, that the test may stop and start again (others share the
// server of the environment). Stopped and removed when it goes.
class OwnPgServer {
public:
    OwnPgServer();
    ~OwnPgServer();
    OwnPgServer(const OwnPgServer&) = delete;
    OwnPgServer& operator=(const OwnPgServer&) = delete;
    // Empty when the server runs; else why it did not start.
    QString error() const { return failure; }
    // What scripts/pg-test-server start printed (QJ_PG_SOCKET=...), for the environment.
    QList<std::pair<QByteArray, QByteArray>> environment() const { return variables; }
    // Stops the server, keeping its databases / starts it again; false on failure.
    bool halt();
    bool resume();

private:
    bool run(const QString& command);
    QString state;
    QString failure;
    QList<std::pair<QByteArray, QByteArray>> variables;
};

// The server process of the data module's connection, stopped (SIGSTOP) as a hung
// server is, with a statement limit of a second, until release() or the end of the
// scope. It is then ended before it runs on, so that nothing it was sent is
// carried out, and the limit is the program's again.
class StoppedServerProcess {
public:
    explicit StoppedServerProcess(PgTestServer& server);
    ~StoppedServerProcess();
    StoppedServerProcess(const StoppedServerProcess&) = delete;
    StoppedServerProcess& operator=(const StoppedServerProcess&) = delete;
    bool isStopped() const { return stopped; }
    // The process's id, as pg_backend_pid() gave it.
    qint64 pid() const { return backend; }
    void release();

private:
    PgTestServer& server;
    qint64 backend = 0;
    bool stopped = false;
};

// Skips the calling test, with the reason, when no test server is there; on CI it
// fails instead. Declares `server` (a PgTestServer).
#define QJ_REQUIRE_PG_SERVER(server)                                                                         \
    std::optional<PgTestServer> server##Found = PgTestServer::fromEnvironment();                             \
    if (!server##Found) {                                                                                    \
        if (PgTestServer::required())                                                                        \
            QFAIL(PgTestServer::SkipReason);                                                                 \
        QSKIP(PgTestServer::SkipReason);                                                                     \
    }                                                                                                        \
    PgTestServer& server = *server##Found

// The engine a test runs on, from its "engine" column of the test case's global
// data (see addEngineRows).
void addEngineRows();
Engine currentEngine();
