#pragma once

class QWidget;

// Whether a top-level widget is a window a user works in: an ordinary window or a dialog
// that the window manager manages and that takes the keyboard focus. The tray icon's own
// window (docked into an XEmbed tray host, out of the window manager's hands), the capsule
// (a tool window that takes no focus), popups, tooltips and tool windows are not.
bool LXIsUserWindow(const QWidget &widget);
