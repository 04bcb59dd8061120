/*
 * Paints the hero card's background and its decorative waveform with QPainter, and both views let
 * mouse events through. The background fills a rounded shape with a left-to-right gradient chosen
 * by the dark or light appearance. It then strokes the three halos while clipped to that shape,
 * and strokes the border last so that it lies on top. The waveform recomputes its bars from a
 * fixed profile and its current size at every paint.
 */
#include "controlcenter/overview/LXCCOverviewHeroViews.h"

#include "controlcenter/overview/LXCCOverviewAccessible.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kProfile[] = {0.18, 0.28, 0.39, 0.55, 0.70, 0.86, 1.00, 0.88, 0.72, 0.56,
                               0.43, 0.34, 0.47, 0.64, 0.82, 0.68, 0.49, 0.35, 0.25};
// Must equal the 19 entries of kProfile, which barRects indexes bar by bar.
constexpr int kBarCount = 19;
constexpr double kBarWidth = 4;
constexpr double kBarPitch = 10; // the bar and the 6 points to the next

QPainterPath roundedRect(const QRectF &rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

QRectF LXCCOverviewHeroHaloRect(const QRectF &bounds, int index) {
    // e is 14, 30 or 46 for indexes 0, 1 and 2 (clamped), which moves each halo right and down and
    // shrinks it: index 0 is 261.9 by 104.3 and index 2 is 225.1 by 86.7.
    const double e = 14 + 16 * std::min(std::max(index, 0), 2);
    return QRectF(bounds.width() - 302 + e, 14 + 0.28 * e, 278 - 1.15 * e, 112 - 0.55 * e);
}

LXCCOverviewHeroBackgroundView::LXCCOverviewHeroBackgroundView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCOverviewHeroBackgroundView::paintEvent(QPaintEvent *) {
    const bool dark = LXCCAppearanceIsDark();
    const QRectF bounds = rect();
    // The half-point inset keeps the 0.7-wide border stroke, which is centred on the path, inside
    // the widget.
    const QPainterPath shape = roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 18);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient gradient(shape.boundingRect().topLeft(), shape.boundingRect().topRight());
    gradient.setColorAt(0, dark ? LXCCRGB(26, 66, 61, 0.86) : LXCCRGB(224, 247, 243, 0.98));
    gradient.setColorAt(1, dark ? LXCCRGB(48, 48, 52, 0.76) : LXCCRGB(248, 252, 251, 0.96));
    painter.fillPath(shape, gradient);

    // Halos of a hero narrower than they are end at its edge.
    painter.save();
    painter.setClipPath(shape);
    painter.setPen(QPen(LXCCAccent().withAlpha(dark ? 0.10 : 0.075).resolved(dark), 1));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const QRectF halo = LXCCOverviewHeroHaloRect(bounds, i);
        painter.drawPath(roundedRect(halo, halo.height() / 2));
    }
    painter.restore();

    painter.strokePath(shape, QPen(LXCCAccent().withAlpha(dark ? 0.16 : 0.13).resolved(dark), 0.7));
}

LXCCOverviewWaveformView::LXCCOverviewWaveformView(QWidget *parent) : QWidget(parent) {
    LXCCInstallOverviewAccessibility();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QList<QRectF> LXCCOverviewWaveformView::barRects() const {
    // 19 bars of 4 points and 18 gaps of 6 points span 184 points; that run is centred and floored
    // to a whole point.
    const double totalWidth = kBarCount * kBarWidth + (kBarCount - 1) * (kBarPitch - kBarWidth);
    const double x0 = std::floor((width() - totalWidth) / 2);
    const double centre = std::floor(height() / 2.0);
    // Bars are at most 78 tall, leave 12 points of the height free and are never under 8: in an
    // 86-tall view the middle bar is 74 tall and the first is 13.3.
    const double tallest = std::min(78.0, height() - 12.0);
    QList<QRectF> bars;
    for (int i = 0; i < kBarCount; ++i) {
        const double h = std::max(8.0, tallest * kProfile[i]);
        bars.append(QRectF(x0 + kBarPitch * i, centre - h / 2, kBarWidth, h));
    }
    return bars;
}

void LXCCOverviewWaveformView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRectF> bars = barRects();
    for (int i = 0; i < bars.size(); ++i) {
        // Strongest in the middle, fading to 0.3 at both ends.
        const double alpha = 0.3 + 0.48 * (1 - std::abs(i - 9) / 9.0);
        painter.fillPath(roundedRect(bars[i], kBarWidth / 2), LXCCAccent().withAlpha(alpha).resolved());
    }
}
