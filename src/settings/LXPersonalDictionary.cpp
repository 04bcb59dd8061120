/*
 * Parses the personal dictionary text into immutable snapshots of terms and corrections, caches
 * them, and applies the corrections to recognized text. LXRecognitionBuildSnapshot cuts the text
 * into lines and skips blank and comment lines. It splits each remaining line at its earliest
 * separator and builds both the entry lists and one case-insensitive alternation of every wrong
 * form. LXPrepareRecognitionDictionary installs a snapshot as the prepared one, and
 * LXRecognitionSnapshot reuses it or a one-entry cache when the text matches. All cache state sits
 * behind one mutex.
 */
#include "settings/LXPersonalDictionary.h"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <mutex>

namespace {

// Lines are cut to this many UTF-16 units before parsing, or a few more when unit 160 falls inside
// a grapheme.
constexpr qsizetype kLineLimit = 160;
// Terms and correction sides longer than this are left out of the entry lists, but long
// corrections still reach correctionByIdentity and the match expression, which are filled before
// this check.
constexpr qsizetype kEntryLimit = 80;

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Two slots, each pairing a source text with the snapshot built from it: the prepared one and a
// one-entry cache of the last text LXRecognitionSnapshot was asked for, so lookups compare texts.
struct PreparedState {
    std::mutex mutex;
    QString preparedDictionary;
    LXRecognitionDictionarySnapshotRef preparedSnapshot;
    QString cachedDictionary;
    LXRecognitionDictionarySnapshotRef cachedSnapshot;
};

PreparedState &preparedState() {
    static PreparedState state;
    return state;
}

} // namespace

QStringList LXPersonalDictionaryTextLines(const QString &text) {
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one past the end so the last segment is emitted without a trailing break:
    // "a\nb" gives ["a", "b"], "a\n" gives ["a", ""], and empty text gives one empty line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text.at(i))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

QString LXRecognitionTrimmedString(const QString &text) {
    const QString t = text.trimmed();
    return t.isNull() ? QStringLiteral("") : t;
}

QString LXRecognitionComposedPrefix(const QString &text, qsizetype maxUnits) {
    if (text.size() <= maxUnits)
        return text;
    if (maxUnits <= 0)
        return QStringLiteral("");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // If maxUnits falls inside a grapheme, such as between a letter and its combining mark, the
    // cut moves forward to the grapheme's end, so the result may exceed maxUnits but never splits
    // one.
    finder.setPosition(maxUnits);
    qsizetype end = maxUnits;
    if (!finder.isAtBoundary()) {
        end = finder.toNextBoundary();
        if (end < 0)
            end = text.size();
    }
    return text.left(end);
}

std::optional<LXTextRange> LXRecognitionCorrectionSeparatorRange(const QString &line) {
    static const QString separators[] = {QStringLiteral("->"), QStringLiteral("=>"), QStringLiteral("→")};
    std::optional<LXTextRange> earliest;
    // The earliest separator wins whatever the list order: in "a => b -> c" the "=>" at 2 beats
    // "->" at 7, giving wrong "a" and right "b -> c"; the separators' first characters differ, so
    // they never tie.
    for (const QString &separator : separators) {
        const qsizetype at = line.indexOf(separator);
        if (at >= 0 && (!earliest || at < earliest->location))
            earliest = LXTextRange{at, separator.size()};
    }
    return earliest;
}

bool LXRecognitionIsASCIIWordCharacter(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'_';
}

bool LXRecognitionContainsPriorityCharacter(const QString &text) {
    // The underscore is excluded here though it counts as a word character for boundaries, so a
    // term of underscores and non-ASCII text is ordinary.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() != u'_' && LXRecognitionIsASCIIWordCharacter(c.unicode());
    });
}

