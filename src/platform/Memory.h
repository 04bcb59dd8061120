#pragma once

namespace platform {

// Hands the pages of freed heap blocks back to the system, so a burst of short-lived
// allocations (a large file parsed once) does not stay in the resident size.
void releaseFreeMemory();

} // namespace platform
