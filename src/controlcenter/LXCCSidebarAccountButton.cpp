/*
 * Draws the sidebar's account icon over a hover or pressed fill, with a focus border when focused.
 * Keyboard activation also clicks the button; the constructor sets up the tab focus, hover
 * tracking and cursor that painting and key handling rely on.
 */
#include "controlcenter/LXCCSidebarAccountButton.h"

#include "kit/LXCCControl.h"
#include "kit/LXCCPalette.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

LXCCSidebarAccountButton::LXCCSidebarAccountButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    // WA_Hover makes the widget repaint when the pointer enters or leaves, which keeps the
    // underMouse fill current.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void LXCCSidebarAccountButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(LXCCHoverFill().resolved());
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 8, 8);
    }
    if (hasFocus())
        LXCCDrawFocusBorder(painter, bounds.adjusted(1, 1, -1, -1), 8);
    // An 18-point circle with the head and shoulders inside it.
    const QPointF centre = bounds.center();
    const double radius = 9;
    QPen pen(LXCCSecondaryText().resolved(), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.drawEllipse(QPointF(centre.x(), centre.y() - 2.4), 3.1, 3.1);
    QPainterPath shoulders;
    // The shoulder curve's ends lie about 8.66 from the centre (the square root of 5.6² + 6.6²),
    // inside the 9-point circle.
    shoulders.moveTo(centre.x() - 5.6, centre.y() + 6.6);
    shoulders.cubicTo(centre.x() - 4.4, centre.y() + 2.6, centre.x() + 4.4, centre.y() + 2.6,
                      centre.x() + 5.6, centre.y() + 6.6);
    painter.drawPath(shoulders);
}

void LXCCSidebarAccountButton::keyPressEvent(QKeyEvent *event) {
    // Space goes to QAbstractButton, which clicks on release; every other activation key clicks at
    // once.
    if (LXCCControl::isActivationKey(event) && event->key() != Qt::Key_Space) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
