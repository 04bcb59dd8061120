/*
 * Point-to-pixel helpers for placing widgets, hit-testing half-open bounds and finding a painter's
 * device pixel ratio. It also tags views with a dynamic property, which LXCCKeepsRightMargin reads
 * back.
 */
#include "kit/LXCCGeometry.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <cmath>

QRect LXCCPixelRect(const QRectF &frame) {
    // Each edge is rounded on its own rather than origin and size: x 10.4, width 10.4 gives left
    // 10 and right lround(20.8) = 21, so the width is 11.
    const int left = int(std::lround(frame.left()));
    const int top = int(std::lround(frame.top()));
    // A hairline thinner than a pixel keeps one pixel instead of vanishing.
    const int right = qMax(int(std::lround(frame.right())), left + (frame.width() > 0 ? 1 : 0));
    // For a 0.4-point line at y 3, the bottom rounds to 3 and is raised to 4; a zero height stays
    // empty.
    const int bottom = qMax(int(std::lround(frame.bottom())), top + (frame.height() > 0 ? 1 : 0));
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

void LXCCSetFrame(QWidget *view, const QRectF &frame) {
    view->setGeometry(LXCCPixelRect(frame));
}

bool LXCCPointInBounds(const QRectF &bounds, const QPointF &point) {
    return point.x() >= bounds.left() && point.x() < bounds.right() && point.y() >= bounds.top() &&
           point.y() < bounds.bottom();
}

double LXCCDeviceScale(const QPainter &painter) {
    // A widget rendered into an image reports its own device; the engine knows the image.
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return qMax(1.0, device ? device->devicePixelRatioF() : 1.0);
}

namespace {
// Dynamic property name; it is only ever set to true, so a view never marked reads as false.
constexpr char keepsRightMarginProperty[] = "LXCCKeepsRightMargin";
} // namespace

void LXCCKeepRightMargin(QWidget *view) {
    view->setProperty(keepsRightMarginProperty, true);
}

bool LXCCKeepsRightMargin(const QWidget *view) {
    return view->property(keepsRightMarginProperty).toBool();
}
