/*
 * Decides whether the application draws dark. An explicit appearance setting wins. Otherwise the
 * desktop portal's settings interface is asked for the appearance color scheme over the session
 * bus, with the GTK theme settings as the fallback and light as the default. The answer is cached
 * in an atomic until the portal's SettingChanged signal clears it and calls the registered
 * callback.
 */
#include "platform/DesktopColorScheme.h"

#include "platform/Appearance.h"
#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>

namespace platform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

class ColorSchemeWatcher : public QObject {
    Q_OBJECT
public:
    ColorSchemeWatcher(QObject *context, std::function<void()> changed)
        : QObject(context), m_changed(std::move(changed)) {}

public slots:
    // Only the appearance color-scheme key matters. The cache is cleared before the callback runs,
    // so a callback that calls desktopPrefersDark() gets the new answer.
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &) {
        if (nameSpace != appearanceNamespace || key != colorSchemeKey)
            return;
        forgetDesktopColorScheme();
        m_changed();
    }

private:
    std::function<void()> m_changed;
};

enum class Cached { Unknown, Light, Dark };
// Shared across threads. Unknown means the next desktopPrefersDark() call asks the desktop again.
std::atomic<Cached> cached{Cached::Unknown};

std::optional<bool> portalAnswer() {
    if (!sessionBusConfigured())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    // A desktop without the portal answers at once with an error; a hung one must not
    // hold the first paint for long.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant value = reply.arguments().constFirst();
    // The reply carries the value wrapped in a D-Bus variant, possibly more than once, and each
    // layer is unwrapped until a plain value remains.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const quint32 scheme = value.toUInt(&ok);
    return ok ? portalColorSchemeIsDark(scheme) : std::nullopt;
}

} // namespace

std::optional<bool> portalColorSchemeIsDark(quint32 value) {
    // 1 means a dark preference and 2 a light one. 0 and any other value express no preference, so
    // the caller falls back.
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

bool gtkThemeNameIsDark(const QString &name) {
    // Any name that contains "dark" in any case counts, such as "MyTheme-Dark" or "Theme:dark".
    return name.contains(QStringLiteral("dark"), Qt::CaseInsensitive);
}

std::optional<bool> gtkThemeIsDark() {
    const QString environment = qEnvironmentVariable("GTK_THEME");
    // When set, GTK_THEME overrides the settings file.
    if (!environment.isEmpty())
        return gtkThemeNameIsDark(environment);
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("gtk-3.0/settings.ini"));
    if (!QFile::exists(file))
        return std::nullopt;
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Settings"));
    const QString preferDark = ini.value(QStringLiteral("gtk-application-prefer-dark-theme")).toString();
    // A prefer-dark flag other than "1" or "true" does not mean light. The theme name decides
    // then, and a missing name gives no answer.
    if (preferDark == QLatin1String("1") ||
        preferDark.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    const QString theme = ini.value(QStringLiteral("gtk-theme-name")).toString();
    if (theme.isEmpty())
        return std::nullopt;
    return gtkThemeNameIsDark(theme);
}

bool desktopPrefersDark() {
    Cached known = cached.load();
    if (known == Cached::Unknown) {
        // The portal's answer wins, then the GTK settings, then light. The result stays cached
        // until forgetDesktopColorScheme().
        const bool dark = portalAnswer().value_or(gtkThemeIsDark().value_or(false));
        known = dark ? Cached::Dark : Cached::Light;
        cached.store(known);
    }
    return known == Cached::Dark;
}

void forgetDesktopColorScheme() {
    cached.store(Cached::Unknown);
}

void watchDesktopColorScheme(QObject *context, std::function<void()> changed) {
    // Without a session bus nothing is watched, and changed is never called.
    if (!sessionBusConfigured())
        return;
    // The watcher is a child of context, so it is deleted together with context.
    auto *watcher = new ColorSchemeWatcher(context, std::move(changed));
    QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings,
                                          QStringLiteral("SettingChanged"), watcher,
                                          SLOT(settingChanged(QString, QString, QDBusVariant)));
}

bool applicationDrawsDark() {
    // An explicit Light or Dark setting wins; only System consults the desktop.
    switch (applicationAppearance()) {
    case AppearanceMode::Light:
        return false;
    case AppearanceMode::Dark:
        return true;
    case AppearanceMode::System:
        break;
    }
    return desktopPrefersDark();
}

} // namespace platform

#include "DesktopColorScheme.moc"
