/*
 * Paints the sign-in window's backdrop and the layered surfaces on it: the card, the plate beneath
 * it and the app icon. Each shadow-casting view only describes its shadow through shadowSpec, in
 * its own coordinates. The parent paints those shadows with LXCCPaintChildShadows after its own
 * background, so they fall between the parent's fill and the children. Every surface builds its
 * shape with LXMARoundedBounds and the shared card radius.
 */
#include "signin/LXMASurfaces.h"

#include "kit/LXMAColors.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

// The card, the plate, the icon clip and their shadows all use this radius, so their outlines
// coincide.
constexpr double kCardRadius = 16;

// The colour is taken by value, so changing its alpha for the two gradient stops leaves the
// caller's colour alone. The glow fades from the given alpha at the centre to fully transparent at
// the radius.
void paintGlow(QPainter &painter, const QPointF &centre, double radius, QColor color, double alpha) {
    QRadialGradient gradient(centre, radius);
    color.setAlphaF(float(alpha));
    gradient.setColorAt(0, color);
    color.setAlphaF(0);
    gradient.setColorAt(1, color);
    // No extension beyond the circle: outside it the gradient paints nothing.
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    painter.fillPath(circle, gradient);
}

} // namespace

QPainterPath LXMARoundedBounds(const QRectF &bounds, double radius) {
    QPainterPath path;
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

LXMAFlippedView::LXMAFlippedView(QWidget *parent) : QWidget(parent) {}

void LXMAFlippedView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), LXMADesktopBackgroundColor().resolved());
    const bool dark = LXMAUsesDarkAppearance();
    // The teal glow is centred on the top edge, so only its lower half shows. The blue one sits 30
    // points beyond the bottom-right corner. Both are slightly weaker in the dark appearance.
    paintGlow(painter, QPointF(40, 0), 520, LXMATealGlowColor(), dark ? 0.14 : 0.16);
    paintGlow(painter, QPointF(width() - 30, height() + 30), 470, LXMABlueGlowColor(), dark ? 0.10 : 0.12);
    // Child shadows are painted after the glows, so they lie over the backdrop rather than under
    // it.
    LXCCPaintChildShadows(this, painter);
}

LXMACardView::LXMACardView(QWidget *parent) : QWidget(parent) {}

LXCCShadowSpec LXMACardView::shadowSpec() const {
    LXCCShadowSpec shadow;
    shadow.color = Qt::black;
    shadow.opacity = 0.22;
    shadow.radius = 40;
    shadow.offset = QPointF(0, 24);
    // The shadow follows the full bounds, while the fill in paintEvent is inset by half a point
    // for its border.
    shadow.path = LXMARoundedBounds(QRectF(rect()), kCardRadius);
    return shadow;
}

void LXMACardView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the 1-point border crisp and inside the bounds.
    const QPainterPath card = LXMARoundedBounds(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius);
    painter.fillPath(card, LXMACardBackgroundColor().resolved());
    painter.setPen(QPen(LXMACardSeparatorColor().resolved(), 1));
    painter.drawPath(card);
    // Painted after the card's fill and border, so the halos of the fields and the button shadows
    // show on top of the card surface.
    LXCCPaintChildShadows(this, painter);
}

LXMACardShadowView::LXMACardShadowView(QWidget *parent) : QWidget(parent) {}

LXCCShadowSpec LXMACardShadowView::shadowSpec() const {
    LXCCShadowSpec shadow;
    shadow.color = Qt::black;
    shadow.opacity = LXMAUsesDarkAppearance() ? 0.32 : 0.10;
    shadow.radius = 4;
    shadow.offset = QPointF(0, 2);
    shadow.path = LXMARoundedBounds(QRectF(rect()), kCardRadius);
    return shadow;
}

void LXMACardShadowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(LXMARoundedBounds(QRectF(rect()), kCardRadius), LXMACardBackgroundColor().resolved());
}

LXMAAppIconView::LXMAAppIconView(QWidget *parent) : QWidget(parent) {}

void LXMAAppIconView::setImage(const QImage &image) {
    image_ = image;
    update();
}

LXCCShadowSpec LXMAAppIconView::shadowSpec() const {
    LXCCShadowSpec shadow;
    shadow.color = LXMATealGlowColor();
    shadow.opacity = 0.35;
    shadow.radius = 12;
    shadow.offset = QPointF(0, 8);
    shadow.path = LXMARoundedBounds(QRectF(rect()), kCardRadius);
    return shadow;
}

void LXMAAppIconView::paintEvent(QPaintEvent *) {
    // With no image, nothing at all is painted, not even a background.
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(LXMARoundedBounds(QRectF(rect()), kCardRadius));
    // The image is drawn 6 points larger than the widget on each side, so the rounded clip removes
    // its outer 6-point margin.
    painter.drawImage(QRectF(rect()).adjusted(-6, -6, 6, 6), image_);
}
