#pragma once

#include "platform/CancelToken.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

// The system prompt of a polish request: the style's prompt (the selected custom style at
// level 11, else the preset of the level), the scene header for the label, the personal
// dictionary and, when the on-device recognizer transcribes, the guard rule last.
QString LXPolishSystemPrompt(int level, const QString &sceneLabel);

// One polish request: the payload as compact JSON, POSTed to the provider's chat-completions
// path under the base URL with the bearer key, 18 s time-out. The reply body of a 2xx
// answer, else none with the request's error. Blocking, never on the main thread.
std::optional<QByteArray> LXRunPolishRequest(const QString &provider, const QString &baseURL,
                                             const QString &key, const QJsonObject &payload,
                                             platform::Error *error);

// Polishes a raw transcript with the chat provider of the settings in one blocking
// chat-completions request (18 s time-out), never on the main thread. The scene label is
// that of the dictation (null means "通用"). Returns the validated text; the empty text
// when the reply held none; null with an error when no request could be made or the
// request failed. Cancelling the token (by default the calling thread's, which the polish
// service sets to the session's) ends the request at once with the transfer error
// kCancelled.
QString LXPolish(const QString &transcript, const QString &sceneLabel, platform::Error *error,
                 std::shared_ptr<platform::CancelToken> cancelToken = platform::CancelToken::current());
