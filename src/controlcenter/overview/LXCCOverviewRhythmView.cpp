/*
 * Draws a history trend as a smoothed, gradient-filled area with nodes, sparse axis texts, and a
 * hover line with a value bubble. plotPoints turns the values and labels into view coordinates for
 * the current size, and every other part builds on it: painting, finding the hovered point,
 * placing axis texts and the tooltip. The only state besides the data is the hovered index. New
 * values or labels clear it and, while accessibility is active, announce the new spoken value.
 * Pointer enter, move and leave events keep it current.
 */
#include "controlcenter/overview/LXCCOverviewRhythmView.h"

#include "controlcenter/overview/LXCCOverviewAccessible.h"
#include "controlcenter/overview/LXCCOverviewFormat.h"
#include "kit/LXCCPalette.h"
#include "platform/UiFont.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kSideInset = 8;
constexpr double kTopInset = 8;
constexpr double kBaselineFromBottom = 26; // the axis band of 20 and a gap of 6
constexpr double kAxisTextGap = 16;
constexpr double kBubbleHeight = 24;
constexpr double kBubbleGap = 10;

QFont axisFont() {
    return platform::uiFont(10.5, QFont::Normal);
}

QFont tooltipFont() {
    return platform::uiFont(10.5, QFont::Medium);
}

// A curve through the points whose control points sit half-way between neighbours at their
// heights, so it never overshoots a point.
QPainterPath smoothedCurve(const QList<QPointF> &points) {
    // Precondition: points is not empty, because first() is read unconditionally; paintEvent
    // returns before calling this when there is nothing to plot.
    QPainterPath curve(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF &previous = points[i - 1];
        const QPointF &next = points[i];
        const double middle = (previous.x() + next.x()) / 2;
        curve.cubicTo(QPointF(middle, previous.y()), QPointF(middle, next.y()), next);
    }
    return curve;
}

// The peak is the first greatest value; it only shows when some value is above zero.
int peakIndex(const QList<quint64> &values) {
    // The strict comparison keeps the earliest of equal maxima. An empty list still yields 0, so
    // callers check the range themselves.
    int peak = 0;
    for (qsizetype i = 1; i < values.size(); ++i) {
        if (values[i] > values[peak])
            peak = int(i);
    }
    return peak;
}

} // namespace

LXCCOverviewRhythmView::LXCCOverviewRhythmView(QWidget *parent) : QWidget(parent) {
    // Before anything that announces the view: its first accessible interface is kept for
    // its lifetime, and without the factory it would be a plain widget's.
    LXCCInstallOverviewAccessibility();
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not work.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("完成文字趋势"));
}

void LXCCOverviewRhythmView::setValues(const QList<quint64> &values) {
    m_values = values;
    dataDidChange();
}

void LXCCOverviewRhythmView::setLabels(const QStringList &labels) {
    m_labels = labels;
    dataDidChange();
}

void LXCCOverviewRhythmView::setAxisLabels(const QStringList &axisLabels) {
    // Only a repaint. Axis texts take no part in the hover or the accessible value, so neither is
    // reset or announced.
    m_axisLabels = axisLabels;
    update();
}

void LXCCOverviewRhythmView::dataDidChange() {
    // The old index could point past a shorter new series. Clearing it also hides a bubble that
    // would describe stale numbers.
    m_hoveredIndex = -1;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibilityValue());
        QAccessible::updateAccessibility(&event);
    }
    update();
}

int LXCCOverviewRhythmView::pointCount() const {
    // Values and labels may be set separately and briefly disagree. For example, 7 values with 5
    // labels plot 5 points.
    return int(std::min(m_values.size(), m_labels.size()));
}

double LXCCOverviewRhythmView::baseline() const {
    return height() - kBaselineFromBottom;
}

QList<QPointF> LXCCOverviewRhythmView::plotPoints() const {
    const int n = pointCount();
    QList<QPointF> points;
    if (n == 0)
        return points;
    // Values beyond the labels are not plotted but still scale the others.
    quint64 maxValue = 0;
    for (const quint64 value : m_values)
        maxValue = std::max(maxValue, value);
    // The plot keeps at least 10 points of height even in a very short view. Each point sits at
    // least 2 above the baseline, so zero buckets stay visible. For example, with height 126 the
    // baseline is 100 and the plot height is 92, so half the maximum lands at y = 54.
    const double plotHeight = std::max(10.0, baseline() - kTopInset);
    // Points spread evenly between the side insets. For example, width 216 with 7 points gives a
    // step of (216 − 16) / 6 ≈ 33.3, so the x values are 8, 41.3, and so on. A single point is
    // centred.
    const double step = n >= 2 ? (width() - 2 * kSideInset) / (n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        const double ratio = maxValue > 0 ? double(m_values[i]) / double(maxValue) : 0;
        const double x = n >= 2 ? kSideInset + step * i : width() / 2.0;
        points.append(QPointF(x, baseline() - std::max(2.0, plotHeight * ratio)));
    }
    return points;
}

