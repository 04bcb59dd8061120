#pragma once

#include <QObject>

// A wheel turned over a control that picks a value (a drop-down, a spin box, a slider) while
// that control has no keyboard focus scrolls what lies under it instead: scrolling a page past
// a closed drop-down must never change its value. A control the user focused keeps the wheel.
// One filter on the application serves every window; it works while the object lives.
class LXCCWheelGuard : public QObject {
    Q_OBJECT
public:
    explicit LXCCWheelGuard(QObject *parent = nullptr);
    ~LXCCWheelGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
