#pragma once

#include "platform/KeyCodes.h"
#include "settings/LXSettingsKeys.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The recording shortcut: one of five modifier keys pressed alone, or a key combination the
// user recorded. A recorded combination is a map with "identifier" ("custom-<keyCode>-
// <modifiers>"), "title", "keyCode" (virtual key code) and "modifiers" (Control 4096,
// Option 2048, Shift 512, Command 256, or-ed). Built-in options carry only "identifier"
// and "title".
using LXShortcutRecord = QVariantMap;

inline constexpr quint32 LXShortcutModifierControl = 4096;
inline constexpr quint32 LXShortcutModifierOption = 2048;
inline constexpr quint32 LXShortcutModifierShift = 512;
inline constexpr quint32 LXShortcutModifierCommand = 256;

const QList<LXShortcutRecord> &LXShortcutBuiltInOptions();
QStringList LXShortcutBuiltInTitles();
bool LXShortcutIdentifierIsBuiltIn(const QString &identifier);
// The empty text when no built-in option has exactly this title.
QString LXShortcutIdentifierForBuiltInTitle(const QString &title);

// The stored records, sanitised; empty when the stored value is missing or not a list.
QList<LXShortcutRecord> LXShortcutCustomRecords();
QList<LXShortcutRecord> LXSanitizeShortcutRecords(const QVariant &records);
void LXShortcutSaveCustomRecords(const QVariant &records);
std::optional<LXShortcutRecord> LXShortcutCustomRecordForIdentifier(const QString &identifier);
// The built-in title, else the stored record's title, else "Fn / 🌐".
QString LXShortcutDisplayNameForIdentifier(const QString &identifier);

// The combination pressed, or nothing for a key release, a modifier key, a key without
// Control, Option, Shift or Command, or a key without a title.
std::optional<LXShortcutRecord> LXShortcutRecordForEvent(const platform::KeyEvent &event);
// Key codes 54 to 63: the Command, Shift, Caps Lock, Option, Control and Function keys.
bool LXKeyCodeIsModifier(quint16 keyCode);
quint32 LXCarbonModifiersForEvent(const platform::KeyEvent &event);
QString LXShortcutKeyTitle(const platform::KeyEvent &event);
