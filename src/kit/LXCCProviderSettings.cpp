/*
 * Thin helpers over the settings layer: a read that falls back when nothing is stored, and the key
 * builder for per-provider fields.
 */
#include "kit/LXCCProviderSettings.h"

#include "settings/LXSettingsAccess.h"

QString LXCCDefault(const QString &key, const QString &fallback) {
    return LXDefault(key, fallback);
}

QString LXCCProviderSettingKey(LXCCProviderKind kind, const QString &provider, const QString &field) {
    return QStringLiteral("%1Provider.%2.%3")
        .arg(LXCCProviderKindWord(kind), provider.isEmpty() ? QStringLiteral("custom") : provider,
             field.isNull() ? QStringLiteral("") : field);
}
