/*
 * Pins the recording-shortcut helpers. It covers the built-in modifier choices and their titles,
 * and how a key-down event becomes a custom record whose identifier holds the key code and
 * modifier mask. It also covers showing stored titles with PC key names, validating stored record
 * lists, and saving and reading them through platform::Defaults. The anonymous-namespace helpers
 * build events, partial records and identifier lists so each table stays short.
 * StoredRecordsAndDisplayNames writes the custom shortcuts key and leaves it set.
 */
#include "settings/LXRecordingShortcuts.h"

#include "platform/Defaults.h"

#include <gtest/gtest.h>

namespace {

namespace keyflags = platform::keyflags;

// Builds a key-down event; characters default to a null string.
platform::KeyEvent keyDown(quint16 keyCode, quint64 flags, const QString &characters = QString()) {
    return {platform::KeyEvent::Type::KeyDown, keyCode, flags, characters};
}

// Builds a record map and leaves out any field passed as an invalid QVariant, so rows can model
// missing keys.
QVariantMap record(const QVariant &identifier, const QVariant &title, const QVariant &keyCode,
                   const QVariant &modifiers) {
    QVariantMap map;
    for (const auto &[key, value] : {std::pair{"identifier", identifier}, std::pair{"title", title},
                                     std::pair{"keyCode", keyCode}, std::pair{"modifiers", modifiers}}) {
        if (value.isValid())
            map.insert(QString::fromLatin1(key), value);
    }
    return map;
}

// Collects identifiers in order so a whole sanitised list compares in one step.
QStringList identifiers(const QList<LXShortcutRecord> &records) {
    QStringList list;
    for (const LXShortcutRecord &r : records)
        list.append(r.value(QStringLiteral("identifier")).toString());
    return list;
}

} // namespace

TEST(RecordingShortcuts, BuiltInOptionsOfferThePCKeysAndKeepFn) {
    // Fn never reaches X11: it is not offered, yet a stored "fn" stays a built-in shortcut.
    EXPECT_EQ(LXShortcutBuiltInTitles(), (QStringList{"右 Ctrl", "左 Ctrl", "左 Alt", "右 Alt"}));
    // Both calls return the same address, so the options list is one shared object.
    EXPECT_EQ(&LXShortcutBuiltInOptions(), &LXShortcutBuiltInOptions());
    for (const char *identifier : {"fn", "left-option", "right-option", "left-control", "right-control"})
        EXPECT_TRUE(LXShortcutIdentifierIsBuiltIn(QString::fromLatin1(identifier))) << identifier;
    // Identifier matching is case-sensitive.
    EXPECT_FALSE(LXShortcutIdentifierIsBuiltIn(QStringLiteral("Fn")));

    // Titles map to identifiers under either key naming, the offered PC one or the stored one.
    // Spacing must match exactly, and a bare Ctrl or an empty title gives no identifier.
    const struct {
        const char *title;
        const char *identifier;
    } lookups[] = {
        {"左 Alt", "left-option"},
        {"右 Ctrl", "right-control"},
        {"左 Option", "left-option"},
        {"右 Control", "right-control"},
        {"Fn / 🌐", "fn"},
        {"左Option", ""},
        {"Ctrl", ""},
        {"", ""},
    };
    for (const auto &lookup : lookups)
        EXPECT_EQ(LXShortcutIdentifierForBuiltInTitle(QString::fromUtf8(lookup.title)),
                  QString::fromUtf8(lookup.identifier))
            << lookup.title;
}

// A stored title is rewritten only when it is the title the code would build from the record's own
// key code and modifiers. Otherwise the stored text comes back, as the last three rows show.
// Modifiers are shown in the fixed order Ctrl, Alt, Shift, Super. Key 51 shows as Backspace and
// 117 as Delete.
TEST(RecordingShortcuts, RecordsAreShownWithLinuxKeyNamesAndKeepTheirStoredTitle) {
    const struct {
        const char *stored;
        quint32 keyCode;
        quint32 modifiers;
        const char *shown;
    } rows[] = {
        {"⌃⌥Space", 49, 6144, "Ctrl+Alt+Space"},
        {"⇧⌘K", 40, 768, "Shift+Super+K"},
        {"⌃⌥⇧⌘F1", 122, 6912, "Ctrl+Alt+Shift+Super+F1"},
        {"⌃Delete", 51, 4096, "Ctrl+Backspace"},
        {"⌥⌦", 117, 2048, "Alt+Delete"},
        {"⌥-", 27, 2048, "Alt+-"}, // outside the table: the stored characters
        {"⌃É", 50, 4096, "Ctrl+É"},
        {"My keys", 40, 4096, "My keys"}, // not a title we made: as stored
        {"⌥K", 40, 4096, "⌥K"},           // symbols that are not the record's own
        {"⌃", 40, 4096, "⌃"},             // no key in it
    };
    for (const auto &row : rows) {
        const LXShortcutRecord stored =
            record(QStringLiteral("custom"), QString::fromUtf8(row.stored), row.keyCode, row.modifiers);
        EXPECT_EQ(LXShortcutDisplayTitle(stored), QString::fromUtf8(row.shown)) << row.stored;
    }
    // What a recording stores is unchanged.
    const auto recorded = LXShortcutRecordForEvent(keyDown(49, keyflags::Control | keyflags::Option));
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->value(QStringLiteral("title")), QStringLiteral("⌃⌥Space"));
}

