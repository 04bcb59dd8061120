#include "settings/LXRecordingShortcuts.h"

#include "platform/Defaults.h"
#include "platform/Json.h"

#include <QHash>
#include <QSet>

#include <array>

#include <cmath>

namespace {

const QHash<quint16, QString> &keyTitles() {
    static const QHash<quint16, QString> titles = [] {
        QHash<quint16, QString> t;
        for (int i = 0; i < 26; ++i)
            t.insert(platform::letterKeyCodes()[i], QString(QChar(u'A' + i)));
        for (int i = 0; i < 10; ++i)
            t.insert(platform::digitKeyCodes()[i], QString::number(i));
        for (int i = 0; i < 20; ++i)
            t.insert(platform::functionKeyCodes()[i], QStringLiteral("F%1").arg(i + 1));
        const std::pair<quint16, const char *> named[] = {
            {49, "Space"}, {36, "Return"},   {48, "Tab"},        {51, "Delete"}, {117, "⌦"},
            {123, "←"},    {124, "→"},       {126, "↑"},         {125, "↓"},     {115, "Home"},
            {119, "End"},  {116, "Page Up"}, {121, "Page Down"},
        };
        for (const auto &[code, title] : named)
            t.insert(code, QString::fromUtf8(title));
        return t;
    }();
    return titles;
}

// A stored key code or mask: an integral number that fits 32 bits unsigned. Anything else
// (a boolean, a fraction, a negative or out-of-range number) would name another key once
// converted, so such a record is dropped.
std::optional<quint32> storedUnsigned32(const QVariant &value) {
    if (!platform::json::isNumber(value))
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || number > 4294967295.0 || std::floor(number) != number)
        return std::nullopt;
    return static_cast<quint32>(number);
}

// What a recording can produce: a 16-bit virtual key code, and a mask of at least one of
// the four modifiers and nothing else. A wider code or another bit (Caps Lock, say) would
// register a different hot key from the one the title names; no modifier, a bare key.
bool isRecordedCombination(quint32 keyCode, quint32 modifiers) {
    constexpr quint32 known = LXShortcutModifierControl | LXShortcutModifierOption | LXShortcutModifierShift |
                              LXShortcutModifierCommand;
    return keyCode <= 0xFFFF && modifiers != 0 && (modifiers & ~known) == 0;
}

QString stringOrEmpty(const QVariant &value) {
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("");
}

const QString kFnIdentifier = QStringLiteral("fn");
// The title "fn" had when it was offered; X11 never sees the Fn key.
const QString kFormerFnTitle = QStringLiteral("Fn / 🌐");

// The modifier keys offered alone, with the names a PC keyboard gives them and the titles
// they had before, which a lookup by title still accepts. Right Control, the registered
// key, comes first: a list falls back to its first entry.
struct BuiltInKey {
    const char *identifier;
    const char *title;
    const char *formerTitle;
};

const std::array<BuiltInKey, 4> &builtInKeys() {
    static const std::array<BuiltInKey, 4> keys = {{
        {"right-control", "右 Ctrl", "右 Control"},
        {"left-control", "左 Ctrl", "左 Control"},
        {"left-option", "左 Alt", "左 Option"},
        {"right-option", "右 Alt", "右 Option"},
    }};
    return keys;
}

const BuiltInKey *builtInKey(const QString &identifier) {
    for (const BuiltInKey &key : builtInKeys())
        if (identifier == QLatin1String(key.identifier))
            return &key;
    return nullptr;
}

struct Modifier {
    quint32 mask;
    const char *symbol; // in stored titles
    const char *name;   // shown
};

// In the order titles name them. Command is the Super key here.
constexpr std::array<Modifier, 4> kModifiers = {{
    {LXShortcutModifierControl, "⌃", "Ctrl"},
    {LXShortcutModifierOption, "⌥", "Alt"},
    {LXShortcutModifierShift, "⇧", "Shift"},
    {LXShortcutModifierCommand, "⌘", "Super"},
}};

QString modifierSymbols(quint32 mask) {
    QString symbols;
    for (const Modifier &modifier : kModifiers)
        if (mask & modifier.mask)
            symbols += QString::fromUtf8(modifier.symbol);
    return symbols;
}

QStringList modifierNames(quint32 mask) {
    QStringList names;
    for (const Modifier &modifier : kModifiers)
        if (mask & modifier.mask)
            names.append(QString::fromLatin1(modifier.name));
    return names;
}

// The key as a PC keyboard labels it: code 51, "Delete" in stored titles, is Backspace
// there, and 117, "⌦", is Delete. A key outside the table keeps the characters it was
// stored with.
QString keyDisplayTitle(quint16 keyCode, const QString &storedKeyTitle) {
    if (keyCode == 51)
        return QStringLiteral("Backspace");
    if (keyCode == 117)
        return QStringLiteral("Delete");
    const auto it = keyTitles().constFind(keyCode);
    return it != keyTitles().constEnd() ? *it : storedKeyTitle;
}

} // namespace

const QList<LXShortcutRecord> &LXShortcutBuiltInOptions() {
    static const QList<LXShortcutRecord> options = [] {
        QList<LXShortcutRecord> list;
        for (const BuiltInKey &key : builtInKeys())
            list.append({{QStringLiteral("identifier"), QString::fromLatin1(key.identifier)},
                         {QStringLiteral("title"), QString::fromUtf8(key.title)}});
        return list;
    }();
    return options;
}

QStringList LXShortcutBuiltInTitles() {
    QStringList titles;
    for (const LXShortcutRecord &option : LXShortcutBuiltInOptions())
        titles.append(option.value(QStringLiteral("title")).toString());
    return titles;
}

