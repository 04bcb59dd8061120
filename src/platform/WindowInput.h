#pragma once

#include <QRegion>

class QWindow;

namespace platform {

// Limits where the window receives pointer input to the region (window coordinates); clicks
// elsewhere go to whatever lies below. Its drawing is not clipped. Does nothing where the
// window system has no input shapes (the offscreen platform in tests).
void setWindowInputRegion(QWindow &window, const QRegion &region);

} // namespace platform
