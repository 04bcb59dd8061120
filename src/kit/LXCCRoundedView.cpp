/*
 * Draws a card as a rounded path, filled and stroked inside its bounds, then paints the shadows
 * its children cast. It also describes its own shadow to the parent that draws it. Elevation
 * changes, resizes and appearance changes each pass the earlier shadow spec to
 * LXCCUpdateShadowArea before the current one. A free function clips another view's painter to the
 * inside of the nearest enclosing card.
 */
#include "kit/LXCCRoundedView.h"

#include "kit/LXCCAppearance.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

LXCCRoundedView::LXCCRoundedView(QWidget *parent) : LXCCFlippedView(parent) {}

void LXCCRoundedView::setElevated(bool elevated) {
    // Taken before the flag changes, so the area the old shadow covered is passed along with the
    // new one.
    const LXCCShadowSpec before = shadowSpec();
    m_elevated = elevated;
    updateElevation(before);
}

void LXCCRoundedView::appearanceDidChange() {
    LXCCFlippedView::appearanceDidChange();
    updateElevation(shadowSpec());
}

void LXCCRoundedView::resizeEvent(QResizeEvent *event) {
    LXCCFlippedView::resizeEvent(event);
    updateElevation(shadowSpec());
}

void LXCCRoundedView::updateElevation(const LXCCShadowSpec &before) {
    LXCCUpdateShadowArea(this, before);
    LXCCUpdateShadowArea(this, shadowSpec());
}

LXCCShadowSpec LXCCRoundedView::shadowSpec() const {
    LXCCShadowSpec shadow;
    // The shadow falls 2 points below the card.
    shadow.offset = QPointF(0, 2);
    // A card that is not elevated keeps the default opacity, radius and empty path; only the
    // offset is set.
    if (!m_elevated)
        return shadow;
    const bool dark = LXCCAppearanceIsDark();
    shadow.opacity = dark ? 0.25 : 0.05;
    shadow.radius = dark ? 16 : 14;
    shadow.path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), m_radius, m_radius);
    return shadow;
}
void LXCCRoundedView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the stroke width keeps the stroke inside the bounds: a 1-point border is centred 0.5
    // in, so it covers 0 to 1.
    const double inset = m_strokeWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    if (!m_fillColor.isNull())
        painter.fillPath(shape, m_fillColor.resolved());
    if (!m_strokeColor.isNull() && m_strokeWidth > 0)
        painter.strokePath(shape, QPen(m_strokeColor.resolved(), m_strokeWidth));
    // Shadows of elevated children are drawn here, after this card's fill and border, since a
    // parent draws its children's shadows.
    LXCCPaintChildShadows(this, painter);
}

void LXCCClipToEnclosingCard(QPainter &painter, const QWidget *view) {
    const LXCCRoundedView *card = nullptr;
    for (const QWidget *up = view->parentWidget(); up && !card; up = up->parentWidget())
        card = qobject_cast<const LXCCRoundedView *>(up);
    if (!card)
        return;
    const double inset = card->strokeWidth();
    // The clip lies inside the border, so its corners shrink by the same amount: radius 10 with
    // stroke 1 gives 9, and never less than 0.
    const double radius = std::max(card->radius() - inset, 0.0);
    QPainterPath inside;
    inside.addRoundedRect(QRectF(card->rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    // The card's origin mapped into the view moves the path into the view's coordinates;
    // IntersectClip keeps any clip already set.
    painter.setClipPath(inside.translated(view->mapFrom(card, QPointF(0, 0))), Qt::IntersectClip);
}
