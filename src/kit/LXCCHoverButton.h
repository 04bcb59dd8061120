#pragma once

#include "kit/LXCCColor.h"

#include <QPushButton>

// A borderless push button whose layer background follows the pointer: one colour at rest,
// one while the pointer is over it, one while it is held down, and one while it is switched
// off (the resting one when unset). Everything else (title, clicked on release inside, Space)
// is the push button's; Return and keypad Enter click it too. Setting a colour only stores
// it: the background changes at the next state event.
class LXCCHoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit LXCCHoverButton(QWidget *parent = nullptr);
    explicit LXCCHoverButton(const QString &title, QWidget *parent = nullptr);

    LXCCColor baseBackgroundColor() const { return m_base; }
    void setBaseBackgroundColor(const LXCCColor &color) { m_base = color; }
    LXCCColor hoverBackgroundColor() const { return m_hover; }
    void setHoverBackgroundColor(const LXCCColor &color) { m_hover = color; }
    LXCCColor pressedBackgroundColor() const { return m_pressedColor; }
    void setPressedBackgroundColor(const LXCCColor &color) { m_pressedColor = color; }
    LXCCColor disabledBackgroundColor() const { return m_disabledBase; }
    void setDisabledBackgroundColor(const LXCCColor &color) { m_disabledBase = color; }
    LXCCColor titleColor() const { return m_titleColor; }
    void setTitleColor(const LXCCColor &color) { m_titleColor = color; }
    // The title while switched off; tertiary text when unset.
    void setDisabledTitleColor(const LXCCColor &color) { m_disabledTitleColor = color; }
    bool pointerInside() const { return m_pointerInside; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyBackgroundColor(const LXCCColor &color);
    LXCCColor restingColor() const;

    LXCCColor m_base;
    LXCCColor m_hover;
    LXCCColor m_pressedColor;
    LXCCColor m_disabledBase;
    LXCCColor m_titleColor;
    LXCCColor m_disabledTitleColor;
    bool m_pointerInside = false;
    bool m_keyboardFocus = false;
};
