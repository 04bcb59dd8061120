/*
 * Clamps the window to its minimum size, then takes the content pane beside the sidebar, caps the
 * page at the maximum width and centres it.
 */
#include "controlcenter/layout/LXCCLayoutMetrics.h"

#include <algorithm>
#include <cmath>

LXCCLayoutMetrics LXCCLayoutMetricsForBounds(const QRectF &bounds) {
    LXCCLayoutMetrics m;
    m.windowWidth = std::max(LXCCMinimumWindowWidth, bounds.width());
    m.windowHeight = std::max(LXCCMinimumWindowHeight, bounds.height());
    m.contentWidth = std::max(LXCCBasePageWidth, m.windowWidth - LXCCSidebarWidth);
    m.contentHeight = std::max(LXCCBasePageHeight, m.windowHeight);
    m.pageWidth = std::min(m.contentWidth, LXCCMaximumPageWidth);
    // A 1600-wide window gives content 1376, a page of 1180 at x 98 and an inner width of 1120.
    m.pageOriginX = std::floor((m.contentWidth - m.pageWidth) / 2);
    m.innerWidth = std::max(0.0, m.pageWidth - 60);
    return m;
}
