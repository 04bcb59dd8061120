#pragma once

#include "kit/LXCCControl.h"

// The button beside an API key that shows or hides it: an open eye with a pupil in the
// accent colour while the key is shown, a struck-through eye in a faint grey while it is
// masked. The owner flips `eyeOpen`; a click sends `triggered`.
class LXEyeButton : public LXCCControl {
    Q_OBJECT
public:
    explicit LXEyeButton(QWidget *parent = nullptr);

    bool eyeOpen() const { return eyeOpen_; }
    void setEyeOpen(bool open);
    bool hovered() const { return hovered_; }

    QString accessibleDefaultName() const override;
    std::optional<bool> accessibleChecked() const override { return eyeOpen_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool eyeOpen_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};
