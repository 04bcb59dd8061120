#pragma once

#include "settings/LXSettingsKeys.h"

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The personal dictionary: one entry a line, either a term recognition should expect or a
// correction "wrong -> right" (also "=>" and "→"). Parsed once per save into an immutable
// snapshot that is shared between threads.

struct LXRecognitionDictionaryEntry {
    QString term;    // the term, or the right form of a correction
    QString wrong;   // empty for a term
    QString correct; // empty for a term
    bool correction = false;
    bool priorityTerm = false; // holds an ASCII letter or digit; always set for a correction
};

struct LXRecognitionDictionarySnapshot {
    // Corrections whose both sides are at most 80 units, in line order.
    QList<LXRecognitionDictionaryEntry> correctionEntries;
    QList<LXRecognitionDictionaryEntry> priorityEntries;
    QList<LXRecognitionDictionaryEntry> ordinaryEntries;
    // Lower-cased wrong form to right form, for every correction kept.
    QMap<QString, QString> correctionByIdentity;
    // Matches every wrong form, case-insensitively; absent when there is no correction.
    std::optional<QRegularExpression> correctionExpression;
};

using LXRecognitionDictionarySnapshotRef = std::shared_ptr<const LXRecognitionDictionarySnapshot>;

LXRecognitionDictionarySnapshotRef LXRecognitionBuildSnapshot(const QString &dictionary);

// Makes the text's snapshot the one every recognizer uses from now on.
void LXPrepareRecognitionDictionary(const QString &dictionary);
// The prepared snapshot; an empty dictionary is prepared when none was.
LXRecognitionDictionarySnapshotRef LXRecognitionCurrentPreparedSnapshot();
// The snapshot of a given text, from the prepared one or a one-entry cache when they match.
LXRecognitionDictionarySnapshotRef LXRecognitionSnapshot(const QString &dictionary);

// The corrections applied in one left-to-right pass; the right form is inserted as written.
QString LXApplyExplicitRecognitionCorrectionsWithSnapshot(const QString &text,
                                                          const LXRecognitionDictionarySnapshotRef &snapshot);
QString LXApplyPreparedExplicitRecognitionCorrections(const QString &text);
QString LXApplyExplicitRecognitionCorrections(const QString &text, const QString &dictionary);

// Helpers of the parser.
// The text cut at every line break (U+000A to U+000D, U+0085, U+2028, U+2029); "\r\n"
// leaves an empty line between its two breaks.
QStringList LXPersonalDictionaryTextLines(const QString &text);
QString LXRecognitionTrimmedString(const QString &text);
// The whole text when it fits, else the first `maxUnits` units widened to whole graphemes.
QString LXRecognitionComposedPrefix(const QString &text, qsizetype maxUnits);
struct LXTextRange {
    qsizetype location = 0;
    qsizetype length = 0;
};
std::optional<LXTextRange> LXRecognitionCorrectionSeparatorRange(const QString &line);
QString LXRecognitionCorrectionPattern(const QString &wrong);
bool LXRecognitionContainsPriorityCharacter(const QString &text);
bool LXRecognitionIsASCIIWordCharacter(char16_t unit);
