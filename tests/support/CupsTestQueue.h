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

private:
    CupsTestQueue(const QString& queue, const QString& spool);
    QString queue;
    QString spool;
    bool active = true;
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