void LXCCOverviewRhythmView::updateHoveredIndexForPosition(const QPointF &position) {
    const QList<QPointF> points = plotPoints();
    int nearest = -1;
    double nearestDistance = 0;
    for (int i = 0; i < points.size(); ++i) {
        // Only horizontal distance counts, so the whole column above and below a point hovers it.
        // The strict comparison gives a tie to the earlier point.
        const double distance = std::abs(position.x() - points[i].x());
        if (nearest < 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    const double spacing = points.size() >= 2 ? std::abs(points[1].x() - points[0].x()) : width();
    // With a spacing of 33.3 the reach is about 18.3, so a pointer 19 points from every point
    // hovers nothing. With one point the spacing is the view width.
    const double reach = std::max(12.0, 0.55 * spacing);
    const int hovered = (nearest >= 0 && nearestDistance <= reach) ? nearest : -1;
    if (hovered != m_hoveredIndex) {
        m_hoveredIndex = hovered;
        update();
    }
}

bool LXCCOverviewRhythmView::drawsNodeAt(int index) const {
    const int n = pointCount();
    if (index < 0 || index >= n)
        return false;
    const bool hasPeak =
        std::any_of(m_values.begin(), m_values.end(), [](quint64 value) { return value > 0; });
    // Any series of up to 7 points gets all its nodes. That covers a week, six months, or an early
    // month. A longer series shows only the last, the peak (when some value is positive) and the
    // hovered point.
    return n <= 7 || index == n - 1 || (hasPeak && index == peakIndex(m_values)) || index == m_hoveredIndex;
}

QStringList LXCCOverviewRhythmView::axisTextSource() const {
    // When the axis labels do not line up with the plotted points, the full labels are used
    // instead.
    return m_axisLabels.size() == pointCount() ? m_axisLabels : m_labels;
}

QList<LXCCOverviewRhythmView::AxisText> LXCCOverviewRhythmView::axisTexts() const {
    const QList<QPointF> points = plotPoints();
    const QStringList source = axisTextSource();
    const QFontMetricsF metrics(axisFont());
    struct Placed {
        int index;
        QString text;
        double x;
        double width;
    };
    QList<Placed> placed;
    for (int i = 0; i < points.size(); ++i) {
        const QString text = source.value(i);
        if (text.isEmpty())
            continue;
        const double w = metrics.horizontalAdvance(text);
        // Each text is centred under its point, then shifted so its left edge is not below 0 and
        // its right edge does not pass the view width.
        placed.append({i, text, std::min(width() - w, std::max(0.0, points[i].x() - w / 2)), w});
    }
    QList<AxisText> texts;
    for (qsizetype j = 0; j < placed.size(); ++j) {
        // Each text is checked against the next candidate, even one that is itself dropped. For
        // example, a text at x 10 and width 20 stays only if the next one starts at 46 or later.
        // The last candidate has no successor, so it is always kept.
        const bool crowdsNext =
            j + 1 < placed.size() && placed[j].x + placed[j].width + kAxisTextGap > placed[j + 1].x;
        if (!crowdsNext)
            texts.append({placed[j].index, placed[j].text, QPointF(placed[j].x, height() - 18.0)});
    }
    return texts;
}

std::optional<LXCCOverviewRhythmView::Tooltip> LXCCOverviewRhythmView::tooltip() const {
    const QList<QPointF> points = plotPoints();
    if (m_hoveredIndex < 0 || m_hoveredIndex >= points.size())
        return std::nullopt;
    const QPointF point = points[m_hoveredIndex];
    Tooltip tooltip;
    tooltip.text =
        QStringLiteral("%1 · %2字")
            .arg(m_labels.value(m_hoveredIndex), LXCCOverviewIntegerDisplay(m_values[m_hoveredIndex]));
    const QFontMetricsF metrics(tooltipFont());
    const double textWidth = metrics.horizontalAdvance(tooltip.text);
    const double textHeight = metrics.height();
    // The bubble is 16 points wider than the text but never wider than the view minus 4. It is
    // centred on the point and kept 2 points from either side.
    const double bubbleWidth = std::min(width() - 4.0, std::ceil(textWidth) + 16);
    const double x = std::min(width() - bubbleWidth - 2, std::max(2.0, point.x() - bubbleWidth / 2));
    double y = point.y() - kBubbleHeight - kBubbleGap;
    // The bubble goes below the point when above would come within 2 points of the top edge. It is
    // then kept above the axis band and the bubble's own height.
    if (y < 2)
        y = point.y() + kBubbleGap;
    y = std::min(height() - 20.0 - kBubbleHeight - 2, std::max(2.0, y));
    tooltip.bubble = QRectF(x, y, bubbleWidth, kBubbleHeight);
    // Flooring keeps the text on whole pixels inside the bubble.
    tooltip.textOrigin = QPointF(x + std::floor((bubbleWidth - textWidth) / 2),
                                 y + std::floor((kBubbleHeight - textHeight) / 2));
    return tooltip;
}

QString LXCCOverviewRhythmView::accessibilityValue() const {
    QStringList items;
    // Indexing m_labels is in range here because i stays below pointCount.
    for (int i = 0; i < pointCount(); ++i)
        items.append(QStringLiteral("%1 %2字").arg(m_labels[i], LXCCOverviewIntegerDisplay(m_values[i])));
    return items.join(QStringLiteral("，"));
}

void LXCCOverviewRhythmView::enterEvent(QEnterEvent *event) {
    updateHoveredIndexForPosition(event->position());
}

void LXCCOverviewRhythmView::mouseMoveEvent(QMouseEvent *event) {
    updateHoveredIndexForPosition(event->position());
}

void LXCCOverviewRhythmView::leaveEvent(QEvent *) {
    // Clearing the hover on leave removes both the hover line and the bubble.
    m_hoveredIndex = -1;
    update();
}

void LXCCOverviewRhythmView::paintEvent(QPaintEvent *) {
    const QList<QPointF> points = plotPoints();
    if (points.isEmpty())
        return;
    const double bottom = baseline();
    auto accentAt = [&](double alpha) { return LXCCAccent().withAlpha(alpha).resolved(); };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QStringList source = axisTextSource();
    // Grid lines follow the chosen axis source, not axisTexts. A text dropped for crowding still
    // keeps its faint line.
    painter.setPen(QPen(LXCCSecondaryText().withAlpha(0.08).resolved(), 0.5));
    for (int i = 0; i < points.size(); ++i) {
        if (!source.value(i).isEmpty())
            painter.drawLine(QPointF(points[i].x(), kTopInset), QPointF(points[i].x(), bottom));
    }

    const QPainterPath curve = smoothedCurve(points);
    QPainterPath area = curve;
    area.lineTo(points.last().x(), bottom);
    area.lineTo(points.first().x(), bottom);
    area.closeSubpath();
    painter.save();
    // Clipping to the closed area under the curve lets one gradient rectangle spanning the whole
    // plot height fill it. The fade therefore runs from the top inset to the baseline, whatever
    // the height of the curve.
    painter.setClipPath(area);
    QLinearGradient fill(0, kTopInset, 0, bottom);
    fill.setColorAt(0, accentAt(0.24));
    fill.setColorAt(1, accentAt(0.015));
    painter.fillRect(QRectF(0, kTopInset, width(), std::max(1.0, bottom - kTopInset)), fill);
    painter.restore();

    QPen line(accentAt(0.92), 2);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(curve, line);

    painter.setPen(Qt::NoPen);
    for (int i = 0; i < points.size(); ++i) {
        if (!drawsNodeAt(i))
            continue;
        // A hole in the line with a dot in it.
        painter.setBrush(LXCCCardColor().withAlpha(1).resolved());
        painter.drawEllipse(points[i], 4, 4);
        painter.setBrush(accentAt(0.95));
        painter.drawEllipse(points[i], 2.25, 2.25);
    }

    painter.setFont(axisFont());
    painter.setPen(LXCCSecondaryText().resolved());
    // drawText takes a baseline, so the ascent is added to each stored top-left origin.
    const double ascent = QFontMetricsF(axisFont()).ascent();
    for (const AxisText &text : axisTexts())
        painter.drawText(text.origin + QPointF(0, ascent), text.text);

    if (const std::optional<Tooltip> tip = tooltip()) {
        // A tooltip exists only when m_hoveredIndex lies inside points, so this index is valid.
        const QPointF point = points[m_hoveredIndex];
        painter.setPen(QPen(accentAt(0.18), 1));
        painter.drawLine(QPointF(point.x(), kTopInset), QPointF(point.x(), bottom));
        painter.setPen(Qt::NoPen);
        painter.setBrush(LXCCOverviewNodeTooltipColor().resolved());
        painter.drawRoundedRect(tip->bubble, 7, 7);
        painter.setFont(tooltipFont());
        painter.setPen(Qt::white);
        painter.drawText(tip->textOrigin + QPointF(0, QFontMetricsF(tooltipFont()).ascent()), tip->text);
    }
}
