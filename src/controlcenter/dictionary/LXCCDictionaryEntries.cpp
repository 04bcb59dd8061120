/*
 * Turns dictionary entries into canonical form and converts them to and from the stored text.
 * Every function passes entries through LXCCCanonicalDictionaryEntry, so a rule always reads back
 * with the single "->" separator, and extracting its two sides only has to look for that. Saving
 * writes the text without repeats to the standard defaults and then prepares recognition from the
 * same text.
 */
#include "controlcenter/dictionary/LXCCDictionaryEntries.h"

#include "platform/Defaults.h"
#include "platform/Text.h"
#include "settings/LXPersonalDictionary.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <array>

namespace {

const QString ruleSeparator = QStringLiteral("->");

QString ruleText(const QString &wrong, const QString &right) {
    // A canonical rule has exactly one space on each side of "->".
    return QStringLiteral("%1 -> %2").arg(wrong, right);
}

} // namespace

QString LXCCCanonicalDictionaryEntry(const QString &entry) {
    const QString trimmed = platform::trimmed(entry);
    // An entry of only whitespace becomes an empty, non-null string, which callers drop.
    if (trimmed.isEmpty())
        return QStringLiteral("");
    static const std::array<QString, 5> separators{ruleSeparator, QStringLiteral("→"), QStringLiteral("=>"),
                                                   QStringLiteral("－＞"), QStringLiteral("＝＞")};
    // The separators are tried in array order, each only at its first occurrence, and the first
    // with text on both sides wins. Example: for "x=>y->", "->" has nothing after it and "→" is
    // absent, so "=>" gives "x -> y->".
    for (const QString &separator : separators) {
        const qsizetype at = trimmed.indexOf(separator);
        if (at < 0)
            continue;
        const QString wrong = platform::trimmed(trimmed.left(at));
        const QString right = platform::trimmed(trimmed.mid(at + separator.size()));
        if (!wrong.isEmpty() && !right.isEmpty())
            return ruleText(wrong, right);
    }
    // Without a usable separator the trimmed entry stays a term, separators and all, for example
    // "-> y".
    return trimmed;
}

std::optional<std::pair<QString, QString>> LXCCDictionaryCorrectionComponents(const QString &entry) {
    const QString canonical = LXCCCanonicalDictionaryEntry(entry);
    // Only "->" is searched for, because the canonical form has already rewritten the other
    // separators.
    const qsizetype at = canonical.indexOf(ruleSeparator);
    if (at < 0)
        return std::nullopt;
    QString wrong = platform::trimmed(canonical.left(at));
    QString right = platform::trimmed(canonical.mid(at + ruleSeparator.size()));
    // A term that still holds "->" with one empty side, such as "-> y", is not a rule.
    if (wrong.isEmpty() || right.isEmpty())
        return std::nullopt;
    return std::make_pair(std::move(wrong), std::move(right));
}

QString LXCCDictionaryDisplayEntry(const QString &entry) {
    if (const auto rule = LXCCDictionaryCorrectionComponents(entry))
        return QStringLiteral("%1 → %2").arg(rule->first, rule->second);
    return LXCCCanonicalDictionaryEntry(entry);
}

QStringList LXCCDictionaryEntriesFromText(const QString &text) {
    QStringList entries;
    // The text is split into lines by LXPersonalDictionaryTextLines.
    for (const QString &line : LXPersonalDictionaryTextLines(text)) {
        QString entry = LXCCCanonicalDictionaryEntry(line);
        if (!entry.isEmpty())
            entries.append(std::move(entry));
    }
    return entries;
}

QString LXCCDictionaryTextForEntries(const QStringList &entries) {
    QStringList kept;
    for (const QString &entry : entries) {
        QString canonical = LXCCCanonicalDictionaryEntry(entry);
        // Repeats are compared after canonical form, so "a=>b" and "a -> b" are kept once, at the
        // first one's position.
        if (!canonical.isEmpty() && !kept.contains(canonical))
            kept.append(std::move(canonical));
    }
    // There is no line feed after the last entry, and an empty list gives an empty string.
    return kept.join(u'\n');
}

QStringList LXCCDictionaryEntries() {
    return LXCCDictionaryEntriesFromText(LXDefault(LXPersonalDictionaryKey, QStringLiteral("")));
}

void LXCCSaveDictionaryEntries(const QStringList &entries) {
    const QString text = LXCCDictionaryTextForEntries(entries);
    platform::Defaults::standard().set(LXPersonalDictionaryKey, text);
    // The defaults are written first, then the recognition dictionary is prepared from the same
    // text.
    LXPrepareRecognitionDictionary(text);
}
