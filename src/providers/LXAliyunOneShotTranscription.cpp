/*
 * Transcribes one PCM buffer over the realtime socket in a single blocking call. The call sends
 * run-task, waits for task-started, streams the audio in slices, sends finish-task, then gathers
 * result-generated sentences until task-finished. Send and receive wrap the socket's completion
 * callbacks in a shared LXAliyunSocketCompletion that the calling thread waits on with a timeout.
 * A receive that times out is kept in socket.pendingReceive, so the next receive waits on that
 * same callback instead of issuing a second one. Every early exit cancels the socket with code
 * 1001; only task-finished closes it with 1000.
 */
#include "providers/LXAliyunOneShotTranscription.h"

#include "platform/Json.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "providers/LXAliyunFileTranscription.h"
#include "providers/LXAliyunRealtimeMessages.h"
#include "providers/LXProviderEndpoints.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXRealtimeFileTranscription.h"
#include "settings/LXAppVersion.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using platform::websocket::Message;

namespace {

// Audio goes out in 3200-byte slices with an 8 ms pause after each; 10000 bytes, for example,
// become slices of 3200, 3200, 3200 and 400.
constexpr qsizetype kSliceBytes = 3200;
constexpr auto kSlicePause = std::chrono::milliseconds(8);
// Read budgets count every read, including ones that time out or fail to parse, so a silent or
// broken socket still ends the loops.
constexpr int kStartReads = 20;
constexpr int kResultReads = 300;
// These are the standard WebSocket close codes for normal closure and going away.
constexpr int kNormalClosure = 1000;
constexpr int kGoingAway = 1001;

} // namespace

// What a socket completion hands back to the call waiting for it. Shared, so a completion
// that comes after the wait gave up still has somewhere to put its result.
struct LXAliyunSocketCompletion {
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;
    std::optional<platform::Error> error;
    std::optional<Message> message;

    // Stores the result under the lock before setting done, so a woken waiter always sees the
    // message and error that go with it.
    void finish(std::optional<Message> received, std::optional<platform::Error> failure) {
        std::lock_guard lock(mutex);
        message = std::move(received);
        error = std::move(failure);
        done = true;
        signal.notify_all();
    }
    // Returns false on timeout. Because the predicate checks done, a finish that happened before
    // the wait began is still seen, and spurious wake-ups are ignored.
    bool wait(double timeoutSeconds) {
        std::unique_lock lock(mutex);
        return signal.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [this] { return done; });
    }
};

namespace {

// Copies the header out only when it is an object; a message without a header object has no event.
std::optional<QString> eventOf(const QJsonObject &message, QJsonObject *header = nullptr) {
    const QJsonValue value = message.value(QLatin1String("header"));
    if (!value.isObject())
        return std::nullopt;
    if (header)
        *header = value.toObject();
    return LXAliyunStringValue(value.toObject().value(QLatin1String("event")));
}

// Uses the fallback text when error_message is missing or is not a text, number or boolean.
platform::Error taskFailure(const QJsonObject &header, const QString &fallback) {
    const QString message =
        LXAliyunStringValue(header.value(QLatin1String("error_message"))).value_or(fallback);
    return LXAliyunError(message, LXProviderErrorServerFailure);
}

bool sendJSON(LXAliyunWebSocket &socket, const QJsonObject &object, platform::Error *error,
              double timeoutSeconds) {
    const QString text = QString::fromUtf8(LXAliyunJSONData(object));
    return !text.isEmpty() && LXAliyunWebSocketSend(socket, Message::text(text), error, timeoutSeconds);
}

// Reads and parses one message. A failed read or parse is stored for the caller and
// counts as a read like any other.
std::optional<QJsonObject> readMessage(LXAliyunWebSocket &socket, platform::Error *stored, bool *failed,
                                       double timeoutSeconds) {
    // One error object collects both steps. A failed receive yields no message, and the JSON step
    // then returns nullopt without adding an error, so the receive error is what gets stored.
    platform::Error failure;
    const std::optional<Message> message = LXAliyunWebSocketReceive(socket, &failure, timeoutSeconds);
    const std::optional<QJsonObject> object = LXAliyunWebSocketMessageJSON(message, &failure);
    // Once set, failed stays true for the rest of the call; the stored error is the latest
    // failure.
    if (!failure.domain.isEmpty()) {
        platform::setError(stored, failure);
        *failed = true;
    }
    return object;
}

// Texts by sentence number in the order the numbers first appeared: the one-shot call
// joins them that way, not sorted, and the newest text of a number stands.
class SentenceTexts {
public:
    // Payloads without an output sentence, or with an empty sentence text, change nothing, so an
    // earlier text for that number is kept.
    void apply(const QJsonObject &payload) {
        const QJsonValue output = payload.value(QLatin1String("output"));
        const QJsonValue sentence = output.toObject().value(QLatin1String("sentence"));
        if (!output.isObject() || !sentence.isObject())
            return;
        const QJsonObject fields = sentence.toObject();
        const QString text = LXAliyunStringValue(fields.value(QLatin1String("text"))).value_or(QString());
        if (text.isEmpty())
            return;
        // A missing sentence_id counts as 0. For the sequence 2:"b", 1:"a", 2:"B" the order is [2,
        // 1] and the transcript is "Ba".
        const qint64 number = platform::json::integer(fields.value(QLatin1String("sentence_id"))).value_or(0);
        if (!texts_.contains(number))
            order_.append(number);
        texts_.insert(number, text);
    }
    QString transcript() const {
        QString joined;
        for (const qint64 number : order_)
            joined += texts_.value(number);
        return platform::trimmed(joined);
    }

private:
    QList<qint64> order_;
    QHash<qint64, QString> texts_;
};

} // namespace

