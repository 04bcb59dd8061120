/*
 * Implements the base control's action and keyboard handling. Activation keys and
 * assistive-technology presses both go through the virtual activateFromKeyboard, which by default
 * calls sendAction; sendAction emits triggered only while a receiver is connected. Focus-in events
 * record whether the keyboard gave the focus, and drawKeyboardFocus reads that record when a
 * subclass paints.
 */
#include "kit/LXCCControl.h"

#include "kit/LXCCAccessible.h"
#include "kit/LXCCPalette.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>

LXCCControl::LXCCControl(QWidget *parent) : QWidget(parent) {
    LXCCInstallAccessibility();
    setFocusPolicy(Qt::TabFocus);
}

bool LXCCControl::hasAction() const {
    // True while at least one receiver is connected to triggered, whoever connected it.
    return isSignalConnected(QMetaMethod::fromSignal(&LXCCControl::triggered));
}

void LXCCControl::sendAction() {
    if (hasAction())
        emit triggered();
}

void LXCCControl::accessiblePress() {
    if (isEnabled())
        activateFromKeyboard();
}

bool LXCCControl::isActivationKey(const QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Space:
        return true;
    case Qt::Key_Enter:
        // Enter counts only with the keypad modifier, that is, the keypad's Enter key.
        return event->modifiers().testFlag(Qt::KeypadModifier);
    default:
        return false;
    }
}

void LXCCControl::activateFromKeyboard() {
    sendAction();
}

void LXCCControl::keyPressEvent(QKeyEvent *event) {
    if (isEnabled() && isActivationKey(event)) {
        activateFromKeyboard();
        return;
    }
    // Other keys, and any key on a disabled control, go on to QWidget's handling.
    QWidget::keyPressEvent(event);
}

void LXCCControl::focusInEvent(QFocusEvent *event) {
    // Recorded on every focus-in. focusOutEvent never clears it, because showsKeyboardFocus also
    // requires hasFocus().
    m_keyboardFocus = LXCCIsKeyboardFocusReason(event->reason());
    QWidget::focusInEvent(event);
    update();
}

void LXCCControl::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

void LXCCControl::drawKeyboardFocus(QPainter &painter, const QRectF &bounds, double radius) const {
    if (showsKeyboardFocus())
        LXCCDrawFocusBorder(painter, bounds, radius);
}

bool LXCCIsKeyboardFocusReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

void LXCCDrawFocusBorder(QPainter &painter, const QRectF &bounds, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // The inset of 0.6 is half the 1.2 pen width, so the stroke stays inside the bounds.
    ring.addRoundedRect(bounds.adjusted(0.6, 0.6, -0.6, -0.6), radius, radius);
    painter.strokePath(ring, QPen(LXCCAccent().resolved(), 1.2));
    painter.restore();
}
