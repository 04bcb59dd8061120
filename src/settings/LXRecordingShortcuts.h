#pragma once

#include "platform/KeyCodes.h"
#include "settings/LXSettingsKeys.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The recording shortcut: one of four modifier keys pressed alone (or "fn", kept from an
// earlier settings file and watched as Right Control), or a key combination the user
// recorded. A recorded combination is a map with "identifier" ("custom-<keyCode>-
// <modifiers>"), "title", "keyCode" (virtual key code) and "modifiers" (Control 4096,
// Option 2048, Shift 512, Command 256, or-ed). Built-in options carry only "identifier"
// and "title".
using LXShortcutRecord = QVariantMap;

inline constexpr quint32 LXShortcutModifierControl = 4096;
inline constexpr quint32 LXShortcutModifierOption = 2048;
inline constexpr quint32 LXShortcutModifierShift = 512;
inline constexpr quint32 LXShortcutModifierCommand = 256;

// The modifier keys offered alone (Right and Left Ctrl, Left and Right Alt), titled with the
// names of a PC keyboard.
const QList<LXShortcutRecord> &LXShortcutBuiltInOptions();
QStringList LXShortcutBuiltInTitles();
// The offered keys and "fn".
bool LXShortcutIdentifierIsBuiltIn(const QString &identifier);
// Also accepts the titles of earlier versions ("右 Control", "Fn / 🌐"...); the empty text
// when no built-in option has exactly this title.
QString LXShortcutIdentifierForBuiltInTitle(const QString &title);

// The stored records, sanitised; empty when the stored value is missing or not a list.
QList<LXShortcutRecord> LXShortcutCustomRecords();
QList<LXShortcutRecord> LXSanitizeShortcutRecords(const QVariant &records);
void LXShortcutSaveCustomRecords(const QVariant &records);
std::optional<LXShortcutRecord> LXShortcutCustomRecordForIdentifier(const QString &identifier);
// How a shortcut is shown everywhere (menu, features page, capsule): Linux key names
// (Ctrl, Alt, Shift, Super) joined by "+", such as "Ctrl+Alt+Space". Stored titles keep
// the symbols they were recorded with (⌃⌥Space); a stored title not made from the
// record's modifiers is shown as it is.
QString LXShortcutDisplayTitle(const LXShortcutRecord &record);
// The built-in title, else the stored record's display title, else the title of the key
// watched in its place (Right Ctrl), which is also what "fn" shows.
QString LXShortcutDisplayNameForIdentifier(const QString &identifier);

// The combination pressed, titled with the stored symbols, or nothing for a key release, a modifier key, a
// key without Control, Option, Shift or Command, or a key without a title.
std::optional<LXShortcutRecord> LXShortcutRecordForEvent(const platform::KeyEvent &event);
// Key codes 54 to 63: the Command, Shift, Caps Lock, Option, Control and Function keys.
bool LXKeyCodeIsModifier(quint16 keyCode);
quint32 LXCarbonModifiersForEvent(const platform::KeyEvent &event);
QString LXShortcutKeyTitle(const platform::KeyEvent &event);
