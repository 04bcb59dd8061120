#pragma once

class QWindow;

namespace platform {

// Asks the window manager to leave the window out of taskbars and pagers. Call it before
// the window is first shown: managers read these states when they take a window on. Does
// nothing where there is no X11 display (the offscreen platform in tests).
void setWindowSkipsTaskbarAndPager(QWindow &window);

// Puts the window in the taskbar or leaves it out (the skip-taskbar state). Before the
// window is shown the state is written for the manager to read when it takes the window
// on; on a shown window the manager is asked to change it. Does nothing without an X11
// display.
void setWindowShownInTaskbar(QWindow &window, bool shown);

} // namespace platform