bool LXAliyunWebSocketSend(LXAliyunWebSocket &socket, const Message &message, platform::Error *error,
                           double timeoutSeconds) {
    // The callback holds its own reference to the completion, so a send that finishes after this
    // call has timed out still writes into live memory.
    auto completion = std::make_shared<LXAliyunSocketCompletion>();
    socket.task.send(message, [completion](std::optional<platform::Error> failure) {
        completion->finish(std::nullopt, std::move(failure));
    });
    if (!completion->wait(timeoutSeconds)) {
        platform::setError(error,
                           LXAliyunError(QStringLiteral("阿里实时转写发送超时。"), LXProviderErrorTimedOut));
        return false;
    }
    // The lock is taken again before reading the error, because finish wrote it from the
    // callback's thread.
    std::lock_guard lock(completion->mutex);
    if (completion->error) {
        platform::setError(error, *completion->error);
        return false;
    }
    return true;
}

std::optional<Message> LXAliyunWebSocketReceive(LXAliyunWebSocket &socket, platform::Error *error,
                                                double timeoutSeconds) {
    // A receive left pending by an earlier timeout is reused; issuing a second receive would make
    // two callbacks compete for the next message.
    if (!socket.pendingReceive) {
        auto completion = std::make_shared<LXAliyunSocketCompletion>();
        socket.task.receive(
            [completion](std::optional<Message> message, std::optional<platform::Error> failure) {
                completion->finish(std::move(message), std::move(failure));
            });
        socket.pendingReceive = completion;
    }
    const std::shared_ptr<LXAliyunSocketCompletion> completion = socket.pendingReceive;
    if (!completion->wait(timeoutSeconds)) {
        platform::setError(error,
                           LXAliyunError(QStringLiteral("阿里实时转写接收超时。"), LXProviderErrorTimedOut));
        return std::nullopt;
    }
    // The pending receive is cleared only once its completion has arrived, so the next call starts
    // a fresh receive.
    socket.pendingReceive.reset();
    std::lock_guard lock(completion->mutex);
    if (completion->error) {
        platform::setError(error, *completion->error);
        return std::nullopt;
    }
    return completion->message;
}

std::optional<QJsonObject> LXAliyunWebSocketMessageJSON(const std::optional<Message> &message,
                                                        platform::Error *error) {
    if (!message)
        return std::nullopt;
    return LXAliyunJSONDictionary(message->data, error);
}

