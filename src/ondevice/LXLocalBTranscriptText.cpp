/*
 * Turns engine B's raw output into transcript text. It drops log lines and leading bracketed
 * timestamps, takes the text out of a server reply, and recognises stock credits that engines
 * produce from noise. The functions share no state. A server reply passes through
 * LXLocalBTranscriptFromHelperResponseData and then LXLocalBCleanTranscript.
 */
#include "ondevice/LXLocalBTranscriptText.h"

#include "ondevice/LXManagedLocalProcesses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <initializer_list>

namespace {

// The engine's own log prefix, kept encoded like its other names.
const char *const kEngineLogPrefix = "ZW5naW5lX2Jf";

// Counted in UTF-16 units on the trimmed, lower-cased text, before spaces are removed.
constexpr qsizetype kMaximumCreditLength = 80;

QString trimmedText(const QString &text) {
    // White space and line breaks, as the engine prints them.
    return text.trimmed();
}

// True when compact begins with one of the phrases and at most allowance units follow it. For
// example, "thankyouforwatchingeveryone" is 27 units and the phrase is 19, so the 8 extra units
// are within 24.
bool startsWithin(const QString &compact, std::initializer_list<const char16_t *> phrases,
                  qsizetype allowance) {
    for (const char16_t *phrase : phrases) {
        const QString p = QString::fromUtf16(phrase);
        if (compact.startsWith(p) && compact.size() - p.size() <= allowance)
            return true;
    }
    return false;
}

} // namespace

QString LXLocalBCleanTranscript(const QString &text) {
    const QString whole = trimmedText(text);
    if (whole.isEmpty())
        return QStringLiteral("");
    const QStringList prefixes = {QStringLiteral("system_info:"), QStringLiteral("main:"),
                                  LXDecodedRuntimeString(QString::fromLatin1(kEngineLogPrefix))};
    // Splits on every Unicode line separator, not only "\n", so U+2028 or a lone CR also ends a
    // line.
    static const QRegularExpression lineBreaks(
        QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0085}\\x{000B}\\x{000C}]"));
    QStringList kept;
    for (const QString &raw : whole.split(lineBreaks)) {
        QString line = trimmedText(raw);
        if (line.isEmpty())
            continue;
        if (std::any_of(prefixes.begin(), prefixes.end(), [&line](const QString &prefix) {
                return !prefix.isEmpty() && line.startsWith(prefix);
            }))
            continue;
        // Strips a leading "[...]" only when text follows it. "[00:00.000 --> 00:02.000] 你好"
        // becomes "你好", while "[音乐]" alone, or a line with no "]", stays whole.
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close >= 0 && close != line.size() - 1)
                line = trimmedText(line.mid(close + 1));
        }
        if (!line.isEmpty())
            kept << line;
    }
    return trimmedText(kept.join(QLatin1Char('\n')));
}

bool LXLocalBTranscriptIsStandaloneNonSpeechCredit(const QString &text) {
    const QString t = trimmedText(text).toLower();
    if (t.isEmpty() || t.size() > kMaximumCreditLength)
        return false;
    QString c;
    for (const QChar ch : t)
        if (!ch.isSpace())
            c.append(ch);
    if (startsWithin(c,
                     {u"subtitlesby", u"subtitleby", u"captionsby", u"amara.org", u"thankyouforwatching",
                      u"thanksforwatching"},
                     24) ||
        startsWithin(c,
                     {u"谢谢观看", u"谢谢收看", u"感谢观看", u"感谢收看", u"大家下期再见", u"下期再见",
                      u"请订阅我们的频道", u"请不吝点赞订阅转发打赏支持明镜与点点栏目"},
                     12) ||
        startsWithin(c, {u"ご視聴ありがとうございました", u"ご視聴ありがとうございます"}, 4))
        return true;
    // A team credit counts only with at most 16 units after the phrase and none of the question
    // words. A sentence asking about subtitles, such as one containing "为什么", stays speech.
    for (const char16_t *team : {u"字幕志愿者", u"字幕制作", u"字幕翻译", u"字幕校对"}) {
        const QString phrase = QString::fromUtf16(team);
        if (!c.startsWith(phrase))
            continue;
        if (c.size() - phrase.size() > 16)
            return false;
        for (const char16_t *question :
             {u"为什么", u"怎么", u"出现", u"问题", u"提示", u"文字", u"模型", u"错误", u"是不是", u"什么"})
            if (c.contains(QString::fromUtf16(question)))
                return false;
        return true;
    }
    return false;
}

QString LXLocalBTranscriptFromHelperResponseData(const QByteArray &data) {
    if (data.isEmpty())
        return QStringLiteral("");
    // A JSON array or scalar is not an object, so it falls through and is returned as UTF-8 text.
    // An object without a string "text" gives empty text.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (document.isObject()) {
        const QJsonValue text = document.object().value(QStringLiteral("text"));
        return text.isString() ? text.toString() : QStringLiteral("");
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    return decoder.hasError() ? QStringLiteral("") : text;
}