bool LXShortcutIdentifierIsBuiltIn(const QString &identifier) {
    return identifier == kFnIdentifier || builtInKey(identifier) != nullptr;
}

QString LXShortcutIdentifierForBuiltInTitle(const QString &title) {
    for (const BuiltInKey &key : builtInKeys()) {
        if (title == QString::fromUtf8(key.title) || title == QString::fromUtf8(key.formerTitle))
            return QString::fromLatin1(key.identifier);
    }
    return title == kFormerFnTitle ? kFnIdentifier : QStringLiteral("");
}

QList<LXShortcutRecord> LXSanitizeShortcutRecords(const QVariant &records) {
    QList<LXShortcutRecord> kept;
    if (records.typeId() != QMetaType::QVariantList)
        return kept;
    QSet<QString> taken;
    for (const QVariant &element : records.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap record = element.toMap();
        const QString identifier = stringOrEmpty(record.value(QStringLiteral("identifier")));
        const QString title = stringOrEmpty(record.value(QStringLiteral("title")));
        const std::optional<quint32> keyCode = storedUnsigned32(record.value(QStringLiteral("keyCode")));
        const std::optional<quint32> modifiers = storedUnsigned32(record.value(QStringLiteral("modifiers")));
        if (identifier.isEmpty() || title.isEmpty() || !keyCode || !modifiers ||
            !isRecordedCombination(*keyCode, *modifiers) || taken.contains(identifier))
            continue;
        taken.insert(identifier);
        kept.append({
            {QStringLiteral("identifier"), identifier},
            {QStringLiteral("title"), title},
            {QStringLiteral("keyCode"), *keyCode},
            {QStringLiteral("modifiers"), *modifiers},
        });
    }
    return kept;
}

QList<LXShortcutRecord> LXShortcutCustomRecords() {
    return LXSanitizeShortcutRecords(platform::Defaults::standard().object(LXCustomShortcutsPreferenceKey));
}

void LXShortcutSaveCustomRecords(const QVariant &records) {
    QVariantList stored;
    for (const LXShortcutRecord &record : LXSanitizeShortcutRecords(records))
        stored.append(record);
    platform::Defaults::standard().set(LXCustomShortcutsPreferenceKey, stored);
}

std::optional<LXShortcutRecord> LXShortcutCustomRecordForIdentifier(const QString &identifier) {
    for (const LXShortcutRecord &record : LXShortcutCustomRecords()) {
        if (record.value(QStringLiteral("identifier")).toString() == identifier)
            return record;
    }
    return std::nullopt;
}

QString LXShortcutDisplayTitle(const LXShortcutRecord &record) {
    const QString stored = record.value(QStringLiteral("title")).toString();
    const quint32 keyCode = record.value(QStringLiteral("keyCode")).toUInt();
    const quint32 modifiers = record.value(QStringLiteral("modifiers")).toUInt();
    const QString symbols = modifierSymbols(modifiers);
    // A title we did not make (edited by hand, say) is shown as it was stored.
    if (stored.size() <= symbols.size() || !stored.startsWith(symbols))
        return stored;
    QStringList parts = modifierNames(modifiers);
    parts.append(keyDisplayTitle(quint16(keyCode), stored.mid(symbols.size())));
    return parts.join(QLatin1Char('+'));
}

QString LXShortcutDisplayNameForIdentifier(const QString &identifier) {
    if (const BuiltInKey *key = builtInKey(identifier))
        return QString::fromUtf8(key->title);
    if (const std::optional<LXShortcutRecord> record = LXShortcutCustomRecordForIdentifier(identifier))
        return LXShortcutDisplayTitle(*record);
    // "fn", and anything the shell does not know, is watched as Right Control.
    return QString::fromUtf8(builtInKey(QStringLiteral("right-control"))->title);
}

bool LXKeyCodeIsModifier(quint16 keyCode) {
    return keyCode >= 54 && keyCode <= 63;
}

quint32 LXCarbonModifiersForEvent(const platform::KeyEvent &event) {
    quint32 mask = 0;
    if (event.modifierFlags & platform::keyflags::Control)
        mask |= LXShortcutModifierControl;
    if (event.modifierFlags & platform::keyflags::Option)
        mask |= LXShortcutModifierOption;
    if (event.modifierFlags & platform::keyflags::Shift)
        mask |= LXShortcutModifierShift;
    if (event.modifierFlags & platform::keyflags::Command)
        mask |= LXShortcutModifierCommand;
    return mask;
}

QString LXShortcutKeyTitle(const platform::KeyEvent &event) {
    const auto it = keyTitles().constFind(event.keyCode);
    if (it != keyTitles().constEnd())
        return *it;
    const QString typed = event.charactersIgnoringModifiers.trimmed().toUpper();
    return typed.isNull() ? QStringLiteral("") : typed;
}

std::optional<LXShortcutRecord> LXShortcutRecordForEvent(const platform::KeyEvent &event) {
    if (event.type != platform::KeyEvent::Type::KeyDown || LXKeyCodeIsModifier(event.keyCode))
        return std::nullopt;
    const quint32 mask = LXCarbonModifiersForEvent(event);
    if (mask == 0)
        return std::nullopt;
    const QString keyTitle = LXShortcutKeyTitle(event);
    if (keyTitle.isEmpty())
        return std::nullopt;
    const QString title = modifierSymbols(mask) + keyTitle;
    return LXShortcutRecord{
        {QStringLiteral("identifier"), QStringLiteral("custom-%1-%2").arg(event.keyCode).arg(mask)},
        {QStringLiteral("title"), title},
        {QStringLiteral("keyCode"), quint32(event.keyCode)},
        {QStringLiteral("modifiers"), mask},
    };
}
