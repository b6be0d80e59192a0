#pragma once

// The real print queue of scripts/cups-test-queue, for the tests that print through
// CUPS: the queue's name (QJ_CUPS_QUEUE) and the folder where the virtual printer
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

// The first page of an Apple raster (URF) file; nullopt when it is not one.
std::optional<RasterPage> readRasterFile(const QString& path);
