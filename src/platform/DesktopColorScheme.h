#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace platform {

// Whether the desktop asks applications for dark windows. The settings portal's
// "org.freedesktop.appearance" "color-scheme" decides where it states a preference; else the
// GTK theme (GTK_THEME, then the GTK 3 settings file) decides; else the answer is light.
// The answer is asked once and kept until forgetDesktopColorScheme().
bool desktopPrefersDark();
void forgetDesktopColorScheme();

// Calls `changed` on the context's thread each time the settings portal announces a new
// "color-scheme", after forgetting the kept answer. Without a session bus nothing is
// watched. The watch ends with the context.
void watchDesktopColorScheme(QObject *context, std::function<void()> changed);

// Whether the application's windows draw dark now: the chosen appearance, and for "System"
// the desktop's preference.
bool applicationDrawsDark();

// The portal's value: 1 prefers dark, 2 prefers light, anything else states nothing.
std::optional<bool> portalColorSchemeIsDark(quint32 value);

// A GTK theme is dark when its name or variant says so ("Adwaita-dark", "Adwaita:dark").
bool gtkThemeNameIsDark(const QString &name);

// The GTK answer: GTK_THEME, else gtk-application-prefer-dark-theme or the theme name of
// $XDG_CONFIG_HOME/gtk-3.0/settings.ini; nothing when neither names a theme.
std::optional<bool> gtkThemeIsDark();

} // namespace platform
