#pragma once

#include <QRectF>
#include <QStringList>

#include <optional>

// The arithmetic of equal-width segments in a control's bounds.

// Each segment's width: the bounds' width shared by `count`, 0 when there are none.
double LXCCSegmentWidth(const QRectF &bounds, int count);

// The segment under a point: none when the point lies outside the bounds (the right and
// bottom edges are outside) or there is no width; else floor(x / width), kept in range.
std::optional<int> LXCCSegmentIndexAtPoint(const QRectF &bounds, int count, const QPointF &point);

// Segment `index` as drawn and as announced: from floor(w * index), ceil(w) wide, full height.
QRectF LXCCSegmentRect(const QRectF &bounds, int count, int index);

// A selection kept within [0, max(0, count - 1)].
int LXCCClampSegment(int value, int count);

// The selection after an arrow key: left and up go to the previous segment, right and down
// to the next, wrapping at either end. Other keys, or no segments, give nothing.
std::optional<int> LXCCSegmentAfterArrowKey(int selected, int count, int key);

// A divider between segments `index - 1` and `index`: its x snapped to the middle of a device
// pixel, one device pixel wide, `length` long and centred vertically.
struct LXCCSegmentDivider {
    double x = 0;
    double lineWidth = 0;
    double top = 0;
    double bottom = 0;
};
LXCCSegmentDivider LXCCSegmentDividerAt(const QRectF &bounds, int count, int index, double scale,
                                        double length);
