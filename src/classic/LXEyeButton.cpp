/*
 * Paints and clicks the show/hide toggle for an API key. setEyeOpen stores the flag and repaints;
 * paintEvent draws a hover backdrop, an almond outline of four cubic curves around the centre,
 * then a filled pupil when open or a diagonal slash when masked. A left press followed by a
 * release inside sends the action; the button itself never changes eyeOpen.
 */
#include "classic/LXEyeButton.h"

#include "classic/LXClassicLook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

LXEyeButton::LXEyeButton(QWidget *parent) : LXCCControl(parent) {
    setToolTip(QStringLiteral("显示/隐藏 API Key"));
    // TabFocus gives focus only by keyboard, so a click leaves focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void LXEyeButton::setEyeOpen(bool open) {
    eyeOpen_ = open;
    update();
}

QString LXEyeButton::accessibleDefaultName() const {
    return toolTip();
}

void LXEyeButton::enterEvent(QEnterEvent *) {
    hovered_ = true;
    update();
}

void LXEyeButton::leaveEvent(QEvent *) {
    hovered_ = false;
    update();
}

void LXEyeButton::mousePressEvent(QMouseEvent *event) {
    // Every press overwrites the flag, so a right press cancels a pending left press.
    pressed_ = event->button() == Qt::LeftButton;
}

void LXEyeButton::mouseReleaseEvent(QMouseEvent *event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && rect().contains(event->position().toPoint()))
        sendAction();
}

// Drawn in the button's own coordinates with y growing downwards: the almond is symmetric,
// and the slash runs from the top left to the bottom right as it does on screen.
void LXEyeButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (hovered_) {
        QPainterPath hover;
        hover.addRoundedRect(bounds.adjusted(1, 1, -1, -1), 5, 5);
        painter.fillPath(hover, LXClassicColor(0.941, 0.941, 0.949));
    }
    const QColor stroke = eyeOpen_ ? LXClassicAccentColor() : LXClassicTertiaryLabelColor();
    const double cx = bounds.center().x();
    const double cy = bounds.center().y();
    // The almond spans 14 x 8 points, from (cx - 7, cy - 4) to (cx + 7, cy + 4).
    const double x0 = cx - 7;
    const double y0 = cy - 4;
    QPainterPath eye(QPointF(x0, y0 + 4));
    eye.cubicTo(QPointF(x0 + 3, y0), QPointF(x0 + 4, y0), QPointF(x0 + 7, y0));
    eye.cubicTo(QPointF(x0 + 10, y0), QPointF(x0 + 11, y0), QPointF(x0 + 14, y0 + 4));
    eye.cubicTo(QPointF(x0 + 11, y0 + 8), QPointF(x0 + 10, y0 + 8), QPointF(x0 + 7, y0 + 8));
    eye.cubicTo(QPointF(x0 + 4, y0 + 8), QPointF(x0 + 3, y0 + 8), QPointF(x0, y0 + 4));
    painter.setPen(QPen(stroke, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(eye);
    if (eyeOpen_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(stroke);
        painter.drawEllipse(QPointF(cx, cy), 2.2, 2.2);
    } else {
        painter.setPen(QPen(stroke, 1.7, Qt::SolidLine, Qt::RoundCap));
        // The slash overshoots the almond by 1 point on each side and by 3 above and below.
        painter.drawLine(QPointF(cx - 8, cy - 7), QPointF(cx + 8, cy + 7));
    }
    drawKeyboardFocus(painter, bounds.adjusted(1, 1, -1, -1), 5);
}
