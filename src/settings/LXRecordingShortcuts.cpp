#include "settings/LXRecordingShortcuts.h"

#include "platform/Defaults.h"
#include "platform/Json.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace {

const QString kDefaultTitle = QStringLiteral("Fn / 🌐");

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

} // namespace

const QList<LXShortcutRecord> &LXShortcutBuiltInOptions() {
    static const QList<LXShortcutRecord> options = [] {
        QList<LXShortcutRecord> list;
        const std::pair<const char *, const char *> rows[] = {
            {"fn", "Fn / 🌐"},
            {"left-option", "左 Option"},
            {"right-option", "右 Option"},
            {"left-control", "左 Control"},
            {"right-control", "右 Control"},
        };
        for (const auto &[identifier, title] : rows)
            list.append({{QStringLiteral("identifier"), QString::fromUtf8(identifier)},
                         {QStringLiteral("title"), QString::fromUtf8(title)}});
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
    for (const LXShortcutRecord &option : LXShortcutBuiltInOptions()) {
        if (option.value(QStringLiteral("identifier")).toString() == identifier)
            return true;
    }
    return false;
}

QString LXShortcutIdentifierForBuiltInTitle(const QString &title) {
    for (const LXShortcutRecord &option : LXShortcutBuiltInOptions()) {
        if (option.value(QStringLiteral("title")).toString() == title)
            return option.value(QStringLiteral("identifier")).toString();
    }
    return QStringLiteral("");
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

QString LXShortcutDisplayNameForIdentifier(const QString &identifier) {
    for (const LXShortcutRecord &option : LXShortcutBuiltInOptions()) {
        if (option.value(QStringLiteral("identifier")).toString() == identifier)
            return option.value(QStringLiteral("title")).toString();
    }
    if (const std::optional<LXShortcutRecord> record = LXShortcutCustomRecordForIdentifier(identifier))
        return record->value(QStringLiteral("title")).toString();
    return kDefaultTitle;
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
    QString title;
    if (mask & LXShortcutModifierControl)
        title += QStringLiteral("⌃");
    if (mask & LXShortcutModifierOption)
        title += QStringLiteral("⌥");
    if (mask & LXShortcutModifierShift)
        title += QStringLiteral("⇧");
    if (mask & LXShortcutModifierCommand)
        title += QStringLiteral("⌘");
    title += keyTitle;
    return LXShortcutRecord{
        {QStringLiteral("identifier"), QStringLiteral("custom-%1-%2").arg(event.keyCode).arg(mask)},
        {QStringLiteral("title"), title},
        {QStringLiteral("keyCode"), quint32(event.keyCode)},
        {QStringLiteral("modifiers"), mask},
    };
}
