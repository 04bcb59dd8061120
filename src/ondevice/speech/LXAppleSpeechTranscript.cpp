#include "ondevice/speech/LXAppleSpeechTranscript.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The ignored characters, sorted for a binary search.
constexpr char16_t kIgnored[] = {u'\t',     u'\n',     u'\r',     u' ',      u'!',      u'"',      u'\'',
                                 u'(',      u')',      u',',      u':',      u';',      u'<',      u'>',
                                 u'?',      u'[',      u']',      u'\u2018', u'\u2019', u'\u201C', u'\u201D',
                                 u'\u3001', u'\u3002', u'\u300A', u'\u300B', u'\u3010', u'\u3011', u'\uFF01',
                                 u'\uFF08', u'\uFF09', u'\uFF0C', u'\uFF1A', u'\uFF1B', u'\uFF1F'};
static_assert(std::size(kIgnored) == 34);

constexpr char16_t kBoundary[] = {u'\u3002', u'\uFF01', u'\uFF1F', u'!',      u'?',  u'\uFF1B',
                                  u';',      u'\uFF0C', u',',      u'\u3001', u'\n', u' '};

bool isBoundary(QChar c) {
    return std::find(std::begin(kBoundary), std::end(kBoundary), c.unicode()) != std::end(kBoundary);
}

// Chinese and Japanese are written without spaces between words.
bool isUnspacedScript(QChar c) {
    const QChar::Script script = c.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana ||
           script == QChar::Script_Katakana || script == QChar::Script_Bopomofo;
}

// A character inside a word of a language that separates words with spaces.
bool isSpacedWordCharacter(QChar c) {
    return !LXIsIgnoredTranscriptCharacter(c) && !isUnspacedScript(c);
}

QString join(const QString &x, const QString &y) {
    if (LXTranscriptEndsWithBoundary(x) || LXTranscriptStartsWithBoundary(y))
        return x + y;
    // Two pieces of Chinese or Japanese meet without a space.
    if (isUnspacedScript(x.back()) && isUnspacedScript(y.front()))
        return x + y;
    return x + QLatin1Char(' ') + y;
}

struct FuzzyParameters {
    qsizetype minimum;
    qsizetype anchorLength;
    bool searchWholePrevious;
    qsizetype maximumTail;
    qsizetype slackDivisor, slackMinimum, slackMaximum;
    double ratioLimit;
};

constexpr FuzzyParameters kInternalTail{24, 4, true, 360, 6, 6, 36, 0.22};
constexpr FuzzyParameters kBoundaryJoin{16, 6, false, LLONG_MAX, 8, 4, 24, 0.18};
constexpr qsizetype kSearchWindow = 900;

// The anchor (the start of the next text) is looked up in the earlier text; every place it
// occurs opens a stretch from there to the earlier text's end (the tail), and lengths of
// the next text around the tail's are compared with it. The longest one within the ratio
// wins, but never one longer than the tail: what is dropped from the next text must have
// been said in the earlier one.
qsizetype fuzzyOverlap(const QString &previous, const QString &next, const FuzzyParameters &p) {
    QString before = LXCompactTranscript(previous);
    QString after = LXCompactTranscript(next);
    qsizetype searchFrom = 0;
    if (p.searchWholePrevious) {
        searchFrom = std::max<qsizetype>(0, before.size() - kSearchWindow);
    } else {
        before = before.right(kSearchWindow);
        after = after.left(kSearchWindow);
    }
    if (before.size() < p.minimum || after.size() < p.minimum)
        return 0;
    const QString anchor = after.left(p.anchorLength);
    qsizetype best = 0;
    double bestRatio = 1.0;
    for (qsizetype at = before.indexOf(anchor, searchFrom); at >= 0;
         at = before.indexOf(anchor, at + anchor.size())) {
        const qsizetype tail = before.size() - at;
        if (tail < p.minimum || tail > p.maximumTail)
            continue;
        const qsizetype slack = std::clamp(tail / p.slackDivisor, p.slackMinimum, p.slackMaximum);
        const qsizetype lowest = std::max(p.minimum, tail - slack);
        const qsizetype highest = std::min(after.size(), tail);
        const QString tailText = before.mid(at);
        for (qsizetype length = lowest; length <= highest; ++length) {
            const qsizetype distance = LXLevenshteinDistance(tailText, after.left(length));
            const double ratio = double(distance) / double(std::max(tail, length));
            if (ratio > p.ratioLimit)
                continue;
            if (length > best || (length == best && ratio < bestRatio)) {
                best = length;
                bestRatio = ratio;
            }
        }
    }
    return best;
}

// The index in `text` just after its `count`-th compact character (the text's length when
// it has fewer).
qsizetype indexAfterCompactPrefix(const QString &text, qsizetype count) {
    qsizetype seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (LXIsIgnoredTranscriptCharacter(text[i]))
            continue;
        if (++seen == count)
            return i + 1;
    }
    return text.size();
}

