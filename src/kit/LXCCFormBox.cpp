/*
 * Paints the shared rounded field background and border. The painter is saved and restored, so
 * callers keep their own pen, brush and render hints.
 */
#include "kit/LXCCFormBox.h"

#include "kit/LXCCPalette.h"

#include <QPainter>
#include <QPainterPath>

void LXCCDrawFormBox(QPainter &painter, const QRectF &bounds, bool focused) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The stroke straddles the path, and the half-point inset keeps it from being cut off at the
    // widget's edge.
    box.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(box, LXCCInsetColor().resolved());
    const QPen border =
        focused ? QPen(LXCCAccent().resolved(), 1.2) : QPen(LXCCBorderStrong().resolved(), 0.5);
    painter.strokePath(box, border);
    painter.restore();
}
