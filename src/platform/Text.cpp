/*
 * Trimming and surrogate-aware truncation helpers for QString: trimmed() and isBlank() rely on
 * QString::trimmed, and the others compute bounds and return a substring.
 */
#include "platform/Text.h"

namespace platform {

// QChar::isSpace covers exactly the separator categories plus U+0009..U+000D and U+0085,
// which is the set the system trims everywhere.
QString trimmed(const QString &text) {
    return text.trimmed();
}

bool isBlank(const QString &text) {
    return text.trimmed().isEmpty();
}

QString strippedOf(const QString &text, QChar c) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == c)
        ++begin;
    while (end > begin && text[end - 1] == c)
        --end;
    return text.mid(begin, end - begin);
}

QString prefixUtf16(const QString &text, qsizetype maxUnits) {
    // A null text stays null; any other text gives the empty text.
    if (maxUnits <= 0)
        return text.isNull() ? QString() : QStringLiteral("");
    if (text.size() <= maxUnits)
        return text;
    qsizetype end = maxUnits;
    // For "a😀" (a, high, low) and maxUnits 2, the cut would fall between high and low, so end
    // drops to 1 and the result is "a".
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

QString suffixUtf16(const QString &text, qsizetype maxUnits) {
    if (maxUnits <= 0)
        return text.isNull() ? QString() : QStringLiteral("");
    if (text.size() <= maxUnits)
        return text;
    qsizetype start = text.size() - maxUnits;
    if (text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
        ++start;
    return text.mid(start);
}

} // namespace platform
