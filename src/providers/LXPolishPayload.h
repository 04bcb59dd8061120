#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The chat-completions request shared by the polish client, the polish comparison and the
// chat connection test.

// "/chat/completions" for "deepseek", "openrouter" and "volcengine-ark" (lower-cased, not
// trimmed); "/v1/chat/completions" for every other provider.
QString LXChatCompletionsPathForProvider(const QString &provider);

// Switches off the reasoning phase where a provider has one: "thinking" {"type":
// "disabled"} for DeepSeek, "enable_thinking" false for Aliyun Qwen.
void LXApplyProviderLowLatencyOptions(QJsonObject &payload, const QString &provider);

// min(4096, max(768, 2n + 256)) for a user message of n UTF-16 units.
quint32 LXPolishMaxTokens(const QString &userContent);

// The temperature clamped to 0...1; NaN and anything not above 0 give 0.
double LXClampedPolishTemperature(double temperature);

// "model", "temperature" (clamped), "n" 1,
// "max_tokens", the system and user messages, then the provider's low-latency options.
QJsonObject LXPolishPayloadWithTemperature(const QString &provider, const QString &model,
                                           const QString &systemPrompt, const QString &userContent,
                                           double temperature);
QJsonObject LXPolishPayload(const QString &provider, const QString &model, const QString &systemPrompt,
                            const QString &userContent);

// The reply's top-level object (empty for another JSON value); nullopt with an error of
// "BrindlecoveJSON" when the body is not JSON.
std::optional<QJsonObject> LXChatReplyObject(const QByteArray &body, platform::Error *error);
// "choices"[0]."message" when every step has the expected type.
std::optional<QJsonObject> LXChatReplyMessage(const QJsonObject &reply);
// That message's "content" when it is a text, else the empty text.
QString LXChatReplyContent(const QJsonObject &reply);
