#include "platform/Memory.h"

#include <malloc.h>

namespace platform {

void keepLargeBuffersOutOfTheHeap() {
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Fixing that limit also fixes the trim of a heap's free top at its default of 128 kB,
    // where a thread that makes and frees many small blocks in turn (the history's load, a
    // record at a time) hands its pages back and faults them in again nearly every time.
    // The program trims where it knows a burst has ended (releaseFreeMemory).
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

void releaseFreeMemory() {
    ::malloc_trim(0);
}

} // namespace platform
