/*
 * Reads stored settings through platform::Defaults::standard() with fallbacks, and gives the build
 * switches fixed values.
 */
#include "settings/LXSettingsAccess.h"

#include "platform/Defaults.h"

QString LXDefault(const QString &key, const QString &fallback) {
    const QString stored = platform::Defaults::standard().string(key);
    return stored.isEmpty() ? fallback : stored;
}

bool LXDefaultSwitchEnabled(const QString &key) {
    // value_or(true) makes an unset or unreadable switch count as on.
    return platform::Defaults::standard().boolean(key).value_or(true);
}

bool LXDeveloperDiagnosticsEnabled() {
    return true;
}
QString LXDeveloperDiagnosticsBuildProfile() {
    return QStringLiteral("internal");
}
QString LXDeveloperDiagnosticsSchemaVersion() {
    return QStringLiteral("1");
}
bool LXBundledLocalProvidersVisible() {
    return false;
}