// The earlier text without its last word (and the marks after it).
QString withoutLastWord(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && LXIsIgnoredTranscriptCharacter(text[end - 1]))
        --end;
    while (end > 0 && isSpacedWordCharacter(text[end - 1]))
        --end;
    return LXTrimTranscript(text.left(end));
}

// `next` loses its first `overlap` compact characters, which repeat the end of `previous`.
// A cut inside a word moves back to the word's start, and the earlier text gives up its last
// word for the later reading of it («lazy dog» + «dogs and» reads «lazy dogs and»).
QString joinAfterOverlap(const QString &previous, const QString &next, qsizetype overlap,
                         qsizetype *outCount) {
    const qsizetype cut = indexAfterCompactPrefix(next, overlap);
    if (cut > 0 && cut < next.size() && isSpacedWordCharacter(next[cut - 1]) &&
        isSpacedWordCharacter(next[cut])) {
        qsizetype wordStart = cut;
        while (wordStart > 0 && isSpacedWordCharacter(next[wordStart - 1]))
            --wordStart;
        if (outCount)
            *outCount = overlap - (cut - wordStart);
        const QString head = withoutLastWord(previous);
        const QString rest = LXTrimTranscript(next.mid(wordStart));
        return head.isEmpty() ? rest : join(head, rest);
    }
    if (outCount)
        *outCount = overlap;
    const QString rest = LXTrimTranscript(next.mid(cut));
    return rest.isEmpty() ? previous : join(previous, rest);
}

} // namespace

bool LXIsIgnoredTranscriptCharacter(QChar c) {
    return std::binary_search(std::begin(kIgnored), std::end(kIgnored), c.unicode());
}

QString LXCompactTranscript(const QString &text) {
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text)
        if (!LXIsIgnoredTranscriptCharacter(c))
            compact.append(c);
    return compact;
}

QString LXMergeAppleSpeechTranscript(const QString &previous, const QString &next, qsizetype *outCount) {
    if (outCount)
        *outCount = 0;
    const QString a = LXTrimTranscript(previous);
    const QString b = LXTrimTranscript(next);
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    if (b.contains(a))
        return b;
    if (a.contains(b))
        return a;
    const QString ca = LXCompactTranscript(a);
    const QString cb = LXCompactTranscript(b);
    if (!ca.isEmpty() && cb.contains(ca) && double(b.size()) >= 0.7 * double(a.size()))
        return b;
    if (!cb.isEmpty() && ca.contains(cb))
        return a;
    if (const qsizetype m = LXFuzzyAppleSpeechInternalTailOverlap(a, b); m >= 24)
        return joinAfterOverlap(a, b, m, outCount);
    if (const qsizetype t = LXFuzzyAppleSpeechBoundaryOverlap(a, b); t >= 16)
        return joinAfterOverlap(a, b, t, outCount);
    if (LXCommonPrefixLength(a, b) >= 12)
        return double(b.size()) >= 0.7 * double(a.size()) ? b : a;
    if (LXCommonPrefixLength(ca, cb) >= 12)
        return b.size() >= a.size() ? b : a;
    if (const qsizetype o = LXOverlapLength(a, b); o >= 4)
        return a + b.mid(o);
    return join(a, b);
}

qsizetype LXFuzzyAppleSpeechInternalTailOverlap(const QString &previous, const QString &next) {
    return fuzzyOverlap(previous, next, kInternalTail);
}

qsizetype LXFuzzyAppleSpeechBoundaryOverlap(const QString &previous, const QString &next) {
    return fuzzyOverlap(previous, next, kBoundaryJoin);
}

QString LXStringByDroppingCompactPrefix(const QString &text, qsizetype count) {
    if (count <= 0 || text.isEmpty())
        return text;
    return text.mid(indexAfterCompactPrefix(text, count));
}

bool LXTranscriptEndsWithBoundary(const QString &text) {
    return text.isEmpty() || isBoundary(text.back());
}

bool LXTranscriptStartsWithBoundary(const QString &text) {
    return text.isEmpty() || isBoundary(text.front());
}

qsizetype LXCommonPrefixLength(const QString &a, const QString &b) {
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype n = 0;
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

qsizetype LXOverlapLength(const QString &a, const QString &b) {
    for (qsizetype k = std::min(a.size(), b.size()); k > 0; --k)
        if (QStringView(a).right(k) == QStringView(b).left(k))
            return k;
    return 0;
}

qsizetype LXLevenshteinDistance(const QString &a, const QString &b) {
    if (a.isEmpty())
        return b.size();
    if (b.isEmpty())
        return a.size();
    std::vector<qsizetype> previousRow(size_t(b.size()) + 1);
    std::vector<qsizetype> row(size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previousRow[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype substitution = previousRow[size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[size_t(j)] = std::min({previousRow[size_t(j)] + 1, row[size_t(j - 1)] + 1, substitution});
        }
        std::swap(previousRow, row);
    }
    return previousRow[size_t(b.size())];
}