// A record needs a key-down of a non-modifier key that has a title, with Control, Option, Shift or
// Command held. Function and CapsLock alone do not count. Modifier keys 58 and 55, the untitled
// key 114 and key-up events give nothing. The character is trimmed and uppercased, so " é " gives
// É.
TEST(RecordingShortcuts, RecordsFromKeyEvents) {
    struct Row {
        platform::KeyEvent event;
        const char *identifier; // nullptr: no record
        const char *title;
    };
    const Row rows[] = {
        {keyDown(40, keyflags::Command | keyflags::Shift, QStringLiteral("k")), "custom-40-768", "⇧⌘K"},
        {keyDown(49, keyflags::Control | keyflags::Option), "custom-49-6144", "⌃⌥Space"},
        {keyDown(122, keyflags::Control | keyflags::Option | keyflags::Shift | keyflags::Command |
                          keyflags::Function),
         "custom-122-6912", "⌃⌥⇧⌘F1"},
        {keyDown(27, keyflags::Option, QStringLiteral("-")), "custom-27-2048", "⌥-"},
        {keyDown(50, keyflags::Control, QStringLiteral(" é ")), "custom-50-4096", "⌃É"},
        {keyDown(82, keyflags::Control | keyflags::NumericPad, QStringLiteral("0")), "custom-82-4096", "⌃0"},
        {keyDown(40, 0, QStringLiteral("k")), nullptr, nullptr},
        {keyDown(40, keyflags::CapsLock | keyflags::Function, QStringLiteral("k")), nullptr, nullptr},
        {keyDown(58, keyflags::Option), nullptr, nullptr},
        {keyDown(55, keyflags::Command), nullptr, nullptr},
        {keyDown(114, keyflags::Control), nullptr, nullptr}, // no title, types nothing
        {{platform::KeyEvent::Type::KeyUp, 40, keyflags::Command, QStringLiteral("k")}, nullptr, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.event.keyCode);
        const std::optional<LXShortcutRecord> result = LXShortcutRecordForEvent(row.event);
        if (!row.identifier) {
            EXPECT_FALSE(result.has_value());
            continue;
        }
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->value(QStringLiteral("identifier")), QString::fromUtf8(row.identifier));
        EXPECT_EQ(result->value(QStringLiteral("title")), QString::fromUtf8(row.title));
        EXPECT_EQ(result->value(QStringLiteral("keyCode")).toUInt(), row.event.keyCode);
        EXPECT_EQ(result->value(QStringLiteral("modifiers")).toUInt(), LXCarbonModifiersForEvent(row.event));
    }
}

// Codes 54 through 63 count as modifier keys; 50 to 53 and 64 to 66 do not.
TEST(RecordingShortcuts, ModifierKeyCodes) {
    for (quint16 code = 50; code <= 66; ++code)
        EXPECT_EQ(LXKeyCodeIsModifier(code), code >= 54 && code <= 63) << code;
}

