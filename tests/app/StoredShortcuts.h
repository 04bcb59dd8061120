#pragma once

// The shortcut settings the shortcut tests start from, stored as the settings page does.

#include "platform/Defaults.h"
#include "settings/LXRecordingShortcuts.h"
#include "settings/LXSettingsKeys.h"

#include <QVariantList>

namespace storedshortcuts {

// Control+Option+K, recorded by the settings page.
inline const QString kCustomIdentifier = QStringLiteral("custom-40-6144");

inline void storeShortcut(const QString &identifier) {
    platform::Defaults::standard().set(LXShortcutPreferenceKey, identifier);
}

inline void storeCustomCombination() {
    LXShortcutSaveCustomRecords(QVariantList{QVariantMap{
        {QStringLiteral("identifier"), kCustomIdentifier},
        {QStringLiteral("title"), QStringLiteral("⌃⌥K")},
        {QStringLiteral("keyCode"), 40},
        {QStringLiteral("modifiers"), LXShortcutModifierControl | LXShortcutModifierOption},
    }});
    storeShortcut(kCustomIdentifier);
}

} // namespace storedshortcuts
