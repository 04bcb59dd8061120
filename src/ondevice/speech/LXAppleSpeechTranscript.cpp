#include "ondevice/speech/LXAppleSpeechTranscript.h"

#include <algorithm>
#include <optional>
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

// A word of the transcript: a run of letters of a language that puts spaces between words,
// or a single character of one that does not. Marks and spaces separate words and belong to
// none.
struct Word {
    qsizetype start;
    qsizetype end;
};

std::vector<Word> wordsOf(const QString &text) {
    std::vector<Word> words;
    for (qsizetype i = 0; i < text.size();) {
        if (LXIsIgnoredTranscriptCharacter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (!isUnspacedScript(text[i]))
            while (end < text.size() && isSpacedWordCharacter(text[end]))
                ++end;
        words.push_back({i, end});
        i = end;
    }
    return words;
}

// How the earlier text's last words line up with the later text's first ones.
struct Alignment {
    size_t start = 0;           // the earlier text's first aligned word
    qsizetype repeated = 0;     // compact characters of the words both readings share
    qsizetype sharedWords = 0;  // how many words that is
    std::optional<size_t> keep; // a word of the earlier text that the later one left out
    size_t keepBefore = 0;      // ...and the later text's word it goes before
};

// A stretch counts as said twice once this much of it repeats word for word.
constexpr qsizetype kMinimumSharedWords = 3;
constexpr qsizetype kMinimumRepeated = 8;
// How far back into the earlier text a repeat may begin, in compact characters.
constexpr qsizetype kMaximumTail = 360;

// Lines up the earlier text's words from `start` to its end with the later text's first
// words, allowing one word read differently, one word more in the later text or one word
// fewer.
std::optional<Alignment> alignFrom(const QString &a, const std::vector<Word> &aw, size_t start,
                                   const QString &b, const std::vector<Word> &bw) {
    const auto same = [&](size_t i, size_t j) {
        return QStringView(a).sliced(aw[i].start, aw[i].end - aw[i].start) ==
               QStringView(b).sliced(bw[j].start, bw[j].end - bw[j].start);
    };
    if (bw.empty())
        return std::nullopt;
    Alignment best;
    bool edited = false;
    size_t i = start;
    size_t j = 0;
    while (i < aw.size()) {
        if (j < bw.size() && same(i, j)) {
            best.repeated += aw[i].end - aw[i].start;
            ++best.sharedWords;
            ++i;
            ++j;
            continue;
        }
        if (edited)
            return std::nullopt;
        edited = true;
        // The later reading of a word replaces the earlier one, or comes in addition to it;
        // a word only the earlier reading holds is kept.
        const auto agreesFrom = [&](size_t ai, size_t bj) {
            for (; ai < aw.size(); ++ai, ++bj)
                if (bj >= bw.size() || !same(ai, bj))
                    return false;
            return true;
        };
        if (j < bw.size() && agreesFrom(i + 1, j + 1)) {
            ++i;
            ++j;
        } else if (j + 1 < bw.size() && agreesFrom(i, j + 1)) {
            ++j;
        } else if (agreesFrom(i + 1, j)) {
            best.keep = i;
            best.keepBefore = j;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    best.start = start;
    if (best.sharedWords < kMinimumSharedWords || best.repeated < kMinimumRepeated)
        return std::nullopt;
    return best;
}

// The longest run of the earlier text's last words that the later text starts by saying
// again.
std::optional<Alignment> repeatedStretch(const QString &a, const QString &b) {
    const std::vector<Word> aw = wordsOf(a);
    const std::vector<Word> bw = wordsOf(b);
    qsizetype tail = 0;
    size_t earliest = aw.size();
    while (earliest > 0 && tail + (aw[earliest - 1].end - aw[earliest - 1].start) <= kMaximumTail) {
        --earliest;
        tail += aw[earliest].end - aw[earliest].start;
    }
    for (size_t start = earliest; start < aw.size(); ++start)
        if (auto alignment = alignFrom(a, aw, start, b, bw))
            return alignment;
    return std::nullopt;
}

// The earlier text up to the repeated stretch, then the later text, with the one word that
// only the earlier reading held put back in its place.
QString joinOverRepeat(const QString &a, const QString &b, const Alignment &alignment, qsizetype *outCount) {
    const std::vector<Word> aw = wordsOf(a);
    QString later = b;
    if (alignment.keep) {
        const Word kept = aw[*alignment.keep];
        const QString word = a.mid(kept.start, kept.end - kept.start);
        const std::vector<Word> bw = wordsOf(b);
        if (alignment.keepBefore < bw.size()) {
            const qsizetype at = bw[alignment.keepBefore].start;
            const bool spaced = !isUnspacedScript(word.back()) || !isUnspacedScript(b[at]);
            later = b.left(at) + word + (spaced ? QStringLiteral(" ") : QString()) + b.mid(at);
        } else {
            later = join(b, word);
        }
    }
    const QString head = LXTrimTranscript(a.left(aw[alignment.start].start));
    if (head.isEmpty())
        return later; // a revision of the whole earlier text: nothing was said twice at a join
    if (outCount)
        *outCount = alignment.repeated;
    return join(head, later);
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
    if (const std::optional<Alignment> repeat = repeatedStretch(a, b))
        return joinOverRepeat(a, b, *repeat, outCount);
    if (LXCommonPrefixLength(a, b) >= 12)
        return double(b.size()) >= 0.7 * double(a.size()) ? b : a;
    if (LXCommonPrefixLength(ca, cb) >= 12)
        return b.size() >= a.size() ? b : a;
    if (const qsizetype o = LXOverlapLength(a, b); o >= 4)
        return a + b.mid(o);
    return join(a, b);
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
