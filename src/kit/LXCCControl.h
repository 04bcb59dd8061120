#pragma once

#include <QAccessible>
#include <QWidget>

#include <optional>

// The base of the Control Center's drawn controls. Its action is the `triggered` signal: a
// control "has a target and an action" while something is connected to it, and receivers
// read what they need from the sending control. Keyboard: Return, Space and keypad Enter
// activate it; the focus it got from the keyboard is shown with the accent border of the
// toolkit's form controls. Assistive technologies see the role, name, value, checked state
// and press action the subclass gives.
class LXCCControl : public QWidget {
    Q_OBJECT
public:
    explicit LXCCControl(QWidget *parent = nullptr);

    bool hasAction() const;

    QAccessible::Role accessibleRole() const { return m_role; }
    void setAccessibleRole(QAccessible::Role role) { m_role = role; }

    // What assistive technologies read and do; subclasses fill in their part.
    virtual QString accessibleDefaultName() const { return {}; }
    virtual QString accessibleValueText() const { return {}; }
    virtual std::optional<bool> accessibleChecked() const { return std::nullopt; }
    virtual void accessiblePress();
    // Controls made of segments show each as a radio button child.
    virtual int accessibleSegmentCount() const { return 0; }
    virtual QString accessibleSegmentLabel(int) const { return {}; }
    virtual QRect accessibleSegmentRect(int) const { return {}; }
    virtual bool accessibleSegmentSelected(int) const { return false; }
    virtual void accessibleSegmentPress(int) {}

    static bool isActivationKey(const QKeyEvent *event);

signals:
    void triggered();

protected:
    // Emits the action when something listens to it.
    void sendAction();
    // Return, Space or keypad Enter on an enabled control; sends the action by default.
    virtual void activateFromKeyboard();
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    bool showsKeyboardFocus() const { return hasFocus() && m_keyboardFocus; }
    // The focus border when the keyboard gave the control its focus.
    void drawKeyboardFocus(QPainter &painter, const QRectF &bounds, double radius) const;

private:
    QAccessible::Role m_role = QAccessible::Button;
    bool m_keyboardFocus = false;
};

// Focus that came from Tab, Shift-Tab or a shortcut, the kind a control shows.
bool LXCCIsKeyboardFocusReason(Qt::FocusReason reason);
// The accent border, 1.2 points wide, of a control that holds the keyboard focus.
void LXCCDrawFocusBorder(QPainter &painter, const QRectF &bounds, double radius);
