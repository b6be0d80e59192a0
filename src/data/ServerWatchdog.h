#pragma once

#include <QString>
#include <chrono>
#include <cstdint>

class QSqlDatabase;

// How long one statement on the template server may take on this computer's clock:
// the session's own limit (statement_timeout) plus a margin. The server enforces its
// limit only while it runs; a server process that hangs (stopped, or stuck in its
// storage) answers nothing, and Qt's PostgreSQL driver waits for its answer without
// end. Past this limit the statement is cancelled; a short grace later its
// connection is cut.
std::chrono::milliseconds serverStatementLimit();
// Sets the limit (tests use a short one); zero or less restores the default.
void setServerStatementLimit(std::chrono::milliseconds limit);

// "模板服务器没有响应（超过 35 秒），…": a statement was given up at the limit.
QString serverNotRespondingText();

// Watches the statements that a scope runs on one server connection: everything
// between creation and destruction counts towards the limit, the driver's own
// statements (preparing, fetching rows, deallocating) included. A watchdog thread
// of the data layer sends the server a cancel request when the limit passes and,
// when the statement still has not returned a grace later (a stopped server
// process cannot act on a cancel), shuts the connection's socket down, so that the
// driver returns with an error and the connection counts as lost
// (serverConnectionLost). Nothing is watched on a database file or a closed
// connection. The connection must not be closed or opened again within the scope.
class ServerStatementWatch {
public:
    explicit ServerStatementWatch(const QSqlDatabase& db);
    // Watches the opening of a connection to the server at host (a name, an
    // address, the folder of its Unix socket, or empty for libpq's default
    // socket) and port. libpq bounds the login (connect_timeout), not the
    // statements the driver runs on the new connection before open() returns,
    // and the connection's handle is not known until then: past limit, the new
    // socket that leads to the server is found among the process's own and shut
    // down, without a cancel request.
    ServerStatementWatch(const QString& host, int port, std::chrono::milliseconds limit);
    ~ServerStatementWatch();
    ServerStatementWatch(const ServerStatementWatch&) = delete;
    ServerStatementWatch& operator=(const ServerStatementWatch&) = delete;

    // The limit passed within the scope: the statement was cancelled or its
    // connection cut, so its error is the server not answering.
    bool expired() const;

private:
    std::uint64_t ticket = 0; // 0: nothing watched
};
