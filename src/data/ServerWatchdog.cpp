#include "ServerWatchdog.h"

#include "PostgresLibrary.h"
#include "SqlDialect.h"

#include <QFile>
#include <QSqlDatabase>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The session's statement_timeout (30 s, ServerDatabase.cpp) and a margin: a server
// that runs gives a statement up by itself first.
constexpr std::chrono::milliseconds DefaultLimit{35000};
// How long a cancelled statement may take to return before its connection is cut;
// no longer than the limit itself.
constexpr std::chrono::milliseconds CancelGrace{2000};

std::atomic<std::chrono::milliseconds::rep> limitMs{DefaultLimit.count()};

// The sockets of this process (their inode numbers), sorted.
std::vector<ino_t> processSockets() {
    std::vector<ino_t> sockets;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return sockets;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat status {};
        if (entry->d_name[0] != '.' && ::fstat(std::atoi(entry->d_name), &status) == 0 &&
            S_ISSOCK(status.st_mode))
            sockets.push_back(status.st_ino);
    }
    ::closedir(folder);
    std::sort(sockets.begin(), sockets.end());
    return sockets;
}

// A connection to the server being opened: its socket is the one this process did
// not have before that leads to the server's address.
struct NewConnection {
    std::vector<ino_t> before = processSockets();
    QByteArray socketPath; // the server's Unix socket; empty: a TCP port
    QByteArray socketName; // ".s.PGSQL.PORT", for libpq's default socket folder
    int port = 0;

    bool leadsToServer(int fd) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        if (address.ss_family == AF_UNIX) {
            const QByteArray path(reinterpret_cast<const sockaddr_un&>(address).sun_path);
            return socketPath.isEmpty() ? path.endsWith('/' + socketName) : path == socketPath;
        }
        if (address.ss_family == AF_INET)
            return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) == port;
        if (address.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port) == port;
        return false;
    }

    // Shuts the new connection's socket down; false when there is none.
    bool cut() const {
        bool found = false;
        DIR* folder = ::opendir("/proc/self/fd");
        if (!folder)
            return false;
        while (const dirent* entry = ::readdir(folder)) {
            const int fd = std::atoi(entry->d_name);
            struct stat status {};
            if (entry->d_name[0] == '.' || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode) ||
                std::binary_search(before.cbegin(), before.cend(), status.st_ino) || !leadsToServer(fd))
                continue;
            found = ::shutdown(fd, SHUT_RDWR) == 0 || found;
        }
        ::closedir(folder);
        return found;
    }
};

// One watched scope: the connection's socket and what cancels its statement, or the
// connection being opened.
struct Watch {
    std::uint64_t ticket = 0;
    SteadyClock::time_point deadline;
    std::chrono::milliseconds grace{};
    int socket = -1;
    std::shared_ptr<PGcancel> cancel;
    std::shared_ptr<const NewConnection> opening;
    bool cancelled = false;
    bool cut = false;

    SteadyClock::time_point nextAction() const { return cancelled ? deadline + grace : deadline; }
};

// The thread that acts on the watches whose limit passed. The statements run on
// the main thread, blocked in libpq; this thread never touches a connection, only
// the cancel request made for it beforehand and its socket.
class Watchdog {
public:
    Watchdog() = default;
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Watches a statement on a connection whose socket and cancel request are known.
    std::uint64_t arm(int socket, std::shared_ptr<PGcancel> cancel, std::chrono::milliseconds limit,
                      const PostgresLibrary& libpq) {
        Watch watch;
        watch.deadline = SteadyClock::now() + limit;
        watch.grace = std::min(limit, CancelGrace);
        watch.socket = socket;
        watch.cancel = std::move(cancel);
        return arm(std::move(watch), libpq.PQcancel);
    }

    // Watches the opening of a connection: without its handle there is no cancel
    // request; past the limit its socket is cut.
    std::uint64_t arm(std::shared_ptr<const NewConnection> opening, std::chrono::milliseconds limit) {
        Watch watch;
        watch.deadline = SteadyClock::now() + limit;
        watch.opening = std::move(opening);
        return arm(std::move(watch), nullptr);
    }

    void disarm(std::uint64_t ticket) {
        const std::lock_guard lock(mutex);
        std::erase_if(watches, [ticket](const Watch& watch) { return watch.ticket == ticket; });
    }

