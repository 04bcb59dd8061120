#pragma once

class QWindow;

namespace platform {

// Asks the window manager to leave the window out of taskbars and pagers. Call it before
// the window is first shown: managers read these states when they take a window on. Does
// nothing where there is no X11 display (the offscreen platform in tests).
void setWindowSkipsTaskbarAndPager(QWindow &window);

} // namespace platform
