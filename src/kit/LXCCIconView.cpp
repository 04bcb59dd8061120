/*
 * Draws the kit's line icons with QPainter. A helper gathers open strokes into one working path,
 * which is stroked once at the end with round caps and joins. Outlines and dots are painted at
 * once with their own pens or fills, and a few kinds draw directly with the painter. The view only
 * passes its kind, its size and a resolved colour to the drawing function.
 */
#include "kit/LXCCIconView.h"

#include "kit/LXCCPalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Holds the borrowed painter and one colour; working collects every line() call and is drawn only
// by strokeWorking.
struct IconPainter {
    QPainter &painter;
    QColor color;
    QPainterPath working;
    // Default width of the working stroke; some kinds lower it before adding their lines.
    double workingWidth = 1.7;

    // Outlines stand alone: one point wide with square ends.
    void outlineRoundedRect(const QRectF &rect, double radius) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        painter.strokePath(path, QPen(color, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    void outlineCircle(const QRectF &rect) {
        QPainterPath path;
        path.addEllipse(rect);
        painter.strokePath(path, QPen(color, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    // Dots are filled rather than stroked, so a 0.7-point ellipse stays that size instead of
    // growing by a pen width.
    void dot(const QRectF &rect) {
        QPainterPath path;
        path.addEllipse(rect);
        painter.fillPath(path, color);
    }
    // Each call starts a new subpath at its first point, so separate calls are never joined;
    // callers pass at least one point, because the first is dereferenced unconditionally.
    void line(std::initializer_list<QPointF> points) {
        auto point = points.begin();
        working.moveTo(*point);
        for (++point; point != points.end(); ++point)
            working.lineTo(*point);
    }
    void strokeWorking() {
        painter.strokePath(working, QPen(color, workingWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
};

// A heart filling a square of side `side` at the origin.
QPainterPath heartPath(double side) {
    const double s = side;
    QPainterPath path;
    path.moveTo(s * 0.5, s * 0.9);
    path.cubicTo(s * 0.12, s * 0.64, s * 0.02, s * 0.42, s * 0.08, s * 0.27);
    path.cubicTo(s * 0.16, s * 0.08, s * 0.42, s * 0.06, s * 0.5, s * 0.28);
    path.cubicTo(s * 0.58, s * 0.06, s * 0.84, s * 0.08, s * 0.92, s * 0.27);
    path.cubicTo(s * 0.98, s * 0.42, s * 0.88, s * 0.64, s * 0.5, s * 0.9);
    path.closeSubpath();
    return path;
}

} // namespace

LXCCIconView::LXCCIconView(QWidget *parent) : QWidget(parent) {
    // Mouse events pass through to whatever lies beneath, so an icon inside a button never takes
    // its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCIconView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    LXCCDrawIcon(painter, m_kind, size(),
                 (m_iconColor.isNull() ? LXCCSecondaryText() : m_iconColor).resolved());
}

void LXCCDrawIcon(QPainter &painter, int kind, const QSizeF &size, const QColor &color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    IconPainter icon{painter, color, {}};
    const double w = size.width();
    const double h = size.height();
    switch (kind) {
    case LXCCIconHouse:
        // Mixes fixed offsets with w and h: the apex sits at mid-width and the walls end 2.4
        // points above the bottom, whatever the view's size.
        icon.line({{2.2, 8.1}, {w / 2, 2.5}, {w - 2.2, 8.1}});
        icon.line({{4, 7.4}, {4, h - 2.4}, {w - 4, h - 2.4}, {w - 4, 7.4}});
        break;
    case LXCCIconChip:
        icon.outlineRoundedRect(QRectF(3, 3, 11, 11), 2);
        icon.line({{6, 6}, {11, 6}});
        icon.line({{6, 8.5}, {11, 8.5}});
        icon.line({{6, 11}, {9, 11}});
        break;
    case LXCCIconClock:
        icon.outlineCircle(QRectF(2.2, 2.2, 12.6, 12.6));
        icon.line({{8.5, 4.7}, {8.5, 8.6}, {11.4, 10.1}});
        break;
    case LXCCIconGear: {
        QPolygonF gear;
        // Sixteen vertices alternate between radius 7.2 and 5.7, giving eight teeth; starting at
        // minus 90 degrees puts the first tooth straight up.
        for (int i = 0; i < 16; ++i) {
            const double angle = i * M_PI / 8 - M_PI / 2;
            const double distance = i % 2 == 0 ? 7.2 : 5.7;
            gear << QPointF(w / 2 + distance * std::cos(angle), h / 2 + distance * std::sin(angle));
        }
        QPainterPath outline;
        outline.addPolygon(gear);
        outline.closeSubpath();
        painter.strokePath(outline, QPen(color, 1.7, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        icon.outlineCircle(QRectF(w / 2 - 2.2, h / 2 - 2.2, 4.4, 4.4));
        break;
    }
    case LXCCIconBook:
        icon.outlineRoundedRect(QRectF(3, 2.5, 11, 13), 1.5);
        icon.line({{7, 2.5}, {7, 15.5}});
        break;
    case LXCCIconKeyboard:
        icon.outlineRoundedRect(QRectF(1.8, 4.5, 13.4, 8.6), 1.7);
        for (int i = 0; i < 4; ++i)
            icon.dot(QRectF(4 + 2.7 * i, 7, 0.7, 0.7));
        icon.line({{5.4, 10.5}, {11.6, 10.5}});
        break;
    case LXCCIconAccessibility:
        icon.outlineCircle(QRectF(6.5, 2, 4, 4));
        icon.line({{2.3, 7.5}, {14.7, 7.5}});
        icon.line({{8.5, 7.5}, {8.5, 11.2}});
        icon.line({{8.5, 11.2}, {5.7, 15}});
        icon.line({{8.5, 11.2}, {11.3, 15}});
        break;
    case LXCCIconBarChart:
        icon.line({{3, 15}, {3, 8}});
        icon.line({{8.5, 15}, {8.5, 3}});
        icon.line({{14, 15}, {14, 10}});
        icon.line({{1.5, 15}, {15.5, 15}});
        break;
    case LXCCIconMagnifier:
        icon.outlineCircle(QRectF(2.5, 2.5, 9.6, 9.6));
        icon.line({{11, 11}, {15, 15}});
        break;
    case LXCCIconInfo:
        icon.outlineCircle(QRectF(2, 2, 13, 13));
        icon.line({{8.5, 7.2}, {8.5, 12.1}});
        icon.dot(QRectF(8.1, 4.7, 0.8, 0.8));
        break;
    case LXCCIconMicrophone:
        icon.outlineRoundedRect(QRectF(6, 1.8, 5, 9.6), 2.5);
        // The stand's arc goes straight into the working path, so it shares the round-capped
        // stroke with the lines that follow.
        icon.working.moveTo(3.5, 8.5);
        icon.working.cubicTo(3.5, 14, 13.5, 14, 13.5, 8.5);
        icon.line({{8.5, 14}, {8.5, 16}});
        icon.line({{5.5, 16}, {11.5, 16}});
        break;
    case LXCCIconSparkle:
        icon.workingWidth = 1.4;
        icon.line({{8.5, 1.8},
                   {9.6, 6.5},
                   {14.2, 8.2},
                   {9.6, 9.6},
                   {8.5, 15.2},
                   {7.3, 9.6},
                   {2.8, 8.2},
                   {7.3, 6.5}});
        // Closing the eight-point star joins its last point to the first with a round join, rather
        // than leaving two caps.
        icon.working.closeSubpath();
        break;
    case LXCCIconArrowOutOfBox:
        icon.workingWidth = 1.4;
        icon.line({{11.7, 6.3}, {11.7, 14}, {3, 14}, {3, 5.3}, {9.7, 5.3}});
        icon.line({{8.1, 9}, {14, 3.1}});
        icon.line({{9.7, 3.1}, {14, 3.1}, {14, 7.4}});
        break;
    case LXCCIconBell:
        // The bell body is four curves closed into one subpath; the clapper is a separate arc
        // begun with its own moveTo.
        icon.working.moveTo(4.2, 12.2);
        icon.working.cubicTo(5, 11, 4.6, 9.4, 4.7, 7.6);
        icon.working.cubicTo(4.8, 4.6, 6.4, 3, 8.5, 3);
        icon.working.cubicTo(10.6, 3, 12.2, 4.6, 12.3, 7.6);
        icon.working.cubicTo(12.4, 9.4, 12, 11, 12.8, 12.2);
        icon.working.closeSubpath();
        icon.line({{8.5, 1.6}, {8.5, 3}});
        icon.working.moveTo(7, 14.2);
        icon.working.cubicTo(7.4, 15.4, 9.6, 15.4, 10, 14.2);
        break;
    case LXCCIconHeart:
    case LXCCIconHeartFill: {
        // Centres the heart in the largest square that fits: a 24 by 18 view gives side 18,
        // shifted 3 points to the right.
        const double side = std::min(w, h);
        painter.translate((w - side) / 2, (h - side) / 2);
        const QPainterPath heart = heartPath(side);
        if (kind == LXCCIconHeartFill)
            painter.fillPath(heart, color);
        else
            painter.strokePath(
                heart, QPen(color, std::max(1.0, side / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        break;
    }
    case LXCCIconExclamationCircle: {
        const double side = std::min(w, h);
        const double pen = std::max(1.0, side / 10);
        // The circle is inset by half the pen so the stroke stays inside the square: side 20 gives
        // pen 2 and a circle 18 across.
        const QRectF circle((w - side) / 2 + pen / 2, (h - side) / 2 + pen / 2, side - pen, side - pen);
        QPainterPath ring;
        ring.addEllipse(circle);
        painter.strokePath(ring, QPen(color, pen));
        icon.workingWidth = pen * 1.1;
        // The bar runs from 24 % to 52 % of side below the circle's top and the dot starts at 66
        // %, so both scale with the view.
        icon.line({{w / 2, circle.top() + side * 0.24}, {w / 2, circle.top() + side * 0.52}});
        icon.dot(QRectF(w / 2 - pen * 0.65, circle.top() + side * 0.66, pen * 1.3, pen * 1.3));
        break;
    }
    case LXCCIconClearCircle: {
        const double side = std::min(w, h);
        const QRectF circle((w - side) / 2, (h - side) / 2, side, side);
        QPainterPath disc;
        disc.addEllipse(circle);
        const double arm = side * 0.17;
        QPainterPath cross;
        cross.moveTo(circle.center() + QPointF(-arm, -arm));
        cross.lineTo(circle.center() + QPointF(arm, arm));
        cross.moveTo(circle.center() + QPointF(arm, -arm));
        cross.lineTo(circle.center() + QPointF(-arm, arm));
        // The cross is cut out of the filled disc rather than drawn over it, so what lies behind
        // shows through; the black pen only shapes the stroke, and its colour is never painted.
        QPainterPathStroker stroker(QPen(Qt::black, std::max(1.0, side / 9), Qt::SolidLine, Qt::RoundCap));
        painter.fillPath(disc.subtracted(stroker.createStroke(cross)), color);
        break;
    }
    default:
        // Unknown kinds add nothing, so the final stroke of the empty working path draws nothing.
        break;
    }
    // Every case ends here: the lines gathered in the working path are stroked once at the current
    // working width.
    icon.strokeWorking();
    painter.restore();
}