// A record is kept only when identifier and title are non-empty strings and the key code is a
// whole number from 0 to 65535 stored as a number. Strings and booleans are rejected as key codes.
// Modifiers must be present and non-zero, without the caps-lock or high bit. Non-map entries are
// dropped.
TEST(RecordingShortcuts, SanitisingKeepsTheFirstValidRecords) {
    const QVariantList stored = {
        record(QStringLiteral("custom-40-768"), QStringLiteral("⇧⌘K"), 40, 768),
        record(QStringLiteral("no-modifiers"), QStringLiteral("x"), 1, QVariant()),
        record(QStringLiteral("empty-title"), QStringLiteral(""), 1, 256),
        record(QStringLiteral("custom-40-768"), QStringLiteral("second"), 40, 768),
        record(QStringLiteral("text-code"), QStringLiteral("x"), QStringLiteral("40"), 256),
        record(QStringLiteral("bool-code"), QStringLiteral("x"), true, 256),
        record(QStringLiteral("negative"), QStringLiteral("x"), -1, 256),
        record(QStringLiteral("fraction"), QStringLiteral("x"), 40.5, 256),
        record(QStringLiteral("huge"), QStringLiteral("x"), 1e300, 256),
        record(QStringLiteral("wider-than-a-key-code"), QStringLiteral("x"), 65536, 256),
        record(QStringLiteral("caps-lock-bit"), QStringLiteral("x"), 40, 256 | 1024),
        record(QStringLiteral("high-bit"), QStringLiteral("x"), 40, 0x80000000u | 256),
        record(QStringLiteral("no-modifier"), QStringLiteral("x"), 40, 0),
        record(QStringLiteral("custom-65535-6912"), QStringLiteral("widest"), 65535, 6912),
        record(5, QStringLiteral("x"), 1, 256),
        QStringLiteral("not a record"),
        record(QStringLiteral("custom-49-6144"), QStringLiteral("⌃⌥Space"), 49.0, 6144),
    };
    QVariantMap withExtra = record(QStringLiteral("extra"), QStringLiteral("e"), 2, 512);
    withExtra.insert(QStringLiteral("color"), QStringLiteral("red"));
    QVariantList all = stored;
    all.append(withExtra);

    // Only the first record with a given identifier is kept, so the second custom-40-768 is
    // dropped.
    const QList<LXShortcutRecord> kept = LXSanitizeShortcutRecords(all);
    EXPECT_EQ(identifiers(kept),
              (QStringList{"custom-40-768", "custom-65535-6912", "custom-49-6144", "extra"}));
    EXPECT_EQ(kept[0].value(QStringLiteral("title")), QStringLiteral("⇧⌘K"));
    // A whole-valued double key code comes back as quint32, and unknown fields such as color are
    // dropped.
    EXPECT_EQ(kept[2].value(QStringLiteral("keyCode")), QVariant(quint32(49)));
    EXPECT_EQ(kept[3].keys(), (QStringList{"identifier", "keyCode", "modifiers", "title"}));
    // A QVariant that is not a list gives no records.
    EXPECT_TRUE(LXSanitizeShortcutRecords(QVariant()).isEmpty());
}

TEST(RecordingShortcuts, StoredRecordsAndDisplayNames) {
    platform::Defaults &d = platform::Defaults::standard();
    // Values under the key that are not lists read as no records.
    for (const QVariant &odd : {QVariant(QStringLiteral("text")), QVariant(QVariantMap{{"a", 1}})}) {
        d.set(LXCustomShortcutsPreferenceKey, odd);
        EXPECT_TRUE(LXShortcutCustomRecords().isEmpty());
    }

    // Saving sanitises first, so the empty-title record never reaches Defaults and only one entry
    // is stored.
    LXShortcutSaveCustomRecords(
        QVariantList{record(QStringLiteral("custom-40-768"), QStringLiteral("⇧⌘K"), 40, 768),
                     record(QStringLiteral("dropped"), QStringLiteral(""), 1, 1)});
    EXPECT_EQ(d.list(LXCustomShortcutsPreferenceKey)->size(), 1);
    EXPECT_EQ(identifiers(LXShortcutCustomRecords()), QStringList{"custom-40-768"});
    EXPECT_TRUE(LXShortcutCustomRecordForIdentifier(QStringLiteral("custom-40-768")).has_value());
    // Lookup by identifier only searches custom records, so the built-in fn gives nothing.
    EXPECT_FALSE(LXShortcutCustomRecordForIdentifier(QStringLiteral("fn")).has_value());

    struct Row {
        const char *identifier;
        const char *title;
    };
    // "fn", and an identifier the shell does not know, are watched as Right Control.
    const Row rows[] = {{"left-control", "左 Ctrl"},
                        {"custom-40-768", "Shift+Super+K"},
                        {"fn", "右 Ctrl"},
                        {"custom-1-1", "右 Ctrl"},
                        {"", "右 Ctrl"}};
    for (const Row &row : rows)
        EXPECT_EQ(LXShortcutDisplayNameForIdentifier(QString::fromUtf8(row.identifier)),
                  QString::fromUtf8(row.title));
}
