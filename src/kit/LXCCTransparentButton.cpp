/*
 * An invisible button that takes Tab focus. It paints nothing, so its parent draws its look and
 * repaints whenever the button gains or loses focus.
 */
#include "kit/LXCCTransparentButton.h"

#include "kit/LXCCControl.h"

#include <QKeyEvent>

LXCCTransparentButton::LXCCTransparentButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
}

void LXCCTransparentButton::paintEvent(QPaintEvent *) {}

void LXCCTransparentButton::keyPressEvent(QKeyEvent *event) {
    // Activation keys other than Space click at once. Space is left to QAbstractButton's own
    // handling.
    if (LXCCControl::isActivationKey(event) && event->key() != Qt::Key_Space) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void LXCCTransparentButton::focusInEvent(QFocusEvent *event) {
    QAbstractButton::focusInEvent(event);
    if (parentWidget())
        parentWidget()->update();
}

void LXCCTransparentButton::focusOutEvent(QFocusEvent *event) {
    QAbstractButton::focusOutEvent(event);
    if (parentWidget())
        parentWidget()->update();
}
