/*
 * Builds the JSON messages of duplex recognition and folds its sentence results into one
 * transcript. Run-task and finish-task messages share one header builder; the plain and
 * context-only run-task builders delegate to the format builder with "pcm", while the one-shot
 * builder has its own fixed parameters and no context. The accumulator keeps each sentence's text
 * by number, plus the numbers already seen as final, and rejoins all texts in number order after
 * each accepted sentence. A sentence number comes from a JSON integer or, failing that, from the
 * leading digits of its text form.
 */
#include "providers/LXAliyunRealtimeMessages.h"

#include "platform/Json.h"
#include "platform/Text.h"

#include <QJsonArray>
#include <QVariant>

#include <limits>

namespace {

// The streaming builder substitutes this for an empty model; the one-shot builder substitutes it
// only for a null one.
const QString kDefaultModel = QStringLiteral("fun-asr-realtime");

// Shared by run-task and finish-task; only the action differs, and a null identifier is written as
// an empty one.
QJsonObject header(const QString &action, const QString &taskIdentifier) {
    return {{QStringLiteral("action"), action},
            {QStringLiteral("task_id"), platform::orEmpty(taskIdentifier)},
            {QStringLiteral("streaming"), QStringLiteral("duplex")}};
}

// Produces [{"role":"user","content":[{"type":"input_text","text":context}]}]: one user message
// with one text part.
QJsonArray contextArray(const QString &context) {
    const QJsonObject text{{QStringLiteral("type"), QStringLiteral("input_text")},
                           {QStringLiteral("text"), context}};
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                              {QStringLiteral("content"), QJsonArray{text}}};
    return QJsonArray{message};
}

// Task group, task and function are fixed; only model, parameters and input vary between callers.
QJsonObject runTask(const QString &taskIdentifier, const QString &model, const QJsonObject &parameters,
                    const QJsonObject &input) {
    const QJsonObject payload{{QStringLiteral("task_group"), QStringLiteral("audio")},
                              {QStringLiteral("task"), QStringLiteral("asr")},
                              {QStringLiteral("function"), QStringLiteral("recognition")},
                              {QStringLiteral("model"), model},
                              {QStringLiteral("parameters"), parameters},
                              {QStringLiteral("input"), input}};
    return {{QStringLiteral("header"), header(QStringLiteral("run-task"), taskIdentifier)},
            {QStringLiteral("payload"), payload}};
}

// The leading decimal integer of a text (white space and a sign allowed before it); 0
// without digits.
qint64 leadingInteger(const QString &text) {
    // Trimming first lets leading white space pass. " -42abc" becomes "-42abc", the sign sets
    // negative, and the digits 4 and 2 give 42, so the result is -42; "abc" or "+" alone gives 0.
    const QString trimmed = text.trimmed();
    qsizetype index = 0;
    bool negative = false;
    if (index < trimmed.size() && (trimmed[index] == u'-' || trimmed[index] == u'+'))
        negative = trimmed[index++] == u'-';
    qint64 value = 0;
    for (; index < trimmed.size() && trimmed[index] >= u'0' && trimmed[index] <= u'9'; ++index) {
        // Stops before value * 10 + 9 could pass the qint64 maximum, so an overlong digit run
        // keeps only the digits read so far.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        value = value * 10 + (trimmed[index].unicode() - u'0');
    }
    return negative ? -value : value;
}

// A JSON integer is used as it is; a string or non-integral number goes through its text, so "7"
// gives 7 and 3.5 gives "3.5" and then 3. A missing id gives 0, so such sentences all share one
// slot.
qint64 sentenceNumber(const QJsonValue &value) {
    if (const auto integral = platform::json::integer(value))
        return *integral;
    return leadingInteger(LXAliyunRealtimeString(value).value_or(QString()));
}

} // namespace

bool LXAliyunRealtimeModelSupportsRecognitionContext(const QString &model) {
    // " Fun-ASR-Realtime " qualifies, since the comparison is on the trimmed, lower-cased name.
    const QString normalized = platform::trimmed(model).toLower();
    return normalized == QLatin1String("fun-asr-realtime") ||
           normalized == QLatin1String("fun-asr-realtime-2025-11-07");
}

