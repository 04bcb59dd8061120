#pragma once

#include <QString>

namespace platform {

// White space and line breaks removed from both ends: the Unicode separators, tab,
// U+000A to U+000D and U+0085. A null text stays null.
QString trimmed(const QString &text);

// The text, or the empty text when it is absent (null).
inline QString orEmpty(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// True when the text is absent, empty or made only of the characters trimmed() removes.
bool isBlank(const QString &text);

// The text without any leading or trailing `c` ("//a/b//" without '/' gives "a/b").
QString strippedOf(const QString &text, QChar c);

// The first (last) at most `maxUnits` UTF-16 code units, one unit fewer where the cut
// would split a surrogate pair, so the result is always valid text.
QString prefixUtf16(const QString &text, qsizetype maxUnits);
QString suffixUtf16(const QString &text, qsizetype maxUnits);

} // namespace platform
