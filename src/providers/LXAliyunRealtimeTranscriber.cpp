/*
 * Streams live PCM to the duplex recognizer over one WebSocket and reports partial and final
 * transcripts. Each public call hops onto a serial state queue, and every Locked method runs
 * there, sharing the flags that trace the task: ready_, finishRequested_, finishSent_, finished_,
 * cancelled_ and the terminal error. start opens the socket, arms the receive loop and queues
 * run-task; audio is buffered until task-started, then cut into 100 ms chunks, optionally
 * Opus-encoded, and sent one message at a time. finish flushes the remainder, ends the Opus stream
 * and sends finish-task; task-finished completes with the transcript, while any error or time-out
 * ends everything through failLocked. Handlers run on the main queue.
 */
#include "providers/LXAliyunRealtimeTranscriber.h"

#include "audio/LXAudioStrategy.h"
#include "audio/LXOpusEncoder.h"
#include "platform/BuildInfo.h"
#include "platform/Json.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"
#include "platform/Uuid.h"

#include <QJsonDocument>
#include <QJsonParseError>

// Domain of every error built by LXAliyunRealtimeError.
const QString LXAliyunRealtimeTranscriberErrorDomain = QStringLiteral("Brindlecove.AliyunRealtime");

namespace {

using platform::websocket::Message;

// Key under which transport plans, encoder settings and diagnostics are recorded.
const QString kProvider = QStringLiteral("aliyun-qwen");

// 16000 samples per second × 2 bytes × 0.1 s = 3200 bytes.
constexpr qsizetype kChunkBytes = 3200;              // 100 ms of 16 kHz PCM16
// 32000 bytes per second × 4 s = 128000 bytes buffered while waiting for task-started.
constexpr qsizetype kMaxPendingBeforeReady = 128000; // 4 s
// Reaching this many queued messages fails the stream with -1009 instead of letting the queue
// grow.
constexpr size_t kMaxWaitingMessages = 200;
constexpr double kReadyTimeoutSeconds = 2.0;
constexpr double kFinalTimeoutSeconds = 12.0;

// A fixed version stands in when the build reports none.
QString userAgent() {
    const QString version = platform::shortVersionString();
    return QStringLiteral("Brindlecove/") + (version.isEmpty() ? QStringLiteral("1.0.1") : version);
}

// The encoder's own error, or ours when it gave none.
platform::Error encoderErrorOr(const platform::Error &error, const QString &message) {
    // An empty domain is taken to mean the encoder filled in no error.
    return error.domain.isEmpty() ? LXAliyunRealtimeError(message, 500) : error;
}

// nullopt only when serialization yields no bytes.
std::optional<QString> compactJSON(const QJsonObject &object) {
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (bytes.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// Case-insensitive substring match: "Unsupported sample FORMAT" matches on both "unsupported" and
// "format".
bool blamesAudioFormat(const QString &message) {
    const QString lowered = message.toLower();
    for (const char *word : {"unsupported", "format", "codec", "invalid audio"}) {
        if (lowered.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

// An empty message falls back to the generic failure text.
platform::Error LXAliyunRealtimeError(const QString &message, qint64 code) {
    return platform::Error(LXAliyunRealtimeTranscriberErrorDomain, code,
                           message.isEmpty() ? QStringLiteral("阿里实时转写失败。") : message);
}

std::shared_ptr<LXAliyunRealtimeTranscriber>
LXAliyunRealtimeTranscriber::create(const QUrl &webSocketURL, const QString &apiKey,
                                    const std::optional<QString> &model, const QString &recognitionContext,
                                    platform::MainLoopScheduler &scheduler) {
    // Only an absent model becomes "fun-asr-realtime" here; an empty one stays empty until the
    // run-task builder replaces it.
    return std::make_shared<LXAliyunRealtimeTranscriber>(webSocketURL, apiKey,
                                                         model.value_or(QStringLiteral("fun-asr-realtime")),
                                                         recognitionContext, scheduler);
}

// Transcribers share one serial queue of the runtime: each one's work still runs in order
// and alone, and no transcriber ever has to tear down the queue it runs on.
LXAliyunRealtimeTranscriber::LXAliyunRealtimeTranscriber(const QUrl &webSocketURL, const QString &apiKey,
                                                         const QString &model,
                                                         const QString &recognitionContext,
                                                         platform::MainLoopScheduler &scheduler)
    : webSocketURL_(webSocketURL), apiKey_(apiKey), model_(model), recognitionContext_(recognitionContext),
      taskIdentifier_(platform::newUuidString()),
      stateQueue_(platform::Runtime::current().queue(
          QStringLiteral("com.quolmar.brindlecove.aliyun-realtime"), platform::WorkQueue::Kind::Serial)),
      scheduler_(scheduler) {
    // Opus is chosen up front from the plan; createOpusEncoderLocked can still drop back to PCM
    // before run-task is built.
    const LXAudioTransportPlan plan =
        LXAudioStrategy::plan(kProvider, model_, true, LXOpusEncoder::isAvailable());
    usesOpus_ = plan.actualTransport == LXAudioTransportOggOpus;
}

LXAliyunRealtimeTranscriber::~LXAliyunRealtimeTranscriber() = default;

void LXAliyunRealtimeTranscriber::onStateQueue(std::function<void(LXAliyunRealtimeTranscriber &)> work) {
    // The captured shared_from_this keeps the transcriber alive until the work runs, so it must be
    // owned by a shared_ptr, as create does.
    stateQueue_.async([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

// The scheduler belongs to the main thread; the work comes back onto the state queue.
void LXAliyunRealtimeTranscriber::scheduleLocked(double seconds,
                                                 std::function<void(LXAliyunRealtimeTranscriber &)> work) {
    // The timer also holds a strong reference, so every scheduled check re-tests the flags when it
    // runs, since the state may have moved on.
    platform::MainQueue::run([self = shared_from_this(), seconds, work = std::move(work)] {
        self->scheduler_.after(seconds, [self, work] { self->onStateQueue(work); });
    });
}

void LXAliyunRealtimeTranscriber::start(ReadyHandler readyHandler, UpdateHandler updateHandler,
                                        FailureHandler failureHandler) {
    onStateQueue([readyHandler = std::move(readyHandler), updateHandler = std::move(updateHandler),
                  failureHandler = std::move(failureHandler)](LXAliyunRealtimeTranscriber &self) {
        // A second start, or a start after cancel, is ignored and its handlers are never called.
        if (self.started_ || self.cancelled_)
            return;
        self.started_ = true;
        self.readyHandler_ = readyHandler;
        self.updateHandler_ = updateHandler;
        self.failureHandler_ = failureHandler;
        self.startLocked();
    });
}

void LXAliyunRealtimeTranscriber::startLocked() {
    // Fails before any socket exists; as ready_ is still false, only the ready handler hears of
    // it.
    if (webSocketURL_.isEmpty() || apiKey_.isEmpty())
        return failLocked(
            LXAliyunRealtimeError(QStringLiteral("阿里实时转写缺少 WebSocket 地址或 API Key。"), 400));
    platform::websocket::Request request;
    request.url = webSocketURL_;
    request.headers = {{"Authorization", "Bearer " + apiKey_.toUtf8()}, {"user-agent", userAgent().toUtf8()}};
    request.requestTimeoutSeconds = 10;
    request.resourceTimeoutSeconds = 3600;
    // The receive loop is armed before run-task is queued, so task-started cannot arrive unread.
    webSocketTask_ = std::make_unique<platform::websocket::Task>(request);
    webSocketTask_->resume();
    receiveNextLocked();

    // The encoder is created before run-task is built, because a failed encoder clears usesOpus_
    // and the format sent must follow.
    if (usesOpus_)
        createOpusEncoderLocked();

    const QJsonObject runTask = LXAliyunRealtimeRunTaskPayloadWithContextAndFormat(
        taskIdentifier_, model_, recognitionContext_,
        usesOpus_ ? QStringLiteral("opus") : QStringLiteral("pcm"));
    const std::optional<QString> text = compactJSON(runTask);
    if (!text)
        return failLocked(LXAliyunRealtimeError(QStringLiteral("无法创建阿里实时转写启动请求。"), 500));
    enqueueMessageLocked(Message::text(*text));
    // If task-started has not arrived after 2 s, the stream fails with -1001.
    scheduleLocked(kReadyTimeoutSeconds, [](LXAliyunRealtimeTranscriber &self) {
        if (self.ready_ || self.finished_ || self.cancelled_)
            return;
        self.failLocked(
            LXAliyunRealtimeError(QStringLiteral("连接阿里实时转写超时，已回退为录音后转写。"), -1001));
    });
}

void LXAliyunRealtimeTranscriber::createOpusEncoderLocked() {
    platform::Error error;
    // On failure the transcriber switches to PCM and logs the fallback with the encoder's error
    // code.
    opusEncoder_ = LXOpusStreamEncoder::create(
        {{QStringLiteral("PROVIDER"), kProvider}, {QStringLiteral("MODEL"), model_}}, &error);
    if (opusEncoder_)
        return;
    usesOpus_ = false;
    LXAudioStrategy::recordDiagnostic(
        {{QStringLiteral("event"), QStringLiteral("realtime_transport_fallback")},
         {QStringLiteral("provider"), kProvider},
         {QStringLiteral("model"), model_},
         {QStringLiteral("requestedTransport"), LXAudioTransportOggOpus},
         {QStringLiteral("actualTransport"), LXAudioTransportPCMWAV},
         {QStringLiteral("fallbackReason"), QStringLiteral("opus_encoder_failed")},
         {QStringLiteral("errorCode"), error.code}});
}

void LXAliyunRealtimeTranscriber::appendPCMData(const QByteArray &pcm) {
    // Empty buffers are dropped before the queue hop.
    if (pcm.isEmpty())
        return;
    onStateQueue([pcm](LXAliyunRealtimeTranscriber &self) { self.appendLocked(pcm); });
}

void LXAliyunRealtimeTranscriber::appendLocked(const QByteArray &pcm) {
    if (finishRequested_ || isTerminal())
        return;
    pendingPCMData_.append(pcm);
    // Before ready, audio only accumulates: 3200-byte appends fit 40 times (128000 bytes), and the
    // 41st (131200) fails the stream.
    if (!ready_ && pendingPCMData_.size() > kMaxPendingBeforeReady)
        return failLocked(LXAliyunRealtimeError(
            QStringLiteral("阿里实时转写准备过慢，已保留完整录音用于停止后的回退转写。"), -1001));
    // Does nothing until ready_ is set; task-started calls the same flush.
    flushPendingPCMChunksLocked(false);
}

void LXAliyunRealtimeTranscriber::flushPendingPCMChunksLocked(bool includeRemainder) {
    if (!ready_ || isTerminal())
        return;
    // The Opus header goes out once, before the first audio page; an empty header is marked sent
    // but not queued.
    if (usesOpus_ && !opusHeaderSent_) {
        platform::Error error;
        const std::optional<QByteArray> header = opusEncoder_->headerData(&error);
        if (!header)
            return failLocked(encoderErrorOr(error, QStringLiteral("无法生成阿里实时 Opus 头部。")));
        opusHeaderSent_ = true;
        if (!header->isEmpty())
            enqueueMessageLocked(Message::binary(*header));
    }
    // Only whole chunks go out here: 7000 pending bytes send two chunks and leave 600 for a later
    // append or finish.
    while (pendingPCMData_.size() >= kChunkBytes) {
        // The limit counts queued messages, not the one already in flight.
        if (outgoingMessages_.size() >= kMaxWaitingMessages)
            return failLocked(LXAliyunRealtimeError(
                QStringLiteral("阿里实时转写网络发送过慢，已保留完整录音用于停止后的回退转写。"), -1009));
        const QByteArray chunk = pendingPCMData_.left(kChunkBytes);
        pendingPCMData_.remove(0, kChunkBytes);
        // On an encoder failure failLocked has already cleared the buffer, so the loop simply
        // stops.
        if (!queueAudioLocked(chunk))
            return;
    }
    // The short remainder is sent only on finish.
    if (includeRemainder && !pendingPCMData_.isEmpty()) {
        const QByteArray remainder = pendingPCMData_;
        pendingPCMData_.clear();
        queueAudioLocked(remainder);
    }
}

bool LXAliyunRealtimeTranscriber::queueAudioLocked(const QByteArray &pcm) {
    QByteArray data = pcm;
    // The encoder may return empty pages for a chunk, in which case nothing is queued;
    // opusAudioEncoded_ records that the stream now needs finishing.
    if (usesOpus_) {
        platform::Error error;
        const std::optional<QByteArray> pages = opusEncoder_->appendPCM16(pcm, &error);
        if (!pages) {
            failLocked(encoderErrorOr(error, QStringLiteral("阿里实时 Opus 编码失败。")));
            return false;
        }
        opusAudioEncoded_ = true;
        data = *pages;
    }
    if (!data.isEmpty())
        enqueueMessageLocked(Message::binary(data));
    return true;
}

void LXAliyunRealtimeTranscriber::finish(FinishCompletion completion) {
    onStateQueue([completion = std::move(completion)](LXAliyunRealtimeTranscriber &self) {
        self.finishLocked(completion);
    });
}

void LXAliyunRealtimeTranscriber::finishLocked(FinishCompletion completion) {
    // After cancel the completion is never called.
    if (cancelled_)
        return;
    // A finish after the task ended gets the stored transcript or error at once.
    if (finished_)
        return dispatchCompletion(std::move(completion), latestTranscript_, std::nullopt);
    if (terminalError_)
        return dispatchCompletion(std::move(completion), std::nullopt, terminalError_);
    // A second finish before the end replaces the stored completion, and the earlier one is not
    // called.
    finishHandler_ = std::move(completion);
    finishRequested_ = true;
    // Before task-started this only records the request; task-started calls
    // sendFinishIfReadyLocked again.
    sendFinishIfReadyLocked();
}

void LXAliyunRealtimeTranscriber::sendFinishIfReadyLocked() {
    if (!ready_ || !finishRequested_ || finishSent_ || isTerminal())
        return;
    // Flushing with the remainder first puts all audio ahead of finish-task in the outgoing queue.
    flushPendingPCMChunksLocked(true);
    // The flush can fail on encoding or on the queue limit.
    if (isTerminal())
        return;
    // An encoder that never got audio has no stream to end (and cannot be drained): the
    // header pages alone go out before finish-task.
    if (usesOpus_ && opusAudioEncoded_) {
        platform::Error error;
        const std::optional<QByteArray> tail = opusEncoder_->finish(&error);
        if (!tail)
            return failLocked(encoderErrorOr(error, QStringLiteral("无法结束阿里实时 Opus 音频流。")));
        if (!tail->isEmpty())
            enqueueMessageLocked(Message::binary(*tail));
    }
    const std::optional<QString> text = compactJSON(LXAliyunRealtimeFinishTaskPayload(taskIdentifier_));
    if (!text)
        return failLocked(LXAliyunRealtimeError(QStringLiteral("无法创建阿里实时转写结束请求。"), 500));
    // Set before queueing so a re-entrant call cannot send finish-task twice.
    finishSent_ = true;
    enqueueMessageLocked(Message::text(*text));
    // The final result must arrive within 12 s of queueing finish-task.
    scheduleLocked(kFinalTimeoutSeconds, [](LXAliyunRealtimeTranscriber &self) {
        if (self.finished_ || self.cancelled_)
            return;
        self.failLocked(LXAliyunRealtimeError(
            QStringLiteral("等待阿里实时转写最终结果超时，已回退为录音后转写。"), -1001));
    });
}

void LXAliyunRealtimeTranscriber::enqueueMessageLocked(const Message &message) {
    if (isTerminal())
        return;
    // Every message goes through this queue, so send order is enqueue order.
    outgoingMessages_.push_back(message);
    drainOutgoingMessagesLocked();
}

void LXAliyunRealtimeTranscriber::drainOutgoingMessagesLocked() {
    // sendingMessage_ keeps one send in flight; the next is drained from the send completion.
    if (sendingMessage_ || outgoingMessages_.empty() || isTerminal() || !webSocketTask_)
        return;
    const Message message = outgoingMessages_.front();
    outgoingMessages_.pop_front();
    sendingMessage_ = true;
    webSocketTask_->send(message, [self = shared_from_this()](std::optional<platform::Error> error) {
        self->onStateQueue([error](LXAliyunRealtimeTranscriber &self) {
            // Any send error ends the whole stream.
            self.sendingMessage_ = false;
            if (error)
                return self.failLocked(*error);
            self.drainOutgoingMessagesLocked();
        });
    });
}

void LXAliyunRealtimeTranscriber::receiveNextLocked() {
    if (isTerminal() || !webSocketTask_)
        return;
    // Only one receive is pending; the next is armed after the message is handled, so events are
    // handled in arrival order.
    webSocketTask_->receive(
        [self = shared_from_this()](std::optional<Message> message, std::optional<platform::Error> error) {
            self->onStateQueue([message, error](LXAliyunRealtimeTranscriber &self) {
                if (self.isTerminal())
                    return;
                if (error)
                    return self.failLocked(*error);
                // A receive with neither message nor error is treated as a closed connection
                // (502).
                if (!message)
                    return self.failLocked(
                        LXAliyunRealtimeError(QStringLiteral("阿里实时转写连接已中断。"), 502));
                self.handleReceivedMessageLocked(*message);
                if (!self.isTerminal())
                    self.receiveNextLocked();
            });
        });
}

void LXAliyunRealtimeTranscriber::handleReceivedMessageLocked(const Message &message) {
    QJsonParseError parseError{};
    // A message that is valid JSON but not an object is ignored; bytes that fail to parse end the
    // stream with the parser's error.
    const QJsonDocument document = QJsonDocument::fromJson(message.data, &parseError);
    if (!document.isObject()) {
        if (parseError.error != QJsonParseError::NoError)
            failLocked(
                platform::Error(platform::json::kErrorDomain, parseError.error, parseError.errorString()));
        return;
    }
    const QJsonObject event = document.object();
    const QJsonObject header = event.value(QLatin1String("header")).toObject();
    const QString taskIdentifier =
        LXAliyunRealtimeString(header.value(QLatin1String("task_id"))).value_or(QString());
    // Events for another task are skipped; an event without a task id is accepted.
    if (!taskIdentifier.isEmpty() && taskIdentifier != taskIdentifier_)
        return;
    const QString name = platform::json::string(header.value(QLatin1String("event"))).value_or(QString());
    // Order matters: mark ready, notify, send the buffered audio, then send a finish that was
    // requested earlier.
    if (name == QLatin1String("task-started")) {
        ready_ = true;
        deliverReadyLocked(std::nullopt);
        flushPendingPCMChunksLocked(false);
        sendFinishIfReadyLocked();
    } else if (name == QLatin1String("result-generated")) {
        handleResultLocked(event);
    } else if (name == QLatin1String("task-finished")) {
        // task-finished before finish was requested ends the stream with a 502 failure.
        if (!finishRequested_)
            return failLocked(LXAliyunRealtimeError(
                QStringLiteral("阿里实时转写在录音结束前提前关闭，已保留完整录音用于回退转写。"), 502));
        handleTaskFinishedLocked();
    } else if (name == QLatin1String("task-failed")) {
        handleTaskFailedLocked(header);
    }
}

void LXAliyunRealtimeTranscriber::handleResultLocked(const QJsonObject &event) {
    // A missing path yields an empty object, which the accumulator ignores, returning the
    // unchanged transcript.
    const QJsonValue found = event.value(QLatin1String("payload"))
                                 .toObject()
                                 .value(QLatin1String("output"))
                                 .toObject()
                                 .value(QLatin1String("sentence"));
    const QJsonObject sentence = found.toObject();
    const bool isFinal =
        platform::json::boolean(sentence.value(QLatin1String("sentence_end"))).value_or(false);
    const QString transcript = accumulator_.applySentence(sentence);
    // Empty or unchanged partial transcripts are skipped; an unchanged one with sentence_end still
    // goes out so the handler sees the final flag.
    if (transcript.isEmpty() || (transcript == latestTranscript_ && !isFinal))
        return;
    latestTranscript_ = transcript;
    if (updateHandler_)
        platform::MainQueue::async(
            [handler = updateHandler_, transcript, isFinal] { handler(transcript, isFinal); });
}

void LXAliyunRealtimeTranscriber::handleTaskFinishedLocked() {
    finished_ = true;
    // Taken from the accumulator so the result includes text whose update was skipped.
    latestTranscript_ = accumulator_.latestTranscript();
    if (usesOpus_)
        LXAudioStrategy::markOpusSuccess(kProvider, model_);
    LXAudioStrategy::recordDiagnostic(
        {{QStringLiteral("event"), QStringLiteral("realtime_transport_complete")},
         {QStringLiteral("provider"), kProvider},
         {QStringLiteral("model"), model_},
         {QStringLiteral("requestedTransport"), LXAudioTransportOggOpus},
         {QStringLiteral("actualTransport"), usesOpus_ ? LXAudioTransportOggOpus : LXAudioTransportPCMWAV},
         {QStringLiteral("fallbackUsed"), usesOpus_ ? 0 : 1}});
    // 1000 closes normally here; failure and cancel close with 1001.
    closeSocketLocked(1000);
    // std::exchange clears the stored handler so it runs only once.
    dispatchCompletion(std::exchange(finishHandler_, nullptr), latestTranscript_, std::nullopt);
}

void LXAliyunRealtimeTranscriber::handleTaskFailedLocked(const QJsonObject &header) {
    const QString reported =
        LXAliyunRealtimeString(header.value(QLatin1String("error_message"))).value_or(QString());
    const QString message = reported.isEmpty() ? QStringLiteral("阿里实时转写任务失败。") : reported;
    // Opus is marked rejected only when it was in use and the message points at the audio format.
    if (usesOpus_ && blamesAudioFormat(message))
        LXAudioStrategy::markOpusRejected(kProvider, model_, QStringLiteral("provider_rejected_opus"));
    failLocked(LXAliyunRealtimeError(message, 502));
}

void LXAliyunRealtimeTranscriber::deliverReadyLocked(const std::optional<platform::Error> &error) {
    // The ready handler runs once: with nullopt on task-started, or with the first error if that
    // came first.
    if (readyCallbackDelivered_)
        return;
    readyCallbackDelivered_ = true;
    if (ReadyHandler handler = std::exchange(readyHandler_, nullptr))
        platform::MainQueue::async([handler, error] { handler(error); });
}

void LXAliyunRealtimeTranscriber::failLocked(const platform::Error &error) {
    // The first error wins; later failures change nothing.
    if (isTerminal())
        return;
    terminalError_ = error;
    deliverReadyLocked(error);
    outgoingMessages_.clear();
    pendingPCMData_.clear();
    closeSocketLocked(1001);
    // After ready the error goes to the failure handler; before ready the ready handler above got
    // it instead.
    if (ready_ && !failureCallbackDelivered_) {
        failureCallbackDelivered_ = true;
        if (failureHandler_)
            platform::MainQueue::async([handler = failureHandler_, error] { handler(error); });
    }
    // A pending finish completes with the error.
    dispatchCompletion(std::exchange(finishHandler_, nullptr), std::nullopt, error);
}

void LXAliyunRealtimeTranscriber::cancel() {
    onStateQueue([](LXAliyunRealtimeTranscriber &self) { self.cancelLocked(); });
}

// Cancel is silent: no handler is called and all of them are dropped.
void LXAliyunRealtimeTranscriber::cancelLocked() {
    if (cancelled_)
        return;
    cancelled_ = true;
    outgoingMessages_.clear();
    pendingPCMData_.clear();
    closeSocketLocked(1001);
    readyHandler_ = nullptr;
    updateHandler_ = nullptr;
    failureHandler_ = nullptr;
    finishHandler_ = nullptr;
}

void LXAliyunRealtimeTranscriber::closeSocketLocked(int closeCode) {
    if (!webSocketTask_)
        return;
    // Resetting the task makes later sends and receives return at their null check.
    webSocketTask_->cancel(closeCode);
    webSocketTask_.reset();
}

void LXAliyunRealtimeTranscriber::dispatchCompletion(FinishCompletion completion,
                                                     const std::optional<QString> &transcript,
                                                     const std::optional<platform::Error> &error) {
    // A null completion is skipped.
    if (completion)
        platform::MainQueue::async([completion, transcript, error] { completion(transcript, error); });
}

QString LXAliyunRealtimeTranscriber::latestTranscript() const {
    QString transcript;
    // Read through the state queue so it never races the Locked methods.
    stateQueue_.sync([&] { transcript = latestTranscript_; });
    return transcript;
}

bool LXAliyunRealtimeTranscriber::usesOpus() const {
    bool opus = false;
    stateQueue_.sync([&] { opus = usesOpus_; });
    return opus;
}
