#pragma once

#include "platform/Queues.h"

namespace platform {

// One-shot delayed work on the main loop and the clock it is timed by. Code whose delays
// decide what a user sees takes one of these, so tests can drive the time themselves.
class MainLoopScheduler {
public:
    virtual ~MainLoopScheduler() = default;

    // Seconds on a clock that never goes backwards.
    virtual double now() const = 0;
    // Runs the task on the main thread once the given seconds have passed (negative counts as 0).
    virtual void after(double seconds, Task task) = 0;

    // The real main loop and the monotonic clock.
    static MainLoopScheduler &system();
};

} // namespace platform
