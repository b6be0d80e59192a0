// Benchmark probe: imports a guest table as the import of the guest list does, and tells on standard
// output the rows and names read, and the wall and processor time of the import and the peak memory of
// the process. The heap is set up as qingjian's main() sets it (src/app/main.cpp).
#include "GuestTableFile.h"
#include "HeapPages.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <sys/resource.h>

namespace {

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mapHeapAhead(2 * 1024 * 1024);
    const QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlsx_import FILE\n");
        return 2;
    }
    try {
        QElapsedTimer wall;
        wall.start();
        const double processor = processorSeconds();
        SkippedCells skipped;
        const GuestRows rows = GuestTableFile(QString::fromLocal8Bit(argv[1])).rows(0, &skipped);
        const std::optional<NameHeader> header = findNameHeader(rows);
        const QStringList names = namesInColumn(rows, header ? header->column : 0, header ? header->row : -1);
        const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
        const double processorUsed = processorSeconds() - processor;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%lld rows %lld names %.3f s wall %.3f s cpu %ld KiB max RSS\n", qlonglong(rows.size()),
                    qlonglong(names.size()), wallSeconds, processorUsed, usage.ru_maxrss);
    } catch (const GuestTableError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
