#pragma once

#include "platform/Error.h"
#include "platform/MainLoopScheduler.h"
#include "platform/WebSocket.h"
#include "providers/LXAliyunRealtimeMessages.h"
#include "providers/LXRealtimeTranscribing.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <deque>
#include <memory>
#include <optional>

class LXOpusStreamEncoder;

namespace platform {
class WorkQueue;
}

extern const QString LXAliyunRealtimeTranscriberErrorDomain; // "Brindlecove.AliyunRealtime"

// An error of that domain; an empty message becomes "阿里实时转写失败。".
platform::Error LXAliyunRealtimeError(const QString &message, qint64 code);

// Streams normalized PCM16 to DashScope duplex recognition over one WebSocket: run-task,
// audio in 3200-byte chunks (raw PCM, or Ogg Opus pages when the audio strategy allows),
// finish-task, and the sentence results gathered into one transcript. One task per object.
// Its state lives on the serial queue "com.quolmar.brindlecove.aliyun-realtime"; the
// public operations only hop onto it and every handler runs on the main queue. Timers (2 s
// to ready, 12 s from finish-task to the final result) run on the given scheduler.
class LXAliyunRealtimeTranscriber final : public LXRealtimeTranscribing,
                                          public std::enable_shared_from_this<LXAliyunRealtimeTranscriber> {
public:
    // A missing model is "fun-asr-realtime" (an empty one is kept); nothing is trimmed.
    // Chooses PCM or Ogg Opus here; connects only at start.
    static std::shared_ptr<LXAliyunRealtimeTranscriber>
    create(const QUrl &webSocketURL, const QString &apiKey, const std::optional<QString> &model,
           const QString &recognitionContext = {},
           platform::MainLoopScheduler &scheduler = platform::MainLoopScheduler::system());

    void start(ReadyHandler readyHandler, UpdateHandler updateHandler,
               FailureHandler failureHandler) override;
    void appendPCMData(const QByteArray &pcm) override;
    void finish(FinishCompletion completion) override;
    void cancel() override;
    QString latestTranscript() const override;

    const QString &taskIdentifier() const { return taskIdentifier_; }
    // Decided at creation; a stream encoder that cannot be made at start turns it off.
    bool usesOpus() const;

    LXAliyunRealtimeTranscriber(const QUrl &webSocketURL, const QString &apiKey, const QString &model,
                                const QString &recognitionContext, platform::MainLoopScheduler &scheduler);
    ~LXAliyunRealtimeTranscriber() override;

private:
    using Self = std::shared_ptr<LXAliyunRealtimeTranscriber>;

    bool isTerminal() const { return finished_ || cancelled_ || terminalError_.has_value(); }
    void onStateQueue(std::function<void(LXAliyunRealtimeTranscriber &)> work);
    void scheduleLocked(double seconds, std::function<void(LXAliyunRealtimeTranscriber &)> work);

    void startLocked();
    void appendLocked(const QByteArray &pcm);
    void finishLocked(FinishCompletion completion);
    void cancelLocked();
    void createOpusEncoderLocked();
    void flushPendingPCMChunksLocked(bool includeRemainder);
    bool queueAudioLocked(const QByteArray &pcm);
    void sendFinishIfReadyLocked();
    void enqueueMessageLocked(const platform::websocket::Message &message);
    void drainOutgoingMessagesLocked();
    void receiveNextLocked();
    void handleReceivedMessageLocked(const platform::websocket::Message &message);
    void handleResultLocked(const QJsonObject &event);
    void handleTaskFinishedLocked();
    void handleTaskFailedLocked(const QJsonObject &header);
    void deliverReadyLocked(const std::optional<platform::Error> &error);
    void failLocked(const platform::Error &error);
    void closeSocketLocked(int closeCode);
    void dispatchCompletion(FinishCompletion completion, const std::optional<QString> &transcript,
                            const std::optional<platform::Error> &error);

    const QUrl webSocketURL_;
    const QString apiKey_;
    const QString model_;
    const QString recognitionContext_;
    const QString taskIdentifier_;
    platform::WorkQueue &stateQueue_;
    platform::MainLoopScheduler &scheduler_;

    std::unique_ptr<platform::websocket::Task> webSocketTask_;
    std::deque<platform::websocket::Message> outgoingMessages_;
    QByteArray pendingPCMData_;
    LXAliyunRealtimeTranscriptAccumulator accumulator_;
    std::unique_ptr<LXOpusStreamEncoder> opusEncoder_;
    bool usesOpus_ = false;
    bool opusHeaderSent_ = false;
    bool opusAudioEncoded_ = false;
    ReadyHandler readyHandler_;
    UpdateHandler updateHandler_;
    FailureHandler failureHandler_;
    FinishCompletion finishHandler_;
    bool ready_ = false;
    QString latestTranscript_;
    std::optional<platform::Error> terminalError_;
    bool started_ = false;
    bool readyCallbackDelivered_ = false;
    bool failureCallbackDelivered_ = false;
    bool sendingMessage_ = false;
    bool finishRequested_ = false;
    bool finishSent_ = false;
    bool finished_ = false;
    bool cancelled_ = false;
};