QString LXRecognitionCorrectionPattern(const QString &wrong) {
    // Qt writes a NUL as "\0", which the engine reads as an octal escape together with up
    // to two digits that follow; "\x{0}" stands for the NUL alone.
    QStringList parts = wrong.split(QChar(0));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    const QString escaped = parts.join(QStringLiteral("\\x{0}"));
    if (escaped.isEmpty())
        return QStringLiteral("");
    // Guards go only on ends that are ASCII word characters: "C++" gets a lookbehind but no
    // lookahead, so it matches inside "C++x" yet not inside "ABC++".
    const bool leadingWord = LXRecognitionIsASCIIWordCharacter(wrong.front().unicode());
    const bool trailingWord = LXRecognitionIsASCIIWordCharacter(wrong.back().unicode());
    return (leadingWord ? QStringLiteral("(?<![A-Za-z0-9_])") : QString()) + QStringLiteral("(?:") + escaped +
           QStringLiteral(")") + (trailingWord ? QStringLiteral("(?![A-Za-z0-9_])") : QString());
}

LXRecognitionDictionarySnapshotRef LXRecognitionBuildSnapshot(const QString &dictionary) {
    auto snapshot = std::make_shared<LXRecognitionDictionarySnapshot>();
    QList<LXRecognitionDictionaryEntry> entries;
    QSet<QString> seenWrongForms;
    QStringList patterns;

    for (const QString &rawLine : LXPersonalDictionaryTextLines(dictionary)) {
        const QString trimmedLine = LXRecognitionTrimmedString(rawLine);
        if (trimmedLine.isEmpty() || trimmedLine.startsWith(QLatin1Char('#')) ||
            trimmedLine.startsWith(QLatin1String("//")))
            continue;
        const QString line = LXRecognitionComposedPrefix(trimmedLine, kLineLimit);
        const std::optional<LXTextRange> separator = LXRecognitionCorrectionSeparatorRange(line);
        // A line without a separator is a whole term, a priority one if it holds an ASCII letter
        // or digit.
        if (!separator) {
            entries.append({line, QStringLiteral(""), QStringLiteral(""), false,
                            LXRecognitionContainsPriorityCharacter(line)});
            continue;
        }
        const QString wrong = LXRecognitionTrimmedString(line.left(separator->location));
        const QString right = LXRecognitionTrimmedString(line.mid(separator->location + separator->length));
        // A correction with an empty side, such as "-> x", is dropped entirely, not kept as a
        // term.
        if (wrong.isEmpty() || right.isEmpty())
            continue;
        // Wrong forms are deduplicated case-insensitively and the first line wins: after "Teh ->
        // the", a later "teh -> THE" is skipped.
        const QString identity = wrong.toLower();
        if (seenWrongForms.contains(identity))
            continue;
        seenWrongForms.insert(identity);
        snapshot->correctionByIdentity.insert(identity, right);
        const QString pattern = LXRecognitionCorrectionPattern(wrong);
        if (!pattern.isEmpty())
            patterns.append(pattern);
        entries.append({right, wrong, right, true, true});
    }

    // Corrections claim their lower-cased right forms first, so a term line repeating one in any
    // case is skipped, and among term lines the first spelling wins.
    QSet<QString> taken;
    for (const LXRecognitionDictionaryEntry &entry : entries) {
        if (entry.correction && entry.wrong.size() <= kEntryLimit && entry.correct.size() <= kEntryLimit) {
            snapshot->correctionEntries.append(entry);
            taken.insert(entry.correct.toLower());
        }
    }
    for (const LXRecognitionDictionaryEntry &entry : entries) {
        if (entry.correction || entry.term.isEmpty() || entry.term.size() > kEntryLimit)
            continue;
        const QString identity = entry.term.toLower();
        if (taken.contains(identity))
            continue;
        taken.insert(identity);
        (entry.priorityTerm ? snapshot->priorityEntries : snapshot->ordinaryEntries).append(entry);
    }

    // Longest first, so that at one position the longer wrong form wins; equal lengths keep
    // their line order.
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    const QString joined = patterns.join(QLatin1Char('|'));
    // With no patterns, or an invalid combined expression, correctionExpression stays absent and
    // this snapshot applies no corrections.
    if (!joined.isEmpty()) {
        QRegularExpression expression(joined, QRegularExpression::CaseInsensitiveOption);
        if (expression.isValid())
            snapshot->correctionExpression = expression;
    }
    return snapshot;
}

