#pragma once

#include <functional>

namespace platform {

// Ends the program in order when its X display goes away (the server died or the session
// ended). Left alone, Qt's X11 platform calls exit() from inside its event processing, and
// Xlib does the same from whatever call noticed it, so none of the program's termination
// would run. Both announce the loss first (Qt with the warning "The X11 connection broke…",
// Xlib through its I/O error handler); this object listens to both, runs `terminate` on the
// main thread and ends the process with status 1 without returning into the code that
// noticed the loss. Make one on the main thread after the application object, which has
// installed Qt's own handlers by then; the previous handlers come back when it is destroyed.
class DisplayLoss {
public:
    explicit DisplayLoss(std::function<void()> terminate);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss &) = delete;
    DisplayLoss &operator=(const DisplayLoss &) = delete;
};

} // namespace platform