QJsonObject LXAliyunRealtimeRunTaskPayloadWithContextAndFormat(const QString &taskIdentifier,
                                                               const QString &model,
                                                               const QString &recognitionContext,
                                                               const QString &format) {
    const QString context = platform::trimmed(recognitionContext);
    QJsonObject input;
    // The model is checked before the default is substituted below, so an empty model gets no
    // context even though "fun-asr-realtime" is sent.
    if (!context.isEmpty() && LXAliyunRealtimeModelSupportsRecognitionContext(model))
        input.insert(QStringLiteral("context"), contextArray(context));
    // "OPUS" gives "opus"; "wav" or an empty format gives "pcm". The sample rate is 16000 whatever
    // the format.
    const QJsonObject parameters{
        {QStringLiteral("format"),
         format.toLower() == QLatin1String("opus") ? QStringLiteral("opus") : QStringLiteral("pcm")},
        {QStringLiteral("sample_rate"), 16000},
        {QStringLiteral("language_hints"), QJsonArray{QStringLiteral("zh"), QStringLiteral("en")}},
        {QStringLiteral("semantic_punctuation_enabled"), false},
        {QStringLiteral("heartbeat"), true}};
    // isEmpty holds for both null and empty strings, so both get the default.
    return runTask(taskIdentifier, model.isEmpty() ? kDefaultModel : model, parameters, input);
}

QJsonObject LXAliyunRealtimeOneShotRunTaskPayload(const QString &taskIdentifier, const QString &model) {
    const QJsonObject parameters{{QStringLiteral("format"), QStringLiteral("pcm")},
                                 {QStringLiteral("sample_rate"), 16000},
                                 {QStringLiteral("language_hints"), QJsonArray{QStringLiteral("zh")}},
                                 {QStringLiteral("punctuation_prediction_enabled"), false}};
    // isNull only: an empty but non-null model is sent as an empty string.
    return runTask(taskIdentifier, model.isNull() ? kDefaultModel : model, parameters, QJsonObject());
}

QJsonObject LXAliyunRealtimeRunTaskPayloadWithContext(const QString &taskIdentifier, const QString &model,
                                                      const QString &recognitionContext) {
    return LXAliyunRealtimeRunTaskPayloadWithContextAndFormat(taskIdentifier, model, recognitionContext,
                                                              QStringLiteral("pcm"));
}

QJsonObject LXAliyunRealtimeRunTaskPayload(const QString &taskIdentifier, const QString &model) {
    return LXAliyunRealtimeRunTaskPayloadWithContext(taskIdentifier, model, QString());
}

QJsonObject LXAliyunRealtimeFinishTaskPayload(const QString &taskIdentifier) {
    // The finish payload carries an empty input object.
    return {{QStringLiteral("header"), header(QStringLiteral("finish-task"), taskIdentifier)},
            {QStringLiteral("payload"), QJsonObject{{QStringLiteral("input"), QJsonObject()}}}};
}

// Only strings and numbers convert; a double goes through QVariant, so 12.0 becomes "12".
std::optional<QString> LXAliyunRealtimeString(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QVariant(value.toDouble()).toString();
    return std::nullopt;
}

QString LXAliyunRealtimeTranscriptAccumulator::applySentence(const QJsonValue &sentence) {
    if (!sentence.isObject())
        return latestTranscript_;
    const QJsonObject object = sentence.toObject();
    // A sentence flagged as heartbeat leaves every map untouched.
    if (platform::json::boolean(object.value(QLatin1String("heartbeat"))).value_or(false))
        return latestTranscript_;
    const QString text =
        platform::trimmed(LXAliyunRealtimeString(object.value(QLatin1String("text"))).value_or(QString()));
    if (text.isEmpty())
        return latestTranscript_;
    const qint64 number = sentenceNumber(object.value(QLatin1String("sentence_id")));
    const bool isFinal = platform::json::boolean(object.value(QLatin1String("sentence_end"))).value_or(false);
    // Once a number is final, a later partial for it is dropped, but a later final replaces its
    // text.
    if (finalSentenceIDs_.count(number) && !isFinal)
        return latestTranscript_;

    textBySentenceID_[number] = text;
    if (isFinal)
        finalSentenceIDs_.insert(number);
    QString joined;
    // The std::map iterates by ascending number and texts are joined with no separator: {1:"你好",
    // 2:"world"} gives "你好world".
    for (const auto &[id, sentenceText] : textBySentenceID_)
        joined += sentenceText;
    latestTranscript_ = platform::trimmed(joined);
    return latestTranscript_;
}
