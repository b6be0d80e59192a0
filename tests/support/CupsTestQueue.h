#pragma once

// The real print queues of scripts/cups-test-queue, for the tests that print through
// CUPS: a queue's name (QJ_CUPS_QUEUE) and the folder where the virtual printer
// behind it keeps every job it receives as an Apple raster file (QJ_CUPS_SPOOL).

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

class CupsTestQueue {
public:
    // The queue of the environment; nullopt when there is none (the caller skips).
    static std::optional<CupsTestQueue> fromEnvironment();
    static inline const char* const SkipReason =
        "no test print queue: run scripts/cups-test-queue start and export what it prints";
    // The queues of the paper tests: the card printer through a queue whose own defaults turn and fit
    // every page (QJ_CUPS_QUEUE_DEFAULTS; its jobs arrive where the card queue's do), and a printer of
    // A4 and Letter only, without custom sizes (QJ_CUPS_QUEUE_A4ONLY, QJ_CUPS_SPOOL_A4ONLY).
    static std::optional<CupsTestQueue> withDefaultsFromEnvironment();
    static std::optional<CupsTestQueue> a4OnlyFromEnvironment();
    static inline const char* const PaperSkipReason =
        "no test print queues for paper: run scripts/cups-test-queue start and export what it prints "
        "(QJ_CUPS_QUEUE_DEFAULTS, QJ_CUPS_QUEUE_A4ONLY, QJ_CUPS_SPOOL_A4ONLY)";

    // Puts the queue back to enabled and accepting, and its user default paper
    // away, when it goes: a test that stops or rejects it never leaves it so.
    ~CupsTestQueue();
    CupsTestQueue(CupsTestQueue&&) noexcept;
    CupsTestQueue(const CupsTestQueue&) = delete;
    CupsTestQueue& operator=(const CupsTestQueue&) = delete;

    QString name() const { return queue; }

    // Runs an administration command on the queue (cupsreject, cupsdisable, ...);
    // false with a warning when it fails.
    bool admin(const QString& command) const;
    // The raster files that have arrived so far, oldest first.
    QStringList arrived() const;
    // Waits until `count` more files than `before` have arrived, and the queue lists
    // nothing as unfinished; the new files, oldest first (fewer on a timeout).
    QStringList waitForNew(const QStringList& before, int count) const;

    // Stops or resumes the virtual printer behind the queue (SIGSTOP, SIGCONT): a stopped printer takes
    // no job, so the job CUPS is sending stays "processing" and the later ones "pending". The printer
    // is resumed when this object goes.
    bool pausePrinter(bool paused);
    // The state of a job as CUPS names it ("pending", "processing", "canceled", ...); empty when CUPS
    // cannot say.
    QString jobState(int job) const;
    // Waits until a job is in that state; false on a timeout.
    bool waitForJobState(int job, const QString& state) const;
    // The device URI of the queue, for a second queue to the same printer.
    QString deviceUri() const;

private:
    CupsTestQueue(const QString& queue, const QString& spool);
    static std::optional<CupsTestQueue> fromVariables(const char* queueVariable, const char* spoolVariable);
    QString queue;
    QString spool;
    bool active = true;
    bool paused = false;
};

struct RasterPage {
    int width = 0; // pixels
    int height = 0;
    int dpi = 0;
    QRect ink; // bounding box of the dark pixels; null on a blank page

    double mm(int pixels) const { return pixels * 25.4 / dpi; }
};

// The first page of an Apple raster (URF) file; nullopt when it is not one. Given `within` (pixels),
// only the dark pixels inside it are ink.
std::optional<RasterPage> readRasterFile(const QString& path, const QRect& within = QRect());
