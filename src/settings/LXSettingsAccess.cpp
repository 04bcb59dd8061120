#include "settings/LXSettingsAccess.h"

#include "platform/Defaults.h"

QString LXDefault(const QString &key, const QString &fallback) {
    const QString stored = platform::Defaults::standard().string(key);
    return stored.isEmpty() ? fallback : stored;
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
