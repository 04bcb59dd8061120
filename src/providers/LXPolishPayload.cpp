/*
 * Builds the chat-completions request body used for polishing and reads the text back out of the
 * reply. The payload builder clamps the temperature, sizes "max_tokens" from the user message,
 * turns null texts into empty strings, and then adds the provider's switch that turns reasoning
 * off. On the reply side, LXChatReplyObject parses the body, LXChatReplyMessage walks to the first
 * choice's message, and LXChatReplyContent takes its content. Each reply step falls back to
 * nullopt or an empty value on an unexpected shape rather than raising an error.
 */
#include "providers/LXPolishPayload.h"

#include "providers/LXHTTPHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

// Used for every text field of the payload, so a null model, prompt or message goes out as an
// empty string.
QString orEmpty(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

QString LXChatCompletionsPathForProvider(const QString &provider) {
    const QString lowered = provider.toLower();
    // Compared lower-cased but not trimmed, so " deepseek" with a leading space gets the "/v1"
    // path.
    if (lowered == QLatin1String("deepseek") || lowered == QLatin1String("openrouter") ||
        lowered == QLatin1String("volcengine-ark"))
        return QStringLiteral("/chat/completions");
    return QStringLiteral("/v1/chat/completions");
}

void LXApplyProviderLowLatencyOptions(QJsonObject &payload, const QString &provider) {
    // The provider is matched exactly after lowering; Aliyun Qwen is recognized by
    // LXProviderIsAliyunQwen, and any other provider gets no extra key.
    if (provider.toLower() == QLatin1String("deepseek"))
        payload.insert(QStringLiteral("thinking"),
                       QJsonObject{{QStringLiteral("type"), QStringLiteral("disabled")}});
    else if (LXProviderIsAliyunQwen(provider))
        payload.insert(QStringLiteral("enable_thinking"), false);
}

quint32 LXPolishMaxTokens(const QString &userContent) {
    // Example: a 100-unit message gives 2*100+256 = 456, raised to 768; a 2000-unit message gives
    // 4256, cut to 4096. The 64-bit arithmetic keeps 2n+256 from overflowing before the min.
    const quint64 length = static_cast<quint64>(userContent.size());
    return static_cast<quint32>(std::min<quint64>(4096, std::max<quint64>(768, 2 * length + 256)));
}

double LXClampedPolishTemperature(double temperature) {
    // NaN is tested first because every comparison with NaN is false. For example, -0.3 gives 0,
    // 0.7 stays 0.7 and 1.5 gives 1.
    return (std::isnan(temperature) || temperature <= 0) ? 0.0 : std::min(temperature, 1.0);
}

QJsonObject LXPolishPayloadWithTemperature(const QString &provider, const QString &model,
                                           const QString &systemPrompt, const QString &userContent,
                                           double temperature) {
    const double clamped = LXClampedPolishTemperature(temperature);
    QJsonObject payload{
        {QStringLiteral("model"), orEmpty(model)},
        {QStringLiteral("temperature"), clamped},
        {QStringLiteral("n"), 1},
        {QStringLiteral("max_tokens"), static_cast<qint64>(LXPolishMaxTokens(orEmpty(userContent)))},
        {QStringLiteral("messages"),
         QJsonArray{
             QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                         {QStringLiteral("content"), orEmpty(systemPrompt)}},
             QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                         {QStringLiteral("content"), orEmpty(userContent)}},
         }},
    };
    // Applied after the common fields are set, and QJsonObject::insert replaces a key of the same
    // name.
    LXApplyProviderLowLatencyOptions(payload, provider);
    return payload;
}

QJsonObject LXPolishPayload(const QString &provider, const QString &model, const QString &systemPrompt,
                            const QString &userContent) {
    // Without an explicit temperature the request uses 0.
    return LXPolishPayloadWithTemperature(provider, model, systemPrompt, userContent, 0);
}

std::optional<QJsonObject> LXChatReplyObject(const QByteArray &body, platform::Error *error) {
    QJsonParseError parseError;
    const QJsonDocument reply = QJsonDocument::fromJson(body, &parseError);
    // A body that is valid JSON but not an object, such as an array, is not an error here;
    // reply.object() then gives an empty object.
    if (parseError.error != QJsonParseError::NoError) {
        platform::setError(
            error, platform::Error(
                       QStringLiteral("BrindlecoveJSON"), parseError.error,
                       QStringLiteral("润色服务的回复不是有效的 JSON：%1").arg(parseError.errorString())));
        return std::nullopt;
    }
    return reply.object();
}

std::optional<QJsonObject> LXChatReplyMessage(const QJsonObject &reply) {
    const QJsonValue choices = reply.value(QStringLiteral("choices"));
    // Only the first choice is read, which matches the "n" of 1 in the payload.
    if (!choices.isArray() || choices.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue message = choices.toArray().first().toObject().value(QStringLiteral("message"));
    if (!message.isObject())
        return std::nullopt;
    return message.toObject();
}

QString LXChatReplyContent(const QJsonObject &reply) {
    const QJsonValue content =
        LXChatReplyMessage(reply).value_or(QJsonObject()).value(QStringLiteral("content"));
    // A missing message or a non-string content, such as JSON null, gives the empty text.
    return content.isString() ? content.toString() : QStringLiteral("");
}
