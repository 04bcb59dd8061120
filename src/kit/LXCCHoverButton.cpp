/*
 * Keeps the button's layer background in step with its state. Enter, leave, enable changes,
 * release and appearance changes all recompute restingColor and write it, resolved, into the view
 * layer. A press writes the pressed colour directly. The title and the focus border are painted
 * here rather than by the button style.
 */
#include "kit/LXCCHoverButton.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCControl.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCPalette.h"

#include <QMouseEvent>
#include <QPainter>

LXCCHoverButton::LXCCHoverButton(QWidget *parent) : LXCCHoverButton(QString(), parent) {}

LXCCHoverButton::LXCCHoverButton(const QString &title, QWidget *parent) : QPushButton(title, parent) {
    setFlat(true);
    setFocusPolicy(Qt::TabFocus);
    LXCCViewLayer::ensure(this);
}

void LXCCHoverButton::applyBackgroundColor(const LXCCColor &color) {
    LXCCViewLayer *layer = LXCCViewLayer::ensure(this);
    // A null colour clears the background to transparent. Any other colour is resolved now, which
    // is why appearance changes must call this again.
    layer->backgroundColor = color.isNull() ? QColor(Qt::transparent) : color.resolved();
    update();
}

LXCCColor LXCCHoverButton::restingColor() const {
    // Being disabled outranks hover, so a switched-off button under the pointer shows its disabled
    // colour. With no disabled colour set, it falls through to the hover logic.
    if (!isEnabled() && !m_disabledBase.isNull())
        return m_disabledBase;
    if (!m_pointerInside)
        return m_base;
    return m_hover.isNull() ? m_base : m_hover;
}

bool LXCCHoverButton::event(QEvent *event) {
    if (event->type() == LXCCAppearanceChangeEventType()) {
        applyBackgroundColor(restingColor());
        return true;
    }
    return QPushButton::event(event);
}

void LXCCHoverButton::changeEvent(QEvent *event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyBackgroundColor(restingColor());
}

void LXCCHoverButton::enterEvent(QEnterEvent *event) {
    QPushButton::enterEvent(event);
    m_pointerInside = true;
    applyBackgroundColor(restingColor());
}

void LXCCHoverButton::leaveEvent(QEvent *event) {
    QPushButton::leaveEvent(event);
    m_pointerInside = false;
    applyBackgroundColor(restingColor());
}

void LXCCHoverButton::mousePressEvent(QMouseEvent *event) {
    // With no pressed colour set, a press shows the hover colour, or the base colour when hover is
    // unset too.
    const LXCCColor hoverOrBase = m_hover.isNull() ? m_base : m_hover;
    applyBackgroundColor(m_pressedColor.isNull() ? hoverOrBase : m_pressedColor);
    QPushButton::mousePressEvent(event);
}

void LXCCHoverButton::mouseReleaseEvent(QMouseEvent *event) {
    // Rechecks the pointer against the release position, since the pointer may have left the
    // button while it was held.
    m_pointerInside = LXCCPointInBounds(rect(), event->position());
    QPushButton::mouseReleaseEvent(event);
    // Applied after the base handler has run the click, so the colour reflects any state that the
    // click's slots changed.
    applyBackgroundColor(restingColor());
}

void LXCCHoverButton::keyPressEvent(QKeyEvent *event) {
    // Space is left to QPushButton, which clicks on key release; Return and Enter click as soon as
    // they are pressed.
    if (LXCCControl::isActivationKey(event) && event->key() != Qt::Key_Space) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void LXCCHoverButton::focusInEvent(QFocusEvent *event) {
    // Records whether the focus came from the keyboard, so focus gained by a mouse click draws no
    // focus border.
    m_keyboardFocus = LXCCIsKeyboardFocusReason(event->reason());
    QPushButton::focusInEvent(event);
}

void LXCCHoverButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    // Unset title colours fall back to palette roles at paint time, not when they are set.
    const LXCCColor title = m_titleColor.isNull() ? LXCCPrimaryText() : m_titleColor;
    const LXCCColor disabledTitle = m_disabledTitleColor.isNull() ? LXCCTertiaryText() : m_disabledTitleColor;
    painter.setPen((isEnabled() ? title : disabledTitle).resolved());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus() && m_keyboardFocus) {
        const LXCCViewLayer *layer = LXCCViewLayer::of(this);
        LXCCDrawFocusBorder(painter, rect(), layer ? layer->cornerRadius : 0);
    }
}
