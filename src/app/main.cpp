#include "Program.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A start fills 1.5 MiB of heap or more, and the system maps each of its 4 KiB pages
// at its first use: some 350 page faults, each costing microseconds, many more on a
// busy virtual machine. The heap's first 2 MiB are mapped in one call instead, and
// stay in the heap (below the trim threshold) for the allocations to come. A kernel
// older than 5.14 refuses the call; the pages are then mapped as they are used.
void mapFirstHeapPages() {
    constexpr std::size_t size = 2 * 1024 * 1024;
    void* block = std::malloc(size);
    if (!block)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (address + page - 1) & ~(page - 1);
    const std::uintptr_t end = (address + size) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    std::free(block);
}

} // namespace

int main(int argc, char** argv) {
    // Qt's PDF writer takes two 16 MiB buffers for every page it compresses. By
    // default glibc hands such blocks back to the system as soon as they are freed,
    // so every card paid for fresh memory and its page faults; with these limits
    // the blocks stay in the heap for the next page.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mapFirstHeapPages();
    return qingjianMain(argc, argv);
}
