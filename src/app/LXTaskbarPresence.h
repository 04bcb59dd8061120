#pragma once

#include "app/LXActivationPolicy.h"
#include "app/LXAppParts.h"
#include "platform/MainLoopScheduler.h"

#include <QObject>

#include <functional>

// Whether the program's windows show in the taskbar (the "showApplicationInDock" setting;
// there is no Dock here). A change waits 0.15 s while the Control Center is on screen, so
// the click on the switch ends first; each request supersedes the earlier ones through a
// generation counter, and the window that had the focus gets it back. Windows shown later
// get the policy as they are shown.
class LXTaskbarPresence : public QObject, public LXApplicationPresence {
    Q_OBJECT
public:
    struct Environment {
        platform::MainLoopScheduler *scheduler = nullptr;
        // The Control Center's window; null until it was made.
        std::function<QWidget *()> controlCenterWindow;
        // Null: LXApplyActivationPolicy.
        std::function<void(LXActivationPolicy)> applyPolicy;
    };

    static constexpr double kVisibleWindowDelaySeconds = 0.15;
    static constexpr double kSettleSeconds = 0.35;

    explicit LXTaskbarPresence(Environment environment);
    ~LXTaskbarPresence() override;

    // Any thread: another thread waits until the main thread has stored the setting and
    // scheduled the switch.
    void setShowsApplicationInDock(bool show) override;

    quint64 dockVisibilityChangeGeneration() const { return generation_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestOnMainThread(bool show);
    void switchPolicy(quint64 generation, QWidget *window, bool wasVisible, LXActivationPolicy target);

    Environment environment_;
    quint64 generation_ = 0;
};
