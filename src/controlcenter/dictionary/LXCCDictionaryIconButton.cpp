/*
 * Paints and drives a small icon button. A pencil or bin is traced as outlines from fractions of
 * an 11.5-point box centred in the widget, over a rounded tinted fill while the button is hovered
 * or pressed, with a ring while it has keyboard focus. The enter and leave handlers store the
 * hover state through setHovered, which repaints, and paintEvent reads that flag together with
 * isDown() on each paint.
 */
#include "controlcenter/dictionary/LXCCDictionaryIconButton.h"

#include "kit/LXCCPalette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The glyphs are drawn on an 11.5-point square centred in the button.
constexpr double glyphSize = 11.5;

// Points are fractions of the box side s, so the shape scales with the box. With s = 11.5 the tip
// at 0.06 s sits 0.69 points in from the lower left corner.
void drawPencil(QPainter &painter, const QRectF &box) {
    const double s = box.width();
    QPainterPath body;
    body.moveTo(box.left() + 0.78 * s, box.top() + 0.06 * s);
    body.lineTo(box.left() + 0.94 * s, box.top() + 0.22 * s);
    body.lineTo(box.left() + 0.30 * s, box.top() + 0.86 * s);
    body.lineTo(box.left() + 0.06 * s, box.top() + 0.94 * s);
    body.lineTo(box.left() + 0.14 * s, box.top() + 0.70 * s);
    body.closeSubpath();
    painter.drawPath(body);
    painter.drawLine(QPointF(box.left() + 0.66 * s, box.top() + 0.18 * s),
                     QPointF(box.left() + 0.82 * s, box.top() + 0.34 * s));
}

// A rim line across the top, the lid as an open trapezoid above it, the can as an open trapezoid
// below, and two inner strokes at 40 and 60 percent of the width.
void drawBin(QPainter &painter, const QRectF &box) {
    const double s = box.width();
    painter.drawLine(QPointF(box.left() + 0.04 * s, box.top() + 0.20 * s),
                     QPointF(box.left() + 0.96 * s, box.top() + 0.20 * s));
    QPainterPath lid;
    lid.moveTo(box.left() + 0.34 * s, box.top() + 0.20 * s);
    lid.lineTo(box.left() + 0.38 * s, box.top() + 0.04 * s);
    lid.lineTo(box.left() + 0.62 * s, box.top() + 0.04 * s);
    lid.lineTo(box.left() + 0.66 * s, box.top() + 0.20 * s);
    painter.drawPath(lid);
    QPainterPath can;
    can.moveTo(box.left() + 0.16 * s, box.top() + 0.20 * s);
    can.lineTo(box.left() + 0.22 * s, box.top() + 0.96 * s);
    can.lineTo(box.left() + 0.78 * s, box.top() + 0.96 * s);
    can.lineTo(box.left() + 0.84 * s, box.top() + 0.20 * s);
    painter.drawPath(can);
    for (const double x : {0.40, 0.60})
        painter.drawLine(QPointF(box.left() + x * s, box.top() + 0.38 * s),
                         QPointF(box.left() + x * s, box.top() + 0.78 * s));
}

} // namespace

LXCCDictionaryIconButton::LXCCDictionaryIconButton(Glyph glyph, QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph) {
    // Tab focus only, so a click leaves the focus where it was, while Tab still reaches the button
    // for Return and Space.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void LXCCDictionaryIconButton::setDestructive(bool destructive) {
    m_destructive = destructive;
    update();
}

void LXCCDictionaryIconButton::setHovered(bool hovered) {
    m_hovered = hovered;
    update();
}

// The base handler runs first; then the flag is set and the button repaints with its fill.
void LXCCDictionaryIconButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void LXCCDictionaryIconButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

// Return and keypad Enter click at once. Every other key, Space included, goes to QAbstractButton.
void LXCCDictionaryIconButton::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void LXCCDictionaryIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A held button counts as lit even after the pointer leaves it, and it is drawn a shade
    // darker: alpha 0.16 when held against 0.09 when only hovered.
    const bool lit = m_hovered || isDown();
    const LXCCColor tone = m_destructive ? LXCCRed() : LXCCAccent();
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tone.withAlpha(isDown() ? 0.16 : 0.09).resolved());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
    QPen pen((lit ? tone : LXCCSecondaryText()).resolved(), 1.1);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Centres the glyph box; in a 24-point button it starts at (24 - 11.5) / 2 = 6.25 on each
    // axis.
    const QRectF box((width() - glyphSize) / 2, (height() - glyphSize) / 2, glyphSize, glyphSize);
    if (m_glyph == Glyph::Pencil)
        drawPencil(painter, box);
    else
        drawBin(painter, box);
    // The ring is inset by half its 1.2-point pen width, 0.6, so the whole stroke stays inside the
    // widget.
    if (hasFocus()) {
        painter.setPen(QPen(LXCCAccent().resolved(), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 7, 7);
    }
}
