#pragma once

#include "kit/LXCCControl.h"

#include <QPointer>
#include <QTimer>

// The small pill that starts a provider connection test and then shows, in place, that the
// test runs and how it ended: a 10-point status icon (link, spinner, check mark, cross)
// followed by a short title. Its owner drives it through setConnectionState; while a test
// runs the button ignores clicks and its spinner turns 30 times a second.
class LXConnectionTestButton : public LXCCControl {
    Q_OBJECT
public:
    enum State { Idle = 0, Testing = 1, Succeeded = 2, Failed = 3 };

    explicit LXConnectionTestButton(QWidget *parent = nullptr);

    static QString defaultToolTip();

    int connectionState() const { return state_; }
    // The failure's detail becomes the tooltip; every other state shows the default one.
    void setConnectionState(int state, const QString &detail = QString());
    QString displayTitle() const;

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    double spinnerPhase() const { return spinnerPhase_; }
    bool spinnerRunning() const { return spinnerTimer_ != nullptr; }
    // One step of the spinner: 14 degrees on, kept below 360.
    void tickSpinner();

    QString accessibleDefaultName() const override { return displayTitle(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void activateFromKeyboard() override;

private:
    void startSpinner();
    void stopSpinner();
    bool acceptsClicks() const { return isEnabled() && state_ != Testing; }
    void drawStatusIcon(QPainter &painter, const QRectF &rect) const;

    int state_ = Idle;
    bool hovered_ = false;
    bool pressed_ = false;
    double spinnerPhase_ = 0;
    QPointer<QTimer> spinnerTimer_;
};
