#pragma once

#include "providers/LXTrimTranscript.h"

#include <QString>

// Joining the pieces of text the on-device recognizer hands out into one transcript, with
// repeated overlap removed. Every length, index and distance counts UTF-16 code units.

// Spaces, line breaks, tabs, quotes, brackets and the common Latin and CJK punctuation:
// what the compact form leaves out.
bool LXIsIgnoredTranscriptCharacter(QChar c);
// The text without its ignored characters.
QString LXCompactTranscript(const QString &text);

// Joins two pieces; `outCount`, when given, receives the number of compact characters
// dropped from `next` as fuzzy overlap (0 for every other outcome).
QString LXMergeAppleSpeechTranscript(const QString &previous, const QString &next,
                                     qsizetype *outCount = nullptr);

// Fuzzy overlap, in compact characters, between a late part of `previous` and the start of
// `next`, or 0: the search inside the earlier text's last 900 compact characters, and the
// search at the join.
qsizetype LXFuzzyAppleSpeechInternalTailOverlap(const QString &previous, const QString &next);
qsizetype LXFuzzyAppleSpeechBoundaryOverlap(const QString &previous, const QString &next);

// The text after its first `count` compact characters.
QString LXStringByDroppingCompactPrefix(const QString &text, qsizetype count);
// The last or first code unit is a sentence or clause mark, a space or a line break; true
// for an empty text.
bool LXTranscriptEndsWithBoundary(const QString &text);
bool LXTranscriptStartsWithBoundary(const QString &text);
qsizetype LXCommonPrefixLength(const QString &a, const QString &b);
// The largest k for which the last k code units of `a` are the first k of `b`, or 0.
qsizetype LXOverlapLength(const QString &a, const QString &b);
qsizetype LXLevenshteinDistance(const QString &a, const QString &b);
