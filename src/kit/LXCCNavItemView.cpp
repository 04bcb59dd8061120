#include "kit/LXCCNavItemView.h"

#include "kit/LXCCPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

LXCCNavItemView::LXCCNavItemView(QWidget *parent) : LXCCHoverControl(parent) {
    setAccessibleRole(QAccessible::PageTab);
}

void LXCCNavItemView::setActive(bool active) {
    m_active = active;
    update();
}

void LXCCNavItemView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    if (m_active)
        painter.fillPath(shape, LXCCNavigationSelectionColor().resolved());
    else if (hovered())
        painter.fillPath(shape, LXCCHoverFill().resolved());
    drawKeyboardFocus(painter, rect(), 9);
}

void LXCCNavItemView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The click takes the focus too (shown without a ring), so the ring that the keyboard
    // left on another item goes once the mouse picks a page.
    setFocus(Qt::MouseFocusReason);
    sendAction();
}
