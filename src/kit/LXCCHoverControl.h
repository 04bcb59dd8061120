#pragma once

#include "kit/LXCCControl.h"

// A control that knows whether the pointer is over it. Entering counts only while the control
// is enabled and has an action; leaving and disabling always clear it.
class LXCCHoverControl : public LXCCControl {
    Q_OBJECT
public:
    explicit LXCCHoverControl(QWidget *parent = nullptr);

    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered) { m_hovered = hovered; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};