void LXPrepareRecognitionDictionary(const QString &dictionary) {
    const QString text = dictionary.isNull() ? QStringLiteral("") : dictionary;
    // The parse runs before the lock is taken; the lock covers only the swap of both slots to the
    // new snapshot.
    LXRecognitionDictionarySnapshotRef snapshot = LXRecognitionBuildSnapshot(text);
    PreparedState &state = preparedState();
    std::lock_guard lock(state.mutex);
    state.preparedDictionary = text;
    state.preparedSnapshot = snapshot;
    state.cachedDictionary = text;
    state.cachedSnapshot = snapshot;
}

LXRecognitionDictionarySnapshotRef LXRecognitionCurrentPreparedSnapshot() {
    PreparedState &state = preparedState();
    std::lock_guard lock(state.mutex);
    // Lazily prepares the empty dictionary so callers get a non-null snapshot even before any
    // save.
    if (!state.preparedSnapshot) {
        state.preparedDictionary = QStringLiteral("");
        state.preparedSnapshot = LXRecognitionBuildSnapshot(state.preparedDictionary);
    }
    return state.preparedSnapshot;
}

LXRecognitionDictionarySnapshotRef LXRecognitionSnapshot(const QString &dictionary) {
    const QString text = dictionary.isNull() ? QStringLiteral("") : dictionary;
    PreparedState &state = preparedState();
    std::lock_guard lock(state.mutex);
    // Prepared slot first, then the cache; only a miss in both parses the text, under the lock,
    // replacing the cache, so alternating two unprepared texts rebuilds each time.
    if (state.preparedSnapshot && state.preparedDictionary == text)
        return state.preparedSnapshot;
    if (state.cachedSnapshot && state.cachedDictionary == text)
        return state.cachedSnapshot;
    state.cachedDictionary = text;
    state.cachedSnapshot = LXRecognitionBuildSnapshot(text);
    return state.cachedSnapshot;
}

QString
LXApplyExplicitRecognitionCorrectionsWithSnapshot(const QString &text,
                                                  const LXRecognitionDictionarySnapshotRef &snapshot) {
    if (text.isEmpty())
        return text.isNull() ? QStringLiteral("") : text;
    if (!snapshot || !snapshot->correctionExpression || snapshot->correctionByIdentity.isEmpty())
        return text;

    QString result;
    qsizetype copiedUpTo = 0;
    bool matchedAny = false;
    // Each match is looked up by its lower-cased text: with "teh -> the", "Teh cat" matches "Teh"
    // and gives "the cat"; a match whose lower-cased form is no key is copied back as matched.
    QRegularExpressionMatchIterator matches = snapshot->correctionExpression->globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString matched = match.captured(0);
        result += QStringView(text).mid(copiedUpTo, match.capturedStart(0) - copiedUpTo);
        result += snapshot->correctionByIdentity.value(matched.toLower(), matched);
        copiedUpTo = match.capturedEnd(0);
        matchedAny = true;
    }
    if (!matchedAny)
        return text;
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

QString LXApplyPreparedExplicitRecognitionCorrections(const QString &text) {
    // Uses the prepared snapshot regardless of any text; LXApplyExplicitRecognitionCorrections
    // instead looks a snapshot up by dictionary text.
    return LXApplyExplicitRecognitionCorrectionsWithSnapshot(text, LXRecognitionCurrentPreparedSnapshot());
}

QString LXApplyExplicitRecognitionCorrections(const QString &text, const QString &dictionary) {
    return LXApplyExplicitRecognitionCorrectionsWithSnapshot(text, LXRecognitionSnapshot(dictionary));
}
