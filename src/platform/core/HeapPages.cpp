/*
 * Has the kernel back a temporary heap block with writable pages in one call, then frees the
 * block.
 */
#include "HeapPages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

void mapHeapAhead(std::size_t bytes) {
    const std::size_t size = std::min(bytes, HeapAheadLimit);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // With two pages or more, rounding inward below still leaves at least one whole page.
    if (size < 2 * page)
        return;
    void* block = std::malloc(size);
    if (!block)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    // madvise needs a page-aligned start: with 4096-byte pages, 0x1010 rounds up to 0x2000.
    const std::uintptr_t first = (address + page - 1) & ~(page - 1);
    const std::uintptr_t end = (address + size) & ~(page - 1);
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    std::free(block);
}
