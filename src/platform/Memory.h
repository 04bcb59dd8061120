#pragma once

namespace platform {

// Buffers of 128 kB and more (a recording, an upload, the history file being written, an
// audio output's ring) are mapped on their own and given back to the system when freed.
// Left to itself the C library raises that limit to the largest buffer freed so far: after
// the first cue sound, whose PulseAudio output ring is 4 MB, every recording and upload
// would come from the heap and leave its pages resident for good. The free top of a heap is
// given back only beyond 64 MB, or by releaseFreeMemory.
void keepLargeBuffersOutOfTheHeap();

// Hands the pages of freed heap blocks back to the system, so a burst of short-lived
// allocations (a large file parsed once, a dictation) does not stay in the resident size.
void releaseFreeMemory();

} // namespace platform
