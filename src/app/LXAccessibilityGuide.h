#pragma once

#include "platform/AccessibilityBus.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Shows the alerts of the accessibility guide; tests answer them without a display.
class LXAccessibilityGuidePresenter {
public:
    enum class Choice { OpenSettings, Later };

    virtual ~LXAccessibilityGuidePresenter() = default;
    // Brings the program forward with the alert, whose first button is `openTitle`, and
    // returns at once; `answer` gets the choice once (closing the alert is "later"). The
    // alert blocks nothing else, so it may be asked for again while it is up: then the one
    // on screen comes forward and keeps its own answer.
    virtual void presentGuideAlert(const QString &message, const QString &informativeText,
                                   const QString &openTitle, const QString &laterTitle,
                                   std::function<void(Choice)> answer) = 0;
    // One short line saying what the user can do when the switch could not be turned on.
    virtual void showProblem(const QString &line) = 0;

    // The toolkit's alerts, each a window of its own beside the program's other windows.
    static std::unique_ptr<LXAccessibilityGuidePresenter> makeAlertPresenter();
};

// The accessibility permission guide. Automatic pasting is verified through the desktop's
// accessibility bus, which many desktops leave off; the guide offers to turn it on, once
// per user, and changes nothing unless the user clicks the button that promises it.
class LXAccessibilityGuide : public QObject {
    Q_OBJECT
public:
    static constexpr int kLaunchDelayMs = 850;

    // `showCapsuleResult` shows a transient result in the capsule.
    LXAccessibilityGuide(platform::AccessibilityBus &bus,
                         std::unique_ptr<LXAccessibilityGuidePresenter> presenter,
                         std::function<void(const QString &)> showCapsuleResult);

    // At launch: once per user, and only while the switch is off, the alert follows
    // 0.85 s later.
    void showIfNeeded();
    // The alert when the switch is off; with `force` and the switch on, the capsule says
    // so.
    void present(bool force);
    // Turns the switch on and checks again: the capsule says it is on and
    // AccessibilityBusDidEnableNotification goes out, or an alert says how when it could not.
    void openSettings();
    void openSettingsDirectly();
    // Whether the desktop's accessibility switch is on now.
    bool isBusEnabled() { return bus_.isEnabled(); }

private:
    platform::AccessibilityBus &bus_;
    std::unique_ptr<LXAccessibilityGuidePresenter> presenter_;
    std::function<void(const QString &)> showCapsuleResult_;
};
