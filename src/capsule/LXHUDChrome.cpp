/*
 * Paints the capsule's chrome: a pill-shaped path built from a rectangle, filled with a
 * translucent dark tint, plus a separate click-through widget that strokes the same path. Both the
 * fill and the border use the one path helper, so their corners match. The border derives its
 * width and its inset from the paint device's ratio through the backing scale.
 */
#include "capsule/LXHUDChrome.h"

#include <QPainter>

#include <algorithm>

double LXVoiceHUDBackingScale(double devicePixelRatio) {
    // A ratio of 1.5 gives 1.5, while 0.5, 1 or NaN give 1, since any comparison with NaN is
    // false.
    return devicePixelRatio > 1 ? devicePixelRatio : 1;
}

QPainterPath LXVoiceHUDCreateCapsulePath(const QRectF &rect, double inset) {
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    // The comparisons are negated so that NaN sizes also return the empty path.
    if (!(inner.width() > 0) || !(inner.height() > 0))
        return path;
    const double radius = std::min(inner.height(), inner.width()) / 2;
    path.addRoundedRect(inner, radius, radius);
    return path;
}

QColor LXVoiceHUDCapsuleTintColor() {
    return QColor::fromRgbF(28 / 255.f, 28 / 255.f, 30 / 255.f, 0.68f);
}

QColor LXVoiceHUDCapsuleBorderColor() {
    return QColor::fromRgbF(1, 1, 1, 0.1f);
}

void LXVoiceHUDPaintCapsuleBody(QPainter &painter, const QRectF &bounds) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(LXVoiceHUDCreateCapsulePath(bounds, 0), LXVoiceHUDCapsuleTintColor());
    painter.restore();
}

LXHUDBorderOverlayView::LXHUDBorderOverlayView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXHUDBorderOverlayView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At a ratio of 2 this is 0.5 points: a pen 0.5 wide on a path inset by 0.5, one device pixel
    // each.
    const double pixel = 1 / LXVoiceHUDBackingScale(painter.device()->devicePixelRatioF());
    painter.setPen(QPen(LXVoiceHUDCapsuleBorderColor(), pixel, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(LXVoiceHUDCreateCapsulePath(rect(), pixel));
}
