/*
 * Paints a pill-shaped segmented control in one pass and works out where each segment's label
 * goes. LXCCDrawPill paints in this order: the rounded track, the selected segment's fill clipped
 * to the track, the dividers between segments, the border, then the labels. Later layers cover
 * earlier ones. Each label is drawn inside the rectangle from LXCCPillLabelRect, which uses the
 * same segment width as the selection fill.
 */
#include "kit/LXCCPillDrawing.h"

#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCSegmentGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QRectF LXCCPillLabelRect(const QRectF &bounds, int count, int index, const QFont &font) {
    const QFontMetricsF metrics(font);
    // The line height is rounded up and the top offset rounded down, so the label box sits on
    // whole points. For example, ascent 12.3 + descent 3.1 + leading 0 gives 16, and in a 24-high
    // pill y = floor(8 / 2) = 4.
    const double lineHeight = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    const double y = std::floor((bounds.height() - lineHeight) / 2);
    const double width = LXCCSegmentWidth(bounds, count);
    // Each label starts 4 in from its segment's left edge and is 8 narrower than the segment. The
    // width is held at 0 for segments narrower than 8.
    return QRectF(std::floor(width * index) + 4, y, qMax(std::ceil(width) - 8, 0.0), lineHeight);
}

void LXCCDrawPill(QPainter &painter, const QRectF &bounds, const QStringList &labels, int selected,
                  const LXCCPillStyle &style, const QFont &font) {
    const int count = int(labels.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    // Insetting by half a point keeps the 0.5-wide border stroke, which is centred on this path,
    // inside the bounds.
    track.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(track, style.track.resolved());

    // A selected index of -1 or past the end draws no selection fill, and every label then uses
    // primary text.
    if (count > 0 && selected >= 0 && selected < count) {
        painter.save();
        painter.setClipPath(track);
        painter.fillRect(LXCCSegmentRect(bounds, count, selected), style.selection.resolved());
        painter.restore();
    }

    const double scale = LXCCDeviceScale(painter);
    for (int i = 1; i < count; ++i) {
        const LXCCSegmentDivider divider = LXCCSegmentDividerAt(bounds, count, i, scale, style.dividerLength);
        painter.setPen(QPen(style.divider.resolved(), divider.lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(divider.x, divider.top), QPointF(divider.x, divider.bottom));
    }

    painter.strokePath(track, QPen(LXCCBorderStrong().resolved(), 0.5));

    painter.setFont(font);
    for (int k = 0; k < count; ++k) {
        const QRectF labelRect = LXCCPillLabelRect(bounds, count, k, font);
        painter.save();
        // Clipping keeps a long label inside its own segment instead of letting it run into the
        // next one.
        painter.setClipRect(labelRect, Qt::IntersectClip);
        painter.setPen((k == selected ? style.selectionText : LXCCPrimaryText()).resolved());
        painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, labels.at(k));
        painter.restore();
    }
    painter.restore();
}