std::optional<QString> LXAliyunRealtimeTranscribePCM(const QByteArray &pcm, const QString &apiKey,
                                                     const QString &baseURL, const QString &model,
                                                     platform::Error *error,
                                                     const LXAliyunOneShotLimits &limits) {
    platform::websocket::Request request;
    request.url = QUrl(LXAliyunWebSocketURLString(baseURL));
    // The key and the app version are sent as the upgrade request's headers.
    request.headers = {{"Authorization", "Bearer " + apiKey.toUtf8()},
                       {"user-agent", "Brindlecove/" + LXAppVersion().toUtf8()}};
    request.requestTimeoutSeconds = limits.upgradeTimeoutSeconds;
    request.resourceTimeoutSeconds = limits.exchangeTimeoutSeconds;
    LXAliyunWebSocket socket(request);
    // The task is resumed before the first send, which waits for the socket's completion.
    socket.task.resume();
    const double send = limits.sendTimeoutSeconds;
    const double wait = limits.receiveTimeoutSeconds;
    // Every failure path returns through this lambda, so the socket is cancelled with going-away
    // before nullopt comes back.
    const auto fail = [&socket]() -> std::optional<QString> {
        socket.task.cancel(kGoingAway);
        return std::nullopt;
    };

    const QString taskIdentifier = platform::newUuidString();
    if (!sendJSON(socket, LXAliyunRealtimeOneShotRunTaskPayload(taskIdentifier, model), error, send))
        return fail();

    bool failed = false;
    bool started = false;
    // Events other than task-started and task-failed are read and discarded until task-started
    // arrives or 20 reads are used up.
    for (int read = 0; read < kStartReads && !started; ++read) {
        QJsonObject header;
        const auto message = readMessage(socket, error, &failed, wait);
        const auto event = message ? eventOf(*message, &header) : std::nullopt;
        if (event == QLatin1String("task-failed")) {
            platform::setError(error, taskFailure(header, QStringLiteral("阿里实时转写任务启动失败。")));
            return fail();
        }
        started = event == QLatin1String("task-started");
    }
    if (!started) {
        // When a read already failed, its stored error explains the outcome; otherwise the generic
        // start failure is set.
        if (!failed)
            platform::setError(error, LXAliyunError(QStringLiteral("阿里实时转写没有进入 task-started。"),
                                                    LXProviderErrorServerFailure));
        return fail();
    }

    // An empty buffer is replaced by LXAliyunSilentPCMData, so the task always receives some audio
    // before finish-task.
    const QByteArray audio = pcm.isEmpty() ? LXAliyunSilentPCMData() : pcm;
    for (qsizetype offset = 0; offset < audio.size(); offset += kSliceBytes) {
        if (!LXAliyunWebSocketSend(socket, Message::binary(audio.mid(offset, kSliceBytes)), error, send))
            return fail();
        // Single-slice audio is sent without pausing; longer audio pauses after every slice, the
        // last one included.
        if (audio.size() > kSliceBytes)
            std::this_thread::sleep_for(kSlicePause);
    }
    if (!sendJSON(socket, LXAliyunRealtimeFinishTaskPayload(taskIdentifier), error, send))
        return fail();

    SentenceTexts sentences;
    // Events other than these three are ignored, yet each one still uses up one of the 300 reads.
    for (int read = 0; read < kResultReads; ++read) {
        QJsonObject header;
        const auto message = readMessage(socket, error, &failed, wait);
        const auto event = message ? eventOf(*message, &header) : std::nullopt;
        if (event == QLatin1String("result-generated")) {
            sentences.apply(message->value(QLatin1String("payload")).toObject());
        } else if (event == QLatin1String("task-finished")) {
            socket.task.cancel(kNormalClosure);
            // Normal closure is used only here, once the server has reported the task finished;
            // the transcript may be empty.
            return platform::orEmpty(sentences.transcript());
        } else if (event == QLatin1String("task-failed")) {
            platform::setError(error, taskFailure(header, QStringLiteral("阿里实时转写任务失败。")));
            return fail();
        }
    }
    // Reached when 300 reads pass without task-finished or task-failed.
    platform::setError(error,
                       LXAliyunError(QStringLiteral("阿里实时转写等待结果超时。"), LXProviderErrorTimedOut));
    return fail();
}
