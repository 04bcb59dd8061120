#pragma once

#include "platform/Error.h"
#include "platform/WebSocket.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

// One buffer of normalized PCM16 through DashScope duplex recognition in a single blocking
// call: open the socket, run one task, stream the buffer, finish and collect the sentences.
// Written as a straight sequence of waiting sends and receives, for the connection test's
// second of silence. The socket's completions arrive on the main thread, so these calls
// must never run there: they would wait for themselves until their time-outs.

// The waits of one call, in seconds. The program always uses these values.
struct LXAliyunOneShotLimits {
    double upgradeTimeoutSeconds = 20;
    // Bounds the whole exchange: once it passed, every send and receive fails at once.
    double exchangeTimeoutSeconds = 120;
    double sendTimeoutSeconds = 20;    // each message sent
    double receiveTimeoutSeconds = 20; // each message read
};

struct LXAliyunSocketCompletion;

// The socket of one call. The platform's socket takes one receive at a time, so a receive
// that timed out stays pending here and the next receive waits for its message instead of
// asking again: nothing that arrives late is lost, and the next read is not refused.
struct LXAliyunWebSocket {
    explicit LXAliyunWebSocket(const platform::websocket::Request &request) : task(request) {}
    platform::websocket::Task task;
    std::shared_ptr<LXAliyunSocketCompletion> pendingReceive;
};

// Sends the message and waits for its completion: false with the socket's error, or with
// "阿里实时转写发送超时。" (-1001) when the wait ran out first.
bool LXAliyunWebSocketSend(LXAliyunWebSocket &socket, const platform::websocket::Message &message,
                           platform::Error *error, double timeoutSeconds);
// The next message, or nullopt with the socket's error, or with "阿里实时转写接收超时。"
// (-1001) when the wait ran out first.
std::optional<platform::websocket::Message>
LXAliyunWebSocketReceive(LXAliyunWebSocket &socket, platform::Error *error, double timeoutSeconds);
// The message's bytes (UTF-8 of a text) as a top-level JSON object; nullopt without error
// for no message or another top-level value, with the parser's error for bytes that are
// not JSON.
std::optional<QJsonObject>
LXAliyunWebSocketMessageJSON(const std::optional<platform::websocket::Message> &message,
                             platform::Error *error);

// The transcript trimmed (possibly empty), or nullopt with the error. An empty buffer is
// sent as one second of silence; an absent model is "fun-asr-realtime", an empty one is sent
// empty. A read that failed on the way is left in `error` even when the task then finished:
// judge by the result first.
std::optional<QString> LXAliyunRealtimeTranscribePCM(const QByteArray &pcm, const QString &apiKey,
                                                     const QString &baseURL, const QString &model,
                                                     platform::Error *error,
                                                     const LXAliyunOneShotLimits &limits = {});
