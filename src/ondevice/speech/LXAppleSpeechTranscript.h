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

// Joins two pieces. When `next` starts by saying the end of `previous` again (word for word
// but for one word read differently, added or left out), that stretch appears once, in the
// later reading, and no word of either reading is lost. `outCount`, when given, receives the
// compact characters of the words said twice at such a join (0 for every other outcome).
QString LXMergeAppleSpeechTranscript(const QString &previous, const QString &next,
                                     qsizetype *outCount = nullptr);

// The last or first code unit is a sentence or clause mark, a space or a line break; true
// for an empty text.
bool LXTranscriptEndsWithBoundary(const QString &text);
bool LXTranscriptStartsWithBoundary(const QString &text);
qsizetype LXCommonPrefixLength(const QString &a, const QString &b);
// The largest k for which the last k code units of `a` are the first k of `b`, or 0.
qsizetype LXOverlapLength(const QString &a, const QString &b);
