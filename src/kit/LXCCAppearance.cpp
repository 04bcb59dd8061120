/*
 * Wraps the platform appearance and broadcasts one registered event type, synchronously, down
 * every window's widget tree whenever the appearance may have changed.
 */
#include "kit/LXCCAppearance.h"

#include "platform/DesktopColorScheme.h"

#include <QApplication>
#include <QWidget>

bool LXCCAppearanceIsDark() {
    return platform::applicationDrawsDark();
}

void LXCCSetAppearanceMode(platform::AppearanceMode mode) {
    platform::setApplicationAppearance(mode);
    LXCCPostAppearanceChange();
}

QEvent::Type LXCCAppearanceChangeEventType() {
    // The type is registered on the first call only, so every caller gets the same value.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace {
// sendEvent delivers the event before returning, and recursion reaches each parent before its
// children.
void postTo(QWidget *widget) {
    QEvent event(LXCCAppearanceChangeEventType());
    QCoreApplication::sendEvent(widget, &event);
    widget->update();
    for (QObject *child : widget->children())
        if (child->isWidgetType())
            postTo(static_cast<QWidget *>(child));
}
} // namespace

void LXCCPostAppearanceChange() {
    for (QWidget *window : QApplication::topLevelWidgets())
        postTo(window);
}

void LXCCFollowDesktopAppearance(QObject *context) {
    platform::watchDesktopColorScheme(context, [] {
        // Only the "System" mode depends on the desktop, so explicit light or dark modes ignore
        // the desktop's changes.
        if (platform::applicationAppearance() == platform::AppearanceMode::System)
            LXCCPostAppearanceChange();
    });
}
