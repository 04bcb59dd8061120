/*
 * Tests how the desktop's dark preference is decided. portalColorSchemeIsDark maps the portal's
 * colour-scheme number to a preference or none. gtkThemeIsDark reads GTK_THEME and the GTK 3
 * settings.ini under XDG_CONFIG_HOME. A table drives the GTK cases, and GTK_THEME is saved before
 * the loop and restored after it.
 */
#include "platform/DesktopColorScheme.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(DesktopColorScheme, PortalValuesStateAPreferenceOnlyForDarkAndLight) {
    // 1 states dark and 2 states light. 0 and any unknown value such as 7 state no preference.
    EXPECT_EQ(platform::portalColorSchemeIsDark(0), std::nullopt);
    EXPECT_EQ(platform::portalColorSchemeIsDark(1), true);
    EXPECT_EQ(platform::portalColorSchemeIsDark(2), false);
    EXPECT_EQ(platform::portalColorSchemeIsDark(7), std::nullopt);
}

// Without a portal the GTK theme decides: GTK_THEME first, then the GTK 3 settings file of
// the (test) home, where an explicit dark preference wins over a light theme name.
TEST(DesktopColorScheme, GtkThemeDecidesWithoutAPortal) {
    // When GTK_THEME is set it alone decides: "Adwaita" with prefer-dark=1 in the file is light,
    // and "Adwaita-dark" is dark despite a light file. Without it, the file's theme name or
    // prefer-dark key decides, and a file with neither key, or no file, gives nullopt.
    const struct {
        const char *environment;
        const char *settings;
        std::optional<bool> dark;
    } cases[] = {
        {"Adwaita:dark", nullptr, true},
        {"Adwaita-dark", "[Settings]\ngtk-theme-name=Adwaita\n", true},
        {"Adwaita", "[Settings]\ngtk-application-prefer-dark-theme=1\n", false},
        {nullptr, "[Settings]\ngtk-theme-name=Arc-Dark\n", true},
        {nullptr, "[Settings]\ngtk-theme-name=Adwaita\n", false},
        {nullptr, "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=true\n", true},
        {nullptr, "[Settings]\ngtk-font-name=Sans 10\n", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    // qgetenv returns a null QByteArray for an unset variable, which lets the restore below tell
    // "unset" apart from "set to empty".
    const QByteArray saved = qgetenv("GTK_THEME");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.environment ? c.environment : "-") + " / " +
                     (c.settings ? c.settings : "-"));
        testsupport::resetHome();
        if (c.environment)
            qputenv("GTK_THEME", c.environment);
        else
            qunsetenv("GTK_THEME");
        if (c.settings) {
            const QString folder =
                QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("gtk-3.0"));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile file(QDir(folder).filePath(QStringLiteral("settings.ini")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.settings);
        }
        EXPECT_EQ(platform::gtkThemeIsDark(), c.dark);
    }
    if (saved.isNull())
        qunsetenv("GTK_THEME");
    else
        qputenv("GTK_THEME", saved);
}

} // namespace
