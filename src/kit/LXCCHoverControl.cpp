/*
 * Tracks pointer hover for controls that have an action, and repaints on each change so subclasses
 * can draw a hover state from hovered().
 */
#include "kit/LXCCHoverControl.h"

#include <QEvent>

LXCCHoverControl::LXCCHoverControl(QWidget *parent) : LXCCControl(parent) {}

void LXCCHoverControl::enterEvent(QEnterEvent *event) {
    LXCCControl::enterEvent(event);
    if (!isEnabled() || !hasAction())
        return;
    m_hovered = true;
    update();
}

void LXCCHoverControl::leaveEvent(QEvent *event) {
    LXCCControl::leaveEvent(event);
    m_hovered = false;
    update();
}

void LXCCHoverControl::changeEvent(QEvent *event) {
    LXCCControl::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    if (!isEnabled())
        m_hovered = false;
    update();
}
