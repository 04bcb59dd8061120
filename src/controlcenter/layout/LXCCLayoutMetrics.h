#pragma once

#include <QRectF>

// The sizes every Control Center layout pass derives from the window's content size, in
// points. Pages are built for the smallest window and stop growing at 1180 points, centred in
// a wider content pane.
struct LXCCLayoutMetrics {
    double windowWidth = 0;
    double windowHeight = 0;
    double contentWidth = 0;
    double contentHeight = 0;
    double pageWidth = 0;
    double pageOriginX = 0;
    double innerWidth = 0;
};

inline constexpr double LXCCMinimumWindowWidth = 980;
inline constexpr double LXCCMinimumWindowHeight = 620;
inline constexpr double LXCCSidebarWidth = 224;
inline constexpr double LXCCMaximumPageWidth = 1180;
inline constexpr double LXCCBasePageWidth = 756;
inline constexpr double LXCCBasePageHeight = 614;

// Only the rectangle's size counts.
LXCCLayoutMetrics LXCCLayoutMetricsForBounds(const QRectF &bounds);
