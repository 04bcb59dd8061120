#pragma once

#include <QRectF>
#include <QWidget>

// The frame of halo `index` (0 the largest, 2 and above the smallest) at the right end of a
// hero of the given bounds; the bounds' origin is not added.
QRectF LXCCOverviewHeroHaloRect(const QRectF &bounds, int index);

// The hero card's drawn background: a soft gradient from left to right, three stadium-shaped
// halos at the right end and a thin accent border. Clicks pass through to the card.
class LXCCOverviewHeroBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCOverviewHeroBackgroundView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The decorative waveform inside the hero's halos: 19 rounded bars, tallest in the middle.
// Clicks pass through; assistive technologies do not see it.
class LXCCOverviewWaveformView : public QWidget {
    Q_OBJECT
public:
    explicit LXCCOverviewWaveformView(QWidget *parent = nullptr);

    // The bars' rectangles for the view's current size, left to right.
    QList<QRectF> barRects() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
