/*
 * Pure geometry for equal-width segments, used for hit testing, drawing, arrow-key moves and
 * divider placement.
 */
#include "kit/LXCCSegmentGeometry.h"

#include "kit/LXCCGeometry.h"

#include <cmath>

double LXCCSegmentWidth(const QRectF &bounds, int count) {
    return count < 1 ? 0 : bounds.width() / count;
}

std::optional<int> LXCCSegmentIndexAtPoint(const QRectF &bounds, int count, const QPointF &point) {
    const double width = LXCCSegmentWidth(bounds, count);
    if (!LXCCPointInBounds(bounds, point) || width <= 0)
        return std::nullopt;
    // Bounds at x 0 and 300 wide with 3 segments give width 100, so a point at x 250 is in segment
    // floor(2.5) = 2.
    return LXCCClampSegment(int(std::floor((point.x() - bounds.x()) / width)), count);
}

QRectF LXCCSegmentRect(const QRectF &bounds, int count, int index) {
    const double width = LXCCSegmentWidth(bounds, count);
    // Flooring the start and rounding the width up keeps neighbours touching: width 33.33 puts
    // segment 1 at 33, 34 wide.
    return QRectF(std::floor(width * index), bounds.y(), std::ceil(width), bounds.height());
}

int LXCCClampSegment(int value, int count) {
    return qBound(0, value, qMax(0, count - 1));
}

std::optional<int> LXCCSegmentAfterArrowKey(int selected, int count, int key) {
    if (count < 1)
        return std::nullopt;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Adding count before the modulo keeps the result positive: from 0 of 4, left gives 3.
        return (selected - 1 + count) % count;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return (selected + 1) % count;
    default:
        return std::nullopt;
    }
}

LXCCSegmentDivider LXCCSegmentDividerAt(const QRectF &bounds, int count, int index, double scale,
                                        double length) {
    scale = qMax(1.0, scale);
    const double x = bounds.x() + LXCCSegmentWidth(bounds, count) * index;
    LXCCSegmentDivider divider;
    divider.lineWidth = 1 / scale;
    // With scale 2 and x 33.33 the edge rounds to device pixel 67, which is 33.5; half of the
    // 0.5-wide line moves it to 33.75, the middle of that pixel.
    divider.x = std::round(x * scale) / scale + divider.lineWidth / 2;
    // Height 24 and length 13 give top floor(5.5) = 5 and bottom 18.
    divider.top = std::floor((bounds.height() - length) / 2);
    divider.bottom = divider.top + length;
    return divider;
}
