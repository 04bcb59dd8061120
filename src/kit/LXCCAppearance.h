#pragma once

#include "platform/Appearance.h"

#include <QEvent>

// Whether the Control Center draws dark now: the application's chosen appearance, and for
// "System" the desktop's preference. Asked at drawing time, never stored by a view.
bool LXCCAppearanceIsDark();

// Chooses the appearance and tells every window about it.
void LXCCSetAppearanceMode(platform::AppearanceMode mode);

// While the context lives, a change of the desktop's preference repaints every window when
// the chosen appearance is "System". The application calls it once at launch.
void LXCCFollowDesktopAppearance(QObject *context);

// Sends the appearance-change event to every widget of every window, parents before their
// children, and repaints them. Views that keep resolved colours (layers, shadows) handle it.
void LXCCPostAppearanceChange();
QEvent::Type LXCCAppearanceChangeEventType();
