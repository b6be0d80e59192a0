#include "HeapPages.h"
#include "Program.h"

#include <malloc.h>

int main(int argc, char** argv) {
    // Qt's PDF writer takes two 16 MiB buffers for every page it compresses. By
    // default glibc hands such blocks back to the system as soon as they are freed,
    // so every card paid for fresh memory and its page faults; with these limits
    // the blocks stay in the heap for the next page.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // A start fills 1.5 MiB of heap or more (some 350 pages).
    mapHeapAhead(2 * 1024 * 1024);
    return qingjianMain(argc, argv);
}
