#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

// The capsule's body: a dark pill-shaped tint with a faint hairline along its edge. There is
// no blur of what lies behind the window on this desktop; the tint stands alone.

// The device pixels per point of a paint device's ratio; never below 1 (NaN gives 1).
double LXVoiceHUDBackingScale(double devicePixelRatio);
// The rectangle inset on every side, rounded with half its height as the corner radius
// (half its width when narrower); empty when nothing of it is left.
QPainterPath LXVoiceHUDCreateCapsulePath(const QRectF &rect, double inset);

QColor LXVoiceHUDCapsuleTintColor();
QColor LXVoiceHUDCapsuleBorderColor();
// Fills the capsule shape of `bounds` with the tint.
void LXVoiceHUDPaintCapsuleBody(QPainter &painter, const QRectF &bounds);

// The hairline on top of everything in the capsule: one device pixel wide, one device pixel
// inside the edge, at whatever scale it is painted. Clicks pass through it.
class LXHUDBorderOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit LXHUDBorderOverlayView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
