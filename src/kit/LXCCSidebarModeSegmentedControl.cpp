/*
 * Paints the sidebar's two-segment switch by hand: a rounded bezel, a raised knob behind the
 * selected segment, and in each segment a main word followed by a smaller qualifier on one
 * baseline. mainWord and qualifier pick the text by segment index, so a segment's own label only
 * shows beyond segment 1.
 */
#include "kit/LXCCSidebarModeSegmentedControl.h"

#include "kit/LXCCPalette.h"
#include "kit/LXCCSegmentGeometry.h"
#include "platform/UiFont.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

LXCCSidebarModeSegmentedControl::LXCCSidebarModeSegmentedControl(QWidget *parent)
    : LXCCSegmentedControl(parent) {}

QString LXCCSidebarModeSegmentedControl::mainWord(int segment, const QString &label) {
    if (segment == 0)
        return QStringLiteral("Free");
    if (segment == 1)
        return QStringLiteral("会员");
    return label;
}

QString LXCCSidebarModeSegmentedControl::qualifier(int segment) {
    if (segment == 0)
        return QStringLiteral("（极客）");
    if (segment == 1)
        return QStringLiteral("（省心）");
    // Segments past 1 get no qualifier, so their text is the label alone.
    return QString();
}

void LXCCSidebarModeSegmentedControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const int count = segmentCount();

    // The rounded bezel with the selected segment raised in it.
    QPainterPath bezel;
    // Inset by half a point so the 0.5-point stroke lies inside the widget.
    bezel.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(bezel, LXCCSegmentBezelColor().resolved());
    painter.strokePath(bezel, QPen(LXCCBorderStrong().resolved(), 0.5));
    // With no selection (a negative index) only the bezel is drawn. The knob sits 2 points inside
    // its segment.
    if (count > 0 && selectedSegment() >= 0) {
        const QRectF segment = LXCCSegmentRect(bounds, count, selectedSegment()).adjusted(2, 2, -2, -2);
        QPainterPath knob;
        knob.addRoundedRect(segment, 5, 5);
        painter.fillPath(knob, LXCCSegmentSelectionColor().resolved());
        painter.strokePath(knob, QPen(LXCCBorder().resolved(), 0.5));
    }
    if (count <= 0)
        return;

    const QFont mainFont = platform::uiFont(11.5, QFont::Medium);
    const QFont qualifierFont = platform::uiFont(9.5);
    const QFontMetricsF mainMetrics(mainFont);
    const QFontMetricsF qualifierMetrics(qualifierFont);
    const double width = LXCCSegmentWidth(bounds, count);
    const double textHeight = qMax(mainMetrics.height(), qualifierMetrics.height());
    const double ascent = qMax(mainMetrics.ascent(), qualifierMetrics.ascent());
    for (int k = 0; k < count; ++k) {
        const QString word = mainWord(k, labelForSegment(k));
        const QString small = qualifier(k);
        const double wordWidth = mainMetrics.horizontalAdvance(word);
        // The word and qualifier are centred together as one run in the segment, which this code
        // places at width × k.
        const double textWidth = wordWidth + qualifierMetrics.horizontalAdvance(small);
        const double x = std::floor(width * k + (width - textWidth) / 2);
        // Both fonts share the larger height and ascent so their baselines meet. A 24-point-high
        // control with a 15-point line puts the line's top at floor(4.5) = 4.
        const double baseline = std::floor((bounds.height() - textHeight) / 2) + ascent;
        painter.setFont(mainFont);
        painter.setPen(LXCCPrimaryText().resolved());
        painter.drawText(QPointF(x, baseline), word);
        // The qualifier sits a quarter point above the shared baseline.
        painter.setFont(qualifierFont);
        painter.setPen(LXCCSidebarModeQualifierColor().resolved());
        painter.drawText(QPointF(x + wordWidth, baseline - 0.25), small);
    }
    // The focus ring is drawn last, with the bezel's corner radius of 7.
    drawKeyboardFocus(painter, bounds, 7);
}
