#pragma once

#include <cstddef>

// Maps the next `bytes` of the heap (at most HeapAheadLimit) in one system call, for allocations about to
// fill it. The system otherwise maps each 4 KiB page at its first use, one page fault each, which costs
// microseconds, many more on a busy virtual machine. The memory goes back to the heap at once and is
// used by the next allocations; the program's trim threshold (main.cpp) keeps it there. A kernel older
// than 5.14 refuses the call, and the pages are mapped as they are used.
void mapHeapAhead(std::size_t bytes);

// Below the size from which glibc gives a block memory of its own instead of heap (main.cpp).
constexpr std::size_t HeapAheadLimit = 24 * 1024 * 1024;
// What the controls of one template item take of the heap, at the least: a line edit with its
// text layout, or a drop-down box.
constexpr std::size_t HeapPerItemControl = 8 * 1024;
