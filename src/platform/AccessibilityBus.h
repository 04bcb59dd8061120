#pragma once

#include <QString>

namespace platform {

// Posted (no sender, synchronously) once the program has turned the accessibility bus on, so
// that what shows its state can show it afresh.
inline const QString AccessibilityBusDidEnableNotification =
    QStringLiteral("BrindlecoveAccessibilityBusDidEnable");

// The desktop's accessibility switch: the AT-SPI bus launcher on the session bus and its
// org.a11y.Status "IsEnabled" property, the one desktop settings and screen readers turn
// on. Only with it on do applications publish their text fields, which a paste needs to
// be verified.
class AccessibilityBus {
public:
    virtual ~AccessibilityBus() = default;

    // The launcher already runs and reports IsEnabled true. Starts nothing.
    virtual bool isEnabled() = 0;
    // Sets IsEnabled to true, letting D-Bus start the launcher when it is not running.
    // False with one short line for the user saying what to do instead.
    virtual bool enable(QString *problem) = 0;

    // Over the session bus; answers "not enabled" when no session bus is configured.
    static AccessibilityBus &shared();
};

} // namespace platform