    bool expired(std::uint64_t ticket) {
        const std::lock_guard lock(mutex);
        const auto watch = std::find_if(watches.cbegin(), watches.cend(),
                                        [ticket](const Watch& each) { return each.ticket == ticket; });
        return watch != watches.cend() && watch->cancelled;
    }

private:
    std::uint64_t arm(Watch watch, decltype(&::PQcancel) send) {
        std::uint64_t ticket = 0;
        {
            const std::lock_guard lock(mutex);
            if (send)
                sendCancel = send;
            if (!thread.joinable())
                thread = std::thread(&Watchdog::run, this);
            ticket = watch.ticket = ++lastTicket;
            watches.push_back(std::move(watch));
        }
        wake.notify_all();
        return ticket;
    }

    void run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            SteadyClock::time_point due = SteadyClock::time_point::max();
            for (const Watch& watch : watches) {
                if (!watch.cut)
                    due = std::min(due, watch.nextAction());
            }
            if (due == SteadyClock::time_point::max())
                wake.wait(lock);
            else
                wake.wait_until(lock, due);
            const SteadyClock::time_point now = SteadyClock::now();
            for (Watch& watch : watches) {
                if (watch.cut || now < watch.nextAction())
                    continue;
                if (!watch.cancelled && watch.cancel) {
                    watch.cancelled = true;
                    qWarning("the template server did not answer in time: cancelling the statement");
                    cancel(watch.cancel);
                    continue;
                }
                // Under the lock: the scope is still in its statement, so the socket is still the
                // connection's. The driver then reads the end of the connection and gives up.
                watch.cancelled = true;
                watch.cut = true;
                if (watch.opening) {
                    qWarning(
                        "the template server did not answer while the connection was opened: cutting it");
                    if (!watch.opening->cut())
                        qWarning("the new connection to the template server was not found to be cut");
                } else {
                    qWarning("the template server did not answer the cancel request: cutting the connection");
                    if (::shutdown(watch.socket, SHUT_RDWR) != 0)
                        qWarning("the connection to the template server cannot be cut: %s",
                                 std::strerror(errno));
                }
            }
        }
    }

    // The request goes to the server on a connection of its own, which may take long
    // to make when the server's computer does not answer at all: a thread of its own
    // sends it, so that the grace is counted from the limit.
    void cancel(const std::shared_ptr<PGcancel>& request) const {
        if (!request)
            return;
        std::thread([request, send = sendCancel] {
            char reason[256] = {};
            if (!send(request.get(), reason, int(sizeof reason)))
                qWarning("the cancel request did not reach the template server: %s", reason);
        }).detach();
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::vector<Watch> watches;
    std::uint64_t lastTicket = 0;
    bool stopping = false;
    decltype(&::PQcancel) sendCancel = nullptr;
};

Watchdog& watchdog() {
    static Watchdog instance;
    return instance;
}

} // namespace

std::chrono::milliseconds serverStatementLimit() {
    return std::chrono::milliseconds(limitMs.load());
}

void setServerStatementLimit(std::chrono::milliseconds limit) {
    limitMs.store(limit.count() > 0 ? limit.count() : DefaultLimit.count());
}

QString serverNotRespondingText() {
    const auto seconds = (serverStatementLimit().count() + 999) / 1000;
    return QStringLiteral("模板服务器没有响应（超过 %1 秒），请检查服务器后重试。").arg(seconds);
}

ServerStatementWatch::ServerStatementWatch(const QSqlDatabase& db) {
    if (engineOf(db) != Engine::Server)
        return;
    pg_conn* connection = serverHandle(db);
    const PostgresLibrary* libpq = loadPostgresLibrary();
    if (!connection || !libpq || libpq->PQstatus(connection) == CONNECTION_BAD)
        return;
    const int socket = libpq->PQsocket(connection);
    if (socket < 0)
        return;
    // Made here, on the connection's own thread; sending it is safe from any thread.
    std::shared_ptr<PGcancel> cancel(libpq->PQgetCancel(connection), libpq->PQfreeCancel);
    ticket = watchdog().arm(socket, std::move(cancel), serverStatementLimit(), *libpq);
}

ServerStatementWatch::ServerStatementWatch(const QString& host, int port, std::chrono::milliseconds limit) {
    auto opening = std::make_shared<NewConnection>();
    if (host.startsWith(QLatin1Char('/')))
        opening->socketPath = QFile::encodeName(host) + "/.s.PGSQL." + QByteArray::number(port);
    else if (host.isEmpty())
        opening->socketName = ".s.PGSQL." + QByteArray::number(port);
    opening->port = port;
    ticket = watchdog().arm(std::move(opening), limit);
}

ServerStatementWatch::~ServerStatementWatch() {
    if (ticket != 0)
        watchdog().disarm(ticket);
}

bool ServerStatementWatch::expired() const {
    return ticket != 0 && watchdog().expired(ticket);
}
