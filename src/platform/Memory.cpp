#include "platform/Memory.h"

#include <malloc.h>

namespace platform {

void keepLargeBuffersOutOfTheHeap() {
    // Setting the limit also fixes the heap's top trim at its default (128 kB), instead of
    // twice the largest buffer freed.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void releaseFreeMemory() {
    ::malloc_trim(0);
}

} // namespace platform
