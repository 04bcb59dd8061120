/*
 * Draws capsule toggle switches and wraps one in a widget. LXCCDrawToggleSwitch is also used by
 * setting rows. LXCCSwitchView adds the on state, a drawing opacity, and user toggling that needs
 * the switch to be enabled, interactive and to have an action.
 */
#include "kit/LXCCSwitchView.h"

#include "kit/LXCCPalette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QRectF LXCCToggleSwitchKnobRect(bool on, const QRectF &rect) {
    // The knob's diameter is the height less 4, 2 points from the edges. A 38 by 23 switch gets a
    // 19-point knob at x + 17 when on and x + 2 when off.
    const double diameter = rect.height() - 4;
    const double x = on ? rect.x() + rect.width() - diameter - 2 : rect.x() + 2;
    return QRectF(x, rect.y() + 2, diameter, diameter);
}

void LXCCDrawToggleSwitch(QPainter &painter, bool on, const QRectF &rect) {
    // Saving and restoring keeps the caller's render hints unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = rect.height() / 2;
    QPainterPath track;
    track.addRoundedRect(rect, radius, radius);
    const QColor trackColor = (on ? LXCCAccent() : LXCCSwitchOffTrack()).resolved();
    painter.fillPath(track, trackColor);
    painter.strokePath(track, QPen(trackColor, 0.5));
    QPainterPath knob;
    knob.addEllipse(LXCCToggleSwitchKnobRect(on, rect));
    painter.fillPath(knob, Qt::white);
    painter.restore();
}

LXCCSwitchView::LXCCSwitchView(QWidget *parent) : LXCCHoverControl(parent) {
    setAccessibleRole(QAccessible::CheckBox);
    // Starts with no focus, matching m_interactive being false.
    setFocusPolicy(Qt::NoFocus);
}

void LXCCSwitchView::setOn(bool on) {
    m_on = on;
    update();
}

void LXCCSwitchView::setInteractive(bool interactive) {
    m_interactive = interactive;
    // A switch that only shows a state is no stop for the keyboard.
    setFocusPolicy(interactive ? Qt::TabFocus : Qt::NoFocus);
}

void LXCCSwitchView::setAlphaValue(double alpha) {
    m_alphaValue = alpha;
    update();
}

void LXCCSwitchView::toggleFromUser() {
    if (!isEnabled() || !m_interactive || !hasAction())
        return;
    // Flips before sending so the receiver reads the new state.
    setOn(!m_on);
    sendAction();
}

void LXCCSwitchView::activateFromKeyboard() {
    toggleFromUser();
}

void LXCCSwitchView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The opacity also applies to the focus ring drawn after the switch.
    painter.setOpacity(m_alphaValue);
    LXCCDrawToggleSwitch(painter, m_on, rect());
    drawKeyboardFocus(painter, rect(), height() / 2.0);
}

void LXCCSwitchView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        toggleFromUser();
}
