#pragma once

#include <QRect>
#include <QRectF>

class QPainter;
class QWidget;

// Widgets sit on whole logical pixels: a frame in points is placed with each edge rounded to
// the nearest pixel, so neighbours that touch in points still touch on screen; a frame
// thinner than a pixel (a 0.5-point hairline) keeps one pixel.
QRect LXCCPixelRect(const QRectF &frame);
void LXCCSetFrame(QWidget *view, const QRectF &frame);

// Whether a point lies in the bounds, the right and bottom edges being outside.
bool LXCCPointInBounds(const QRectF &bounds, const QPointF &point);

// Device pixels per point of what the painter draws on (a window's backing store or an
// image a widget is rendered into), never below 1.
double LXCCDeviceScale(const QPainter &painter);

// Marks a view to keep, in a larger window, its distance from its parent's right edge and its
// width: for controls that belong together at the right of a card, which must move as one
// group rather than stay behind under text that widens beside them.
void LXCCKeepRightMargin(QWidget *view);
bool LXCCKeepsRightMargin(const QWidget *view);
