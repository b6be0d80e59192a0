/*
 * Drives a CUPS print queue whose jobs end up as raster files in a spool folder, and measures
 * where the ink lies in such a file. A queue object comes from environment variables and puts the
 * queue back in working order when destroyed. Its methods start command-line tools through one
 * helper and read their text output. To check a print, take the list of arrived files first,
 * submit the job, wait for the new files, then pass one to the raster reader. Printer and job
 * states go through the same tools, with polling where a change takes time.
 */
#include "CupsTestQueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int ArrivalTimeoutMs = 60000;
constexpr int PollMs = 100;

// Gives the program's standard output only if it exits normally with code 0. An empty string
// therefore means success without output, and nullopt means failure, a difference waitForNew
// relies on.
std::optional<QString> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        // Reaps the killed process, so that QProcess is not destroyed while it is still running.
        process.waitForFinished(1000);
        qWarning("%s %s did not finish: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                 qPrintable(process.errorString()));
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

quint32 bigEndian32(const QByteArray& data, qsizetype at) {
    // The cast to quint8 comes first because char may be signed: 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the upper bytes. The bytes 00 00 09 B0 give 2480. The caller ensures
    // that four bytes exist.
    const auto byte = [&](qsizetype i) { return quint32(quint8(data.at(at + i))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

} // namespace

std::optional<CupsTestQueue> CupsTestQueue::fromVariables(const char* queueVariable,
                                                          const char* spoolVariable) {
    const QString queue = qEnvironmentVariable(queueVariable);
    const QString spool = qEnvironmentVariable(spoolVariable);
    if (queue.isEmpty() || spool.isEmpty() || !QDir(spool).exists())
        return std::nullopt;
    return CupsTestQueue(queue, spool);
}

std::optional<CupsTestQueue> CupsTestQueue::fromEnvironment() {
    return fromVariables("QJ_CUPS_QUEUE", "QJ_CUPS_SPOOL");
}

std::optional<CupsTestQueue> CupsTestQueue::withDefaultsFromEnvironment() {
    // Shares its spool folder with fromEnvironment, so files from both queues appear in the same
    // listing.
    return fromVariables("QJ_CUPS_QUEUE_DEFAULTS", "QJ_CUPS_SPOOL");
}

std::optional<CupsTestQueue> CupsTestQueue::a4OnlyFromEnvironment() {
    return fromVariables("QJ_CUPS_QUEUE_A4ONLY", "QJ_CUPS_SPOOL_A4ONLY");
}

CupsTestQueue::CupsTestQueue(const QString& queueName, const QString& spoolFolder)
    : queue(queueName), spool(spoolFolder) {}

// Hands the cleanup duty over: the source becomes inactive and its destructor does nothing, so the
// queue is restored once, by the last owner.
CupsTestQueue::CupsTestQueue(CupsTestQueue&& other) noexcept
    : queue(other.queue), spool(other.spool), active(std::exchange(other.active, false)),
      paused(std::exchange(other.paused, false)) {}

CupsTestQueue::~CupsTestQueue() {
    if (!active)
        return;
    if (paused)
        pausePrinter(false);
    admin(QStringLiteral("cupsenable"));
    admin(QStringLiteral("cupsaccept"));
    // Drops the media option saved for this queue, so that it does not carry over to later jobs.
    run(QStringLiteral("lpoptions"), {"-p", queue, "-r", "media"});
}

bool CupsTestQueue::admin(const QString& command) const {
    return run(command, {queue}).has_value();
}

QStringList CupsTestQueue::arrived() const {
    QStringList files = QDir(spool).entryList({"*.urf"}, QDir::Files);
    // "N-name.urf", N counting up from 1 as the jobs arrive.
    const auto number = [](const QString& file) { return file.section(QLatin1Char('-'), 0, 0).toLongLong(); };
    // Sorts by number because text order would put "10-a.urf" before "9-b.urf".
    std::sort(files.begin(), files.end(),
              [&number](const QString& a, const QString& b) { return number(a) < number(b); });
    for (QString& file : files)
        file = QDir(spool).filePath(file);
    return files;
}

// Expects in before the full paths that arrived() gave ahead of printing. On timeout it returns
// what has come so far, possibly fewer than count, so callers must check the size.
QStringList CupsTestQueue::waitForNew(const QStringList& before, int count) const {
    QStringList fresh;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ArrivalTimeoutMs) {
        fresh.clear();
        for (const QString& file : arrived())
            if (!before.contains(file))
                fresh << file;
        const std::optional<QString> unfinished = run(QStringLiteral("lpstat"), {"-o", queue});
        // Enough files alone do not end the wait: the queue must also list no unfinished job. A
        // failed lpstat counts as not knowing, and polling goes on.
        if (fresh.size() >= count && unfinished && unfinished->trimmed().isEmpty())
            break;
        QTest::qWait(PollMs);
    }
    return fresh;
}

std::optional<RasterPage> readRasterFile(const QString& path, const QRect& within) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // A file header, a page header, then for each run of equal lines a repeat count
    // and the line packed in runs of equal pixels or literal pixels.
    constexpr qsizetype FileHeader = 12;
    constexpr qsizetype PageHeader = 32;
    // The length 8 includes the terminating zero of the literal in the comparison. The size check
    // keeps the fixed header reads below within the data.
    if (!data.startsWith(QByteArray("UNIRAST", 8)) || data.size() < FileHeader + PageHeader)
        return std::nullopt;
    const qsizetype page = FileHeader;
    // The byte holds bits per pixel: 24 gives 3 bytes, while anything below 8 gives 0 and is
    // rejected below.
    const int bytesPerPixel = quint8(data.at(page)) / 8;
    RasterPage result;
    result.width = int(bigEndian32(data, page + 12));
    result.height = int(bigEndian32(data, page + 16));
    result.dpi = int(bigEndian32(data, page + 20));
    if (bytesPerPixel < 1 || result.width <= 0 || result.height <= 0 || result.dpi <= 0)
        return std::nullopt;

    // One byte below 128 is enough, so a pixel of 255, 255, 0 counts as ink. Callers check
    // beforehand that the whole pixel is within the data.
    const auto dark = [&](qsizetype at) {
        for (int i = 0; i < bytesPerPixel; ++i)
            if (quint8(data.at(at + i)) < 128)
                return true;
        return false;
    };
    const QRect area = within.isValid() ? within.intersected(QRect(0, 0, result.width, result.height))
                                        : QRect(0, 0, result.width, result.height);
    // Marks pixels first to last of a line as ink, as far as they are within the area.
    const auto mark = [&area](int& lineLeft, int& lineRight, int first, int last) {
        first = qMax(first, area.left());
        last = qMin(last, area.right());
        if (first <= last) {
            lineLeft = qMin(lineLeft, first);
            lineRight = qMax(lineRight, last);
        }
    };
    // Starts with the edges crossed over, so the first mark replaces them all; right stays -1 as
    // long as no ink is found.
    int left = result.width, top = result.height, right = -1, bottom = -1;
    qsizetype pos = FileHeader + PageHeader;
    for (int y = 0; y < result.height;) {
        if (pos >= data.size())
            return std::nullopt;
        // Stored as the count less one: 0 stands for a single line, 255 for 256 equal lines.
        const int lines = quint8(data.at(pos++)) + 1;
        int lineLeft = result.width, lineRight = -1;
        for (int x = 0; x < result.width;) {
            if (pos >= data.size())
                return std::nullopt;
            const int code = quint8(data.at(pos++));
            if (code == 0x80) { // the rest of the line is white
                x = result.width;
            } else if (code < 0x80) { // one pixel, repeated
                // Codes 0 to 127 mean 1 to 128 pixels. Code 4 at x = 10 covers pixels 10 to 14
                // with one stored pixel.
                const int count = code + 1;
                if (pos + bytesPerPixel > data.size() || x + count > result.width)
                    return std::nullopt;
                if (dark(pos))
                    mark(lineLeft, lineRight, x, x + count - 1);
                pos += bytesPerPixel;
                x += count;
            } else { // literal pixels
                // Codes 129 to 255 mean 128 down to 2 pixels, each stored in full: code 254 is
                // followed by 3.
                const int count = 257 - code;
                if (pos + qsizetype(count) * bytesPerPixel > data.size() || x + count > result.width)
                    return std::nullopt;
                for (int i = 0; i < count; ++i, pos += bytesPerPixel)
                    if (dark(pos))
                        mark(lineLeft, lineRight, x + i, x + i);
                x += count;
            }
        }
        // Clips the repeated lines to the area: 20 lines from y = 100 in an area of rows 110 to
        // 115 count as 110 to 115.
        const int firstLine = qMax(y, area.top());
        const int lastLine = qMin(y + lines - 1, area.bottom());
        if (lineRight >= 0 && firstLine <= lastLine) {
            left = qMin(left, lineLeft);
            right = qMax(right, lineRight);
            top = qMin(top, firstLine);
            // Needs no qMax, since y only grows and later runs lie further down.
            bottom = lastLine;
        }
        y += lines;
    }
    if (right >= 0)
        result.ink = QRect(QPoint(left, top), QPoint(right, bottom));
    return result;
}

bool CupsTestQueue::pausePrinter(bool pause) {
    // The virtual printer is the ippeveprinter listening on the port of the queue's device URI.
    const int port = QUrl(deviceUri()).port();
    // The space after the port keeps 800 from matching 8001. It also means that another argument
    // must follow the port on the command line.
    const std::optional<QString> found =
        run(QStringLiteral("pgrep"), {"-f", QStringLiteral("^ippeveprinter .* -p %1 ").arg(port)});
    const QStringList pids = found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    // Signals only an unambiguous match; port() is -1 if the URI names none.
    if (port <= 0 || pids.size() != 1) {
        qWarning("no single printer on port %d", port);
        return false;
    }
    if (::kill(pid_t(pids.first().toLongLong()), pause ? SIGSTOP : SIGCONT) != 0) {
        qWarning("cannot signal the printer %s: %s", qPrintable(pids.first()), strerror(errno));
        return false;
    }
    // Set only once the signal was delivered, since the destructor uses it to decide whether to
    // resume the printer.
    paused = pause;
    return true;
}

QString CupsTestQueue::jobState(int job) const {
    QTemporaryFile test;
    if (!test.open())
        return {};
    test.write(
        "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
        " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
        " ATTR uri printer-uri $uri\n ATTR integer job-id $job\n"
        " ATTR keyword requested-attributes job-state\n DISPLAY job-state\n}\n");
    // Closing flushes the test to disk for ipptool; the file itself stays until the object goes
    // out of scope. ipptool fills in $uri from its command line and $job from the -d option.
    test.close();
    const std::optional<QString> out = run(
        QStringLiteral("ipptool"), {"-d", QStringLiteral("job=%1").arg(job),
                                    QStringLiteral("ipp://localhost/printers/") + queue, test.fileName()});
    if (!out)
        return {};
    // A heading, a rule, then the value.
    const QStringList lines = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.size() >= 3 ? lines.at(2).trimmed() : QString();
}

// A failed query gives an empty state, which simply counts as no match yet, so brief failures are
// retried until the timeout.
bool CupsTestQueue::waitForJobState(int job, const QString& state) const {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ArrivalTimeoutMs) {
        if (jobState(job) == state)
            return true;
        QTest::qWait(PollMs);
    }
    qWarning("job %d is %s, not %s", job, qPrintable(jobState(job)), qPrintable(state));
    return false;
}

QString CupsTestQueue::deviceUri() const {
    // "device for QUEUE: URI"
    const std::optional<QString> out = run(QStringLiteral("lpstat"), {"-v", queue});
    // Splits at colon plus space and keeps everything after the first one, so the colons within
    // the URI survive.
    return out ? out->section(QStringLiteral(": "), 1).trimmed() : QString();
}
