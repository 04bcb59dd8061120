/*
 * Streams PCM16 audio to a WebSocket speech recognizer, as raw PCM or as Ogg Opus pages, and
 * reports readiness, transcript updates, failure and the final transcript through handlers. Each
 * public call hops onto one serial state queue, where a shared State owns the flags, buffers,
 * encoder and socket; each handler is dispatched onto the main queue. start queues the full client
 * request, and the completed send of that request marks the stream ready. Audio is then cut into
 * fixed-size chunks and sent one frame at a time. finish pads the audio, sends the last frame with
 * a negated sequence and waits for the server's final result, while timeouts, transport errors and
 * server error frames end the stream through failLocked.
 */
#include "providers/LXVolcengineRealtimeTranscriber.h"

#include "audio/LXAudioStrategy.h"
#include "audio/LXOpusEncoder.h"
#include "platform/BuildInfo.h"
#include "platform/Http.h"
#include "platform/Queues.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "platform/WebSocket.h"
#include "providers/LXRecognizerPredicates.h"
#include "providers/LXVolcengineOrderedPCMBuffer.h"
#include "providers/LXVolcengineRealtimeFrames.h"
#include "providers/LXVolcengineRealtimeRequest.h"
#include "providers/LXVolcengineRealtimeResult.h"
#include "settings/LXProviderTable.h"

#include <QJsonDocument>
#include <QList>

#include <utility>

namespace {

// Key under which the provider table, the audio strategy and the Opus encoder know this
// recognizer.
const QString kProvider = QStringLiteral("volcengine-doubao");
// Used only when the given model is null; an empty model is kept as it is.
const QString kDefaultModel = QStringLiteral("seed-asr-streaming-2.0");

// Audio held before the socket is ready: 4 s of normalized PCM16.
constexpr quint64 kMaxPendingBytesBeforeReady = 128000;
// Messages the socket may fall behind before the stream is given up.
constexpr qsizetype kMaxQueuedMessages = 200;
// Time from start within which the start request must be sent; otherwise the stream fails with
// -1001.
constexpr double kReadyTimeoutSeconds = 2.0;
// Time from queuing the last audio frame within which the server's final response must arrive.
constexpr double kFinalTimeoutSeconds = 12.0;
// Passed to the socket request as its request timeout; the resource timeout below bounds the whole
// connection.
constexpr double kRequestTimeoutSeconds = 10.0;
constexpr double kResourceTimeoutSeconds = 3600.0;
// Bytes of normalized PCM16 per second, used to turn byte counts into seconds in the snapshot; for
// example, 64000 bytes reads as 2.0 s.
constexpr double kPCMBytesPerSecond = 32000.0;
// Room reserved up front for Ogg pages waiting to ride along with the next audio frame.
constexpr qsizetype kOggPageBufferCapacity = 16384;

// Shown when the handshake is refused before the stream is ready; the message is chosen by whether
// the credential looks like a new-style key.
const QString kNewKeyRejectedMessage =
    QStringLiteral("豆包服务器拒绝了新版 API Key。请确认该 Key "
                   "已启用，并且账号已开通所选流式语音识别模型与对应 Resource ID。");
const QString kLegacyCredentialRejectedMessage =
    QStringLiteral("豆包服务器拒绝了旧版应用凭据。请确认 APP ID 与 Access Token "
                   "来自同一个已开通所选流式语音识别模型的语音应用。");

// One frame waiting for the socket, with what the send accounting needs once it is written.
struct OutgoingMessage {
    QByteArray frame;
    // True only for the full client request: its completed send makes the stream ready, and it is
    // kept out of the audio accounting.
    bool marksReady = false;
    // Size of what went on the wire, which is Opus pages or raw PCM.
    quint64 payloadBytes = 0;
    // PCM bytes consumed to make this frame. With Opus this can differ from payloadBytes and is
    // nonzero even for an empty frame.
    quint64 sourcePCMBytes = 0;
    // Positive sequence of an audio frame, also for the last frame whose wire sequence is negated;
    // 0 for the start request.
    quint32 sequence = 0;
    // Marks the last audio frame; its send time becomes endAudioSentAt.
    bool final = false;
};

// The error an operation reported, or the fallback when it reported none.
platform::Error reportedOr(const platform::Error &reported, const QString &fallbackMessage) {
    // An empty domain counts as no reported error, and the fallback then carries code 500.
    return reported.domain.isEmpty() ? LXVolcengineError(fallbackMessage, 500) : reported;
}

QVariant timeOrNull(double seconds) {
    // Zero or less means the moment never came; the snapshot shows it as null.
    return seconds > 0 ? QVariant(seconds) : QVariant();
}

} // namespace

// Shared so that each queued task, timer and socket callback can hold it through shared_from_this.
// Every method ending in Locked is meant to run only on stateQueue.
struct LXVolcengineRealtimeTranscriber::State : std::enable_shared_from_this<State> {
    State(platform::MainLoopScheduler &scheduler) : scheduler(scheduler) {}

    platform::MainLoopScheduler &scheduler;
    platform::WorkQueue stateQueue{QStringLiteral("com.quolmar.brindlecove.volcengine-realtime"),
                                   platform::WorkQueue::Kind::Serial};

    // Set when the start request's send completes; until then audio only accumulates and finish
    // waits.
    bool ready = false;
    bool usesOggOpus = false;
    bool transportFallbackUsed = false;
    bool started = false;
    bool readyCallbackDelivered = false;
    bool failureCallbackDelivered = false;
    // At most one frame is handed to the socket at a time, so frames leave in queue order.
    bool sendingMessage = false;
    // Once set, further appended audio is dropped.
    bool finishRequested = false;
    // Once set, no more chunks are flushed.
    bool finishSent = false;
    bool finished = false;
    bool cancelled = false;
    bool audioChunkOutOfOrderDetected = false;
    // Gates the encoder's finish call, which only runs once some PCM went into the encoder.
    bool opusEncoderReceivedAudio = false;
    bool opusRejectionReported = false;
    // The start request takes 1, so the first audio chunk is 2; the last frame goes out as the
    // negative of its number.
    qint32 nextSequence = 1;
    // 0 means no audio frame has been sent yet, so the first one is never counted as out of order.
    quint32 lastAudioSequence = 0;
    QString latestTranscript = QStringLiteral("");
    // Set once by failLocked; together with finished and cancelled it makes the state terminal.
    std::optional<platform::Error> terminalError;
    QString connectionIdentifier;
    QUrl webSocketURL;
    QString appID;
    QString accessToken;
    QString model;
    QStringList hotwords;
    QMap<QString, QString> correctionWords;
    // Bytes of PCM per audio frame.
    quint64 pcmChunkSize = 0;
    std::unique_ptr<platform::websocket::Task> webSocketTask;
    QList<OutgoingMessage> outgoingMessages;
    LXVolcengineOrderedPCMBuffer pendingPCMBuffer;
    std::unique_ptr<LXOpusStreamEncoder> opusEncoder;
    QByteArray pendingOggOpusData;
    QString audioTransportFormat = LXAudioTransportPCMWAV;
    QString transportFallbackReason = QStringLiteral("");
    ReadyHandler readyHandler;
    UpdateHandler updateHandler;
    FailureHandler failureHandler;
    FinishCompletion finishHandler;
    quint64 totalPCMBytesAppended = 0;
    quint64 audioChunksSent = 0;
    quint64 audioBytesSent = 0;
    quint64 sourcePCMBytesSent = 0;
    double webSocketOpenedAt = 0;
    double startAudioSentAt = 0;
    double firstAudioChunkSentAt = 0;
    double endAudioSentAt = 0;
    // Silence added at finish, kept so the snapshot can compare bytes sent against bytes expected.
    quint64 finalizationPaddingBytes = 0;

    // Runs the work on the state queue, holding the transcriber until it is done. The last
    // hold is let go on the main thread: the queue cannot be torn down from its own thread.
    void hop(std::function<void(State &)> work) {
        stateQueue.async([self = shared_from_this(), work = std::move(work)]() mutable {
            work(*self);
            platform::MainQueue::async([held = std::move(self)] {});
        });
    }

    // Timers run on the scheduler's main loop and hop onto the state queue when they fire.
    void scheduleLocked(double seconds, std::function<void(State &)> work) {
        platform::MainQueue::async([self = shared_from_this(), seconds, work = std::move(work)] {
            // The timer holds the state until it fires, even after cancel or completion, so each
            // timer body rechecks the flags before failing.
            self->scheduler.after(seconds, [self, work] { self->hop(work); });
        });
    }

    static void dispatch(std::function<void()> call) { platform::MainQueue::async(std::move(call)); }

    // finishRequested is left out on purpose, so a requested finish still sends and receives until
    // the final result.
    bool isTerminal() const { return finished || cancelled || terminalError.has_value(); }

    void startLocked(ReadyHandler ready, UpdateHandler update, FailureHandler failure);
    void chooseTransportLocked();
    void openSocketLocked();
    void appendLocked(const QByteArray &pcm);
    bool flushPendingPCMChunksLocked();
    void finishLocked(FinishCompletion completion);
    void sendFinishIfReadyLocked();
    void cancelLocked();
    void enqueueMessageLocked(OutgoingMessage message);
    void drainOutgoingMessagesLocked();
    void handleSendCompletionLocked(const OutgoingMessage &message,
                                    const std::optional<platform::Error> &error);
    void applySendAccountingLocked(const OutgoingMessage &message);
    void receiveNextLocked();
    void handleReceivedLocked(const std::optional<platform::websocket::Message> &message,
                              const std::optional<platform::Error> &error);
    platform::Error reportedConnectionError(const std::optional<platform::Error> &error) const;
    void markOpusRejectedIfProtocolErrorMessage(const QString &message);
    void deliverReadyLocked(const std::optional<platform::Error> &error);
    void completeLocked();
    void failLocked(const std::optional<platform::Error> &error);
    void closeSocketLocked(int code);
    QVariantMap diagnosticSnapshotLocked() const;
};

LXVolcengineRealtimeTranscriber::LXVolcengineRealtimeTranscriber(
    const QUrl &webSocketURL, const QString &appID, const QString &accessToken, const QString &model,
    const QStringList &hotwords, const QMap<QString, QString> &correctionWords, quint64 pcmChunkSize,
    platform::MainLoopScheduler &scheduler)
    : state_(std::make_shared<State>(scheduler)), connectionIdentifier_(platform::newUuidString()) {
    State &s = *state_;
    s.connectionIdentifier = connectionIdentifier_;
    s.webSocketURL = webSocketURL;
    s.appID = platform::trimmed(platform::orEmpty(appID));
    s.accessToken = LXNormalizedProviderAPIKey(kProvider, accessToken);
    // A null model falls back to the default model.
    s.model = model.isNull() ? kDefaultModel : model;
    s.hotwords = hotwords;
    s.correctionWords = correctionWords;
    // A chunk size of 0 falls back to the default chunk size.
    s.pcmChunkSize = pcmChunkSize == 0 ? kDefaultPCMChunkSize : pcmChunkSize;
    s.pendingOggOpusData.reserve(kOggPageBufferCapacity);
}

// The state outlives its owner while work it scheduled is pending.
LXVolcengineRealtimeTranscriber::~LXVolcengineRealtimeTranscriber() = default;

void LXVolcengineRealtimeTranscriber::start(ReadyHandler readyHandler, UpdateHandler updateHandler,
                                            FailureHandler failureHandler) {
    // The serial queue keeps calls in the order they were made, so audio appended before finish is
    // in the buffer when finish runs.
    state_->hop([ready = std::move(readyHandler), update = std::move(updateHandler),
                 failure = std::move(failureHandler)](State &s) { s.startLocked(ready, update, failure); });
}

void LXVolcengineRealtimeTranscriber::appendPCMData(const QByteArray &pcm) {
    // Empty audio is dropped here, before any work is queued.
    if (pcm.isEmpty())
        return;
    state_->hop([pcm](State &s) { s.appendLocked(pcm); });
}

void LXVolcengineRealtimeTranscriber::finish(FinishCompletion completion) {
    state_->hop([completion = std::move(completion)](State &s) { s.finishLocked(completion); });
}

void LXVolcengineRealtimeTranscriber::cancel() {
    state_->hop([](State &s) { s.cancelLocked(); });
}

QString LXVolcengineRealtimeTranscriber::latestTranscript() const {
    QString transcript;
    // Blocks the caller until the work queued ahead of it has run, so the value reflects every
    // earlier call.
    state_->stateQueue.sync([&] { transcript = state_->latestTranscript; });
    return transcript;
}

QString LXVolcengineRealtimeTranscriber::connectionIdentifier() const {
    return connectionIdentifier_;
}

QVariantMap LXVolcengineRealtimeTranscriber::diagnosticSnapshot() const {
    QVariantMap snapshot;
    state_->stateQueue.sync([&] { snapshot = state_->diagnosticSnapshotLocked(); });
    return snapshot;
}

void LXVolcengineRealtimeTranscriber::State::startLocked(ReadyHandler ready, UpdateHandler update,
                                                         FailureHandler failure) {
    // A second start, or a start after cancel, does nothing and leaves the first handlers in
    // place.
    if (started || cancelled)
        return;
    started = true;
    readyHandler = std::move(ready);
    updateHandler = std::move(update);
    failureHandler = std::move(failure);

    // The transport is chosen before the credentials are checked, so the audio plan diagnostic is
    // recorded even when start fails. The start request also needs usesOggOpus.
    chooseTransportLocked();

    // A new-style API key needs no APP ID; a legacy token is only usable with one.
    if (webSocketURL.isEmpty() || !webSocketURL.isValid() || accessToken.isEmpty() ||
        (!LXVolcengineCredentialLooksLikeCurrentAPIKey(accessToken) && appID.isEmpty())) {
        failLocked(LXVolcengineError(
            QStringLiteral("豆包实时转写缺少 API Key，或旧版 APP ID / Access Token 不完整。"), 400));
        return;
    }
    // The socket exists before the request frame is queued, so enqueueMessageLocked can hand the
    // frame to it at once.
    openSocketLocked();

    platform::Error error;
    const QByteArray json = QJsonDocument(LXVolcengineRealtimeRequestPayloadWithHintsAndTransport(
                                              hotwords, correctionWords, usesOggOpus))
                                .toJson(QJsonDocument::Compact);
    // The start request always takes sequence 1, because nothing else has drawn from nextSequence
    // yet.
    const qint32 sequence = nextSequence++;
    const std::optional<QByteArray> frame = LXVolcengineRealtimeSequencedClientFrame(
        LXVolcengineMessageFullClientRequest, LXVolcengineFlagsPositiveSequence,
        LXVolcengineSerializationJSON, LXVolcengineCompressionNone, json, sequence, &error);
    if (!frame) {
        failLocked(reportedOr(error, QStringLiteral("无法创建豆包实时转写启动请求。")));
        return;
    }
    enqueueMessageLocked({*frame, true, 0, 0, 0, false});
    // If the start request's send has not completed within 2 s, the stream fails. failLocked
    // ignores this when an earlier error already ended it.
    scheduleLocked(kReadyTimeoutSeconds, [](State &s) {
        if (!s.ready && !s.finished && !s.cancelled)
            s.failLocked(
                LXVolcengineError(QStringLiteral("连接豆包实时转写超时，已回退为录音后转写。"), -1001));
    });
}

void LXVolcengineRealtimeTranscriber::State::chooseTransportLocked() {
    const LXAudioTransportPlan plan =
        LXAudioStrategy::plan(kProvider, model, true, LXOpusEncoder::isAvailable());
    // The plan may choose Opus. If creating the encoder or reading its header fails, the stream
    // falls back to PCM and records why.
    usesOggOpus = plan.actualTransport == LXAudioTransportOggOpus;
    audioTransportFormat = usesOggOpus ? LXAudioTransportOggOpus : LXAudioTransportPCMWAV;
    transportFallbackUsed = plan.fallbackUsed;
    transportFallbackReason = platform::orEmpty(plan.fallbackReason);

    if (usesOggOpus) {
        platform::Error error;
        opusEncoder = LXOpusStreamEncoder::create(
            {{QStringLiteral("PROVIDER"), kProvider}, {QStringLiteral("MODEL"), model}}, &error);
        const std::optional<QByteArray> header =
            opusEncoder ? opusEncoder->headerData(&error) : std::optional<QByteArray>();
        if (header) {
            // Header pages wait in pendingOggOpusData and go out at the front of the first audio
            // frame's payload.
            pendingOggOpusData.append(*header);
        } else {
            usesOggOpus = false;
            audioTransportFormat = LXAudioTransportPCMWAV;
            transportFallbackUsed = true;
            transportFallbackReason = QStringLiteral("opus_encoder_init_failed");
            opusEncoder.reset();
            pendingOggOpusData.clear();
            LXAudioStrategy::recordDiagnostic({
                {QStringLiteral("event"), QStringLiteral("volcengine_realtime_opus_init_fallback")},
                {QStringLiteral("provider"), kProvider},
                {QStringLiteral("model"), model},
                {QStringLiteral("fallbackReason"),
                 error.message.isEmpty() ? QStringLiteral("opus_encoder_init_failed") : error.message},
            });
        }
    }

    LXAudioStrategy::recordDiagnostic({
        {QStringLiteral("event"), QStringLiteral("audio_plan")},
        {QStringLiteral("provider"), kProvider},
        {QStringLiteral("model"), model},
        {QStringLiteral("requestedTransport"), plan.requestedTransport},
        {QStringLiteral("actualTransport"), audioTransportFormat},
        {QStringLiteral("audioArchiveFormat"), plan.archiveFormat},
        {QStringLiteral("fallbackUsed"), transportFallbackUsed},
        {QStringLiteral("fallbackReason"), transportFallbackReason},
        {QStringLiteral("opusCapabilityState"), plan.opusCapabilityState},
    });
}

void LXVolcengineRealtimeTranscriber::State::openSocketLocked() {
    platform::websocket::Request request;
    request.url = webSocketURL;
    request.requestTimeoutSeconds = kRequestTimeoutSeconds;
    request.resourceTimeoutSeconds = kResourceTimeoutSeconds;
    const QMap<QString, QString> headers =
        LXVolcengineHandshakeHeaders(appID, accessToken, model, connectionIdentifier);
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.headers.append({it.key().toUtf8(), it.value().toUtf8()});
    const QString version = platform::shortVersionString();
    // A build without a version string still sends a user agent with a fixed fallback version.
    request.headers.append(
        {"user-agent", ("Brindlecove/" + (version.isEmpty() ? QStringLiteral("1.0.1") : version)).toUtf8()});

    webSocketTask = std::make_unique<platform::websocket::Task>(request);
    webSocketTask->resume();
    // The receive loop starts at once, so a refused handshake shows up as a receive error even
    // before any send completes.
    receiveNextLocked();
}

void LXVolcengineRealtimeTranscriber::State::appendLocked(const QByteArray &pcm) {
    // Audio after finish, failure or cancel is ignored, although totalPCMBytesAppended then stops
    // counting too.
    if (finishRequested || isTerminal())
        return;
    totalPCMBytesAppended += quint64(pcm.size());
    pendingPCMBuffer.appendData(pcm);
    // Before the stream is ready, at most 128000 bytes may wait. For example, with 3200-byte
    // appends the 40th reaches exactly 128000 and is kept, and the 41st reaches 131200 and fails
    // the stream.
    if (!ready && pendingPCMBuffer.pendingLength() > kMaxPendingBytesBeforeReady) {
        failLocked(LXVolcengineError(
            QStringLiteral("豆包实时转写准备过慢，已保留完整录音用于停止后的回退转写。"), -1001));
        return;
    }
    flushPendingPCMChunksLocked();
}

// False when the stream failed on the way.
bool LXVolcengineRealtimeTranscriber::State::flushPendingPCMChunksLocked() {
    // Nothing to send counts as success; only a failure on the way returns false.
    if (!ready || isTerminal() || finishSent)
        return true;
    // Only whole chunks leave here; the rest waits for more audio or for finish. For example, with
    // 6400-byte chunks and 15000 bytes pending, two frames go out and 2200 bytes stay.
    while (pendingPCMBuffer.pendingLength() >= pcmChunkSize) {
        // The backlog is checked before each chunk: 200 frames waiting for the socket ends the
        // stream with -1009.
        if (outgoingMessages.size() >= kMaxQueuedMessages) {
            failLocked(LXVolcengineError(
                QStringLiteral("豆包实时转写网络发送过慢，已保留完整录音用于停止后的回退转写。"), -1009));
            return false;
        }
        // The loop condition guarantees that a whole chunk is pending here.
        const QByteArray chunk = *pendingPCMBuffer.dequeueFullChunkOfSize(pcmChunkSize);
        QByteArray payload = chunk;
        if (usesOggOpus) {
            // The encoder hands back completed pages only, so this frame may go out empty.
            platform::Error error;
            const std::optional<QByteArray> pages = opusEncoder->appendPCM16(chunk, &error);
            if (!pages) {
                failLocked(
                    reportedOr(error, QStringLiteral("豆包实时 Opus 编码失败，已保留录音用于回退转写。")));
                return false;
            }
            opusEncoderReceivedAudio = true;
            pendingOggOpusData.append(*pages);
            // Taking the whole buffer sends the header pages and any earlier pages with this
            // frame, and leaves the buffer empty for the next one.
            payload = std::exchange(pendingOggOpusData, QByteArray());
        }
        platform::Error error;
        const qint32 sequence = nextSequence++;
        const std::optional<QByteArray> frame = LXVolcengineRealtimeSequencedClientFrame(
            LXVolcengineMessageAudioOnlyRequest, LXVolcengineFlagsPositiveSequence,
            LXVolcengineSerializationNone, LXVolcengineCompressionNone, payload, sequence, &error);
        if (!frame) {
            failLocked(error);
            return false;
        }
        // sourcePCMBytes counts the whole chunk, even when the Opus payload is empty.
        enqueueMessageLocked(
            {*frame, false, quint64(payload.size()), quint64(chunk.size()), quint32(sequence), false});
    }
    return true;
}

void LXVolcengineRealtimeTranscriber::State::finishLocked(FinishCompletion completion) {
    if (cancelled)
        return;
    // A finish after completion answers at once with the stored transcript. After failure it
    // answers with the stored error, and after cancel the completion is never called.
    if (finished) {
        if (completion)
            dispatch([completion, transcript = latestTranscript] { completion(transcript, std::nullopt); });
        return;
    }
    if (terminalError) {
        if (completion)
            dispatch([completion, error = *terminalError] { completion(std::nullopt, error); });
        return;
    }
    finishHandler = std::move(completion);
    finishRequested = true;
    // If the stream is not ready yet, the finish frame is sent later from the send completion that
    // makes it ready.
    sendFinishIfReadyLocked();
}

void LXVolcengineRealtimeTranscriber::State::sendFinishIfReadyLocked() {
    if (!ready || !finishRequested || finishSent || isTerminal())
        return;
    // Padding is sized from all audio appended so far and runs through the same chunking, so it is
    // counted as sent source PCM.
    const QByteArray padding = LXVolcengineFinalizationSilencePadding(totalPCMBytesAppended);
    if (!padding.isEmpty()) {
        pendingPCMBuffer.appendData(padding);
        finalizationPaddingBytes = quint64(padding.size());
    }
    // Whole chunks go first; a false return means the stream already failed and nothing more is
    // sent.
    if (!flushPendingPCMChunksLocked())
        return;
    // What is left is shorter than one chunk and may be empty; it rides in the last frame.
    const QByteArray remainder = pendingPCMBuffer.drainRemainder();
    QByteArray payload = remainder;
    if (usesOggOpus) {
        platform::Error error;
        if (!remainder.isEmpty()) {
            const std::optional<QByteArray> pages = opusEncoder->appendPCM16(remainder, &error);
            if (!pages) {
                failLocked(reportedOr(
                    error, QStringLiteral("豆包实时 Opus 尾帧编码失败，已保留录音用于回退转写。")));
                return;
            }
            opusEncoderReceivedAudio = true;
            pendingOggOpusData.append(*pages);
        }
        // A stream without a single sample cannot be ended; its header pages go out alone.
        if (opusEncoderReceivedAudio) {
            const std::optional<QByteArray> tail = opusEncoder->finish(&error);
            if (!tail) {
                failLocked(
                    reportedOr(error, QStringLiteral("豆包实时 Opus 流结束失败，已保留录音用于回退转写。")));
                return;
            }
            pendingOggOpusData.append(*tail);
        }
        payload = std::exchange(pendingOggOpusData, QByteArray());
    }
    platform::Error error;
    const qint32 sequence = nextSequence++;
    const std::optional<QByteArray> frame = LXVolcengineRealtimeSequencedClientFrame(
        LXVolcengineMessageAudioOnlyRequest, LXVolcengineFlagsLastWithSequence, LXVolcengineSerializationNone,
        LXVolcengineCompressionNone, payload, -sequence, &error);
    if (!frame) {
        failLocked(error);
        return;
    }
    // Set before queuing, so any later flush or finish call stops at its finishSent check.
    finishSent = true;
    enqueueMessageLocked(
        {*frame, false, quint64(payload.size()), quint64(remainder.size()), quint32(sequence), true});
    // The 12 s wait for the final result starts when the last frame is queued, not when it is
    // sent.
    scheduleLocked(kFinalTimeoutSeconds, [](State &s) {
        if (!s.finished && !s.cancelled)
            s.failLocked(LXVolcengineError(
                QStringLiteral("等待豆包实时转写最终结果超时，已回退为录音后转写。"), -1001));
    });
}

void LXVolcengineRealtimeTranscriber::State::cancelLocked() {
    if (cancelled)
        return;
    cancelled = true;
    // Queued frames, buffered audio and encoder output are all dropped, and the socket closes with
    // 1001.
    outgoingMessages.clear();
    pendingPCMBuffer.clear();
    pendingOggOpusData.clear();
    opusEncoder.reset();
    closeSocketLocked(1001);
    // Clearing the handlers means no callback is dispatched from here on, including a pending
    // finish completion.
    readyHandler = {};
    updateHandler = {};
    failureHandler = {};
    finishHandler = {};
}

void LXVolcengineRealtimeTranscriber::State::enqueueMessageLocked(OutgoingMessage message) {
    // Frames queued after the stream ended are dropped.
    if (isTerminal())
        return;
    outgoingMessages.append(std::move(message));
    drainOutgoingMessagesLocked();
}

void LXVolcengineRealtimeTranscriber::State::drainOutgoingMessagesLocked() {
    // The next frame is taken only when no send is in flight; each send completion calls back into
    // this.
    if (sendingMessage || outgoingMessages.isEmpty() || isTerminal() || !webSocketTask)
        return;
    OutgoingMessage message = outgoingMessages.takeFirst();
    sendingMessage = true;
    // The frame is copied because the message itself moves into the completion callback.
    const QByteArray frame = message.frame;
    webSocketTask->send(
        platform::websocket::Message::binary(frame),
        [self = shared_from_this(), message = std::move(message)](std::optional<platform::Error> error) {
            // The completion hops back onto the state queue, so send results are handled in the
            // same serial order as everything else.
            self->hop([message, error](State &s) { s.handleSendCompletionLocked(message, error); });
        });
}

// Runs even when the transcriber ended while the message was in flight: the handlers are used
// or cleared by then and the sending steps find it terminal.
void LXVolcengineRealtimeTranscriber::State::handleSendCompletionLocked(
    const OutgoingMessage &message, const std::optional<platform::Error> &error) {
    sendingMessage = false;
    if (error) {
        failLocked(reportedConnectionError(error));
        return;
    }
    // The first successful send of the start request makes the stream ready. Buffered audio is
    // flushed, then finish is sent if it was already requested.
    if (message.marksReady && !ready) {
        webSocketOpenedAt = scheduler.now();
        startAudioSentAt = webSocketOpenedAt;
        ready = true;
        deliverReadyLocked(std::nullopt);
        if (flushPendingPCMChunksLocked())
            sendFinishIfReadyLocked();
    }
    applySendAccountingLocked(message);
    drainOutgoingMessagesLocked();
}

// Every audio frame counts, also an Ogg Opus frame that went out empty because the encoder had
// no page completed yet: skipping those would report a healthy stream as out of order and lossy.
void LXVolcengineRealtimeTranscriber::State::applySendAccountingLocked(const OutgoingMessage &message) {
    if (!message.marksReady) {
        // For example, a last sequence of 4 followed by 5 is in order, while 4 followed by 7 sets
        // the out-of-order flag.
        if (lastAudioSequence != 0 && message.sequence != lastAudioSequence + 1)
            audioChunkOutOfOrderDetected = true;
        // The start request's sequence 0 never replaces the last audio sequence.
        if (message.sequence != 0)
            lastAudioSequence = message.sequence;
        audioChunksSent += 1;
        audioBytesSent += message.payloadBytes;
        sourcePCMBytesSent += message.sourcePCMBytes;
        // Only the first audio frame's send time is recorded.
        if (!(firstAudioChunkSentAt > 0))
            firstAudioChunkSentAt = scheduler.now();
    }
    if (message.final)
        endAudioSentAt = scheduler.now();
}

void LXVolcengineRealtimeTranscriber::State::receiveNextLocked() {
    if (isTerminal() || !webSocketTask)
        return;
    // Only one receive is armed at a time; the next is armed after the current frame is handled.
    webSocketTask->receive([self = shared_from_this()](std::optional<platform::websocket::Message> message,
                                                       std::optional<platform::Error> error) {
        self->hop([message, error](State &s) { s.handleReceivedLocked(message, error); });
    });
}

void LXVolcengineRealtimeTranscriber::State::handleReceivedLocked(
    const std::optional<platform::websocket::Message> &message, const std::optional<platform::Error> &error) {
    if (isTerminal())
        return;
    // A receive that brings neither a message nor an error is reported as an interrupted
    // connection with code 502.
    if (error || !message) {
        failLocked(reportedConnectionError(error));
        return;
    }
    platform::Error parseError;
    const std::optional<LXVolcengineRealtimeServerFrame> frame =
        LXVolcengineRealtimeParseServerFrame(message->data, &parseError);
    if (!frame) {
        failLocked(parseError);
        return;
    }
    if (frame->messageType == LXVolcengineMessageError) {
        // An error frame may show that the server refused Ogg Opus; that is recorded before the
        // stream fails with the server's message and code.
        markOpusRejectedIfProtocolErrorMessage(*frame->errorMessage);
        failLocked(LXVolcengineError(*frame->errorMessage, *frame->errorCode));
        return;
    }

    const LXVolcengineRealtimeResult result = LXVolcengineRealtimeReadResult(*frame);
    // An update is dispatched when the text changes, or when the same text is now definite. Empty
    // text neither reaches the handler nor clears the stored transcript.
    if (!result.text.isEmpty() && (result.text != latestTranscript || result.definite)) {
        latestTranscript = result.text;
        if (updateHandler)
            dispatch([update = updateHandler, result] { update(result.text, result.definite); });
    }
    // A final response only completes the stream after finish was requested; before that,
    // receiving continues.
    if (finishRequested && result.isFinal)
        completeLocked();
    if (!isTerminal())
        receiveNextLocked();
}

platform::Error LXVolcengineRealtimeTranscriber::State::reportedConnectionError(
    const std::optional<platform::Error> &error) const {
    if (!error)
        return LXVolcengineError(QStringLiteral("豆包实时转写连接已中断。"), 502);
    // A bad server response before the stream is ready is reported as refused credentials. The
    // message depends on the key style, and the socket's error is kept as the underlying error.
    if (!ready && error->is(platform::http::transportErrorDomain(), platform::http::kBadServerResponse)) {
        const QString message = LXVolcengineCredentialLooksLikeCurrentAPIKey(accessToken)
                                    ? kNewKeyRejectedMessage
                                    : kLegacyCredentialRejectedMessage;
        return LXVolcengineError(message, platform::http::kBadServerResponse).withUnderlying(*error);
    }
    return *error;
}

void LXVolcengineRealtimeTranscriber::State::markOpusRejectedIfProtocolErrorMessage(const QString &message) {
    if (!usesOggOpus || message.isEmpty() || opusRejectionReported)
        return;
    // Lower-casing only affects the Latin markers. A rejection is reported at most once per
    // transcriber, and only while Opus is in use.
    const QString lowered = message.toLower();
    static const QStringList markers = {QStringLiteral("opus"),     QStringLiteral("ogg"),
                                        QStringLiteral("codec"),    QStringLiteral("format"),
                                        QStringLiteral("音频格式"), QStringLiteral("音频编码")};
    for (const QString &marker : markers) {
        if (lowered.contains(marker)) {
            opusRejectionReported = true;
            LXAudioStrategy::markOpusRejected(kProvider, model,
                                              QStringLiteral("provider_rejected_realtime_ogg_opus"));
            return;
        }
    }
}

void LXVolcengineRealtimeTranscriber::State::deliverReadyLocked(const std::optional<platform::Error> &error) {
    // The ready handler runs at most once: with no error on success, or with the error when the
    // stream fails first.
    if (readyCallbackDelivered)
        return;
    readyCallbackDelivered = true;
    if (readyHandler)
        dispatch([ready = readyHandler, error] { ready(error); });
}

void LXVolcengineRealtimeTranscriber::State::completeLocked() {
    if (finished || cancelled)
        return;
    finished = true;
    // Opus is marked as working only when a stream has completed with it.
    if (usesOggOpus)
        LXAudioStrategy::markOpusSuccess(kProvider, model);
    // Taking the completion out of the state means it cannot be called twice, even if failLocked
    // runs later.
    const FinishCompletion completion = std::exchange(finishHandler, FinishCompletion());
    closeSocketLocked(1000);
    if (completion)
        dispatch([completion, transcript = latestTranscript] { completion(transcript, std::nullopt); });
}

void LXVolcengineRealtimeTranscriber::State::failLocked(const std::optional<platform::Error> &error) {
    if (cancelled || finished || terminalError)
        return;
    // A failure without an error gets a generic one with code 500.
    terminalError = error ? *error : LXVolcengineError(QStringLiteral("豆包实时转写失败。"), 500);
    const platform::Error failure = *terminalError;
    // A failure before the stream is ready also answers the ready handler, with the failure.
    deliverReadyLocked(failure);
    closeSocketLocked(1001);
    if (!failureCallbackDelivered) {
        failureCallbackDelivered = true;
        if (failureHandler)
            dispatch([handler = failureHandler, failure] { handler(failure); });
    }
    // A finish that is waiting receives the failure instead of a transcript.
    if (const FinishCompletion completion = std::exchange(finishHandler, FinishCompletion()))
        dispatch([completion, failure] { completion(std::nullopt, failure); });
}

void LXVolcengineRealtimeTranscriber::State::closeSocketLocked(int code) {
    if (!webSocketTask)
        return;
    // Resetting the task makes later send and receive steps find no socket and stop.
    webSocketTask->cancel(code);
    webSocketTask.reset();
}

QVariantMap LXVolcengineRealtimeTranscriber::State::diagnosticSnapshotLocked() const {
    // The bytes expected to be sent are the appended audio plus the padding. For example, 96000
    // bytes appended and 16000 bytes of padding give 112000; if only 105600 were sent after the
    // last frame went out, loss is reported, and anything above 112000 counts as duplicated.
    const quint64 expectedBytes = totalPCMBytesAppended + finalizationPaddingBytes;
    return {
        {QStringLiteral("cloudRequestIdentifier"), platform::orEmpty(connectionIdentifier)},
        {QStringLiteral("cloudTaskCreated"), started},
        {QStringLiteral("cloudReady"), ready},
        {QStringLiteral("websocketOpenedAt"), timeOrNull(webSocketOpenedAt)},
        {QStringLiteral("startAudioSentAt"), timeOrNull(startAudioSentAt)},
        {QStringLiteral("firstAudioChunkSentAt"), timeOrNull(firstAudioChunkSentAt)},
        {QStringLiteral("endAudioSentAt"), timeOrNull(endAudioSentAt)},
        {QStringLiteral("audioBytesCapturedForCloud"), totalPCMBytesAppended},
        {QStringLiteral("audioBytesSent"), audioBytesSent},
        {QStringLiteral("sourcePCMBytesSent"), sourcePCMBytesSent},
        {QStringLiteral("audioTransportFormat"),
         audioTransportFormat.isEmpty() ? LXAudioTransportPCMWAV : audioTransportFormat},
        {QStringLiteral("transportFallbackUsed"), transportFallbackUsed},
        {QStringLiteral("transportFallbackReason"), platform::orEmpty(transportFallbackReason)},
        {QStringLiteral("finalizationPaddingSeconds"), double(finalizationPaddingBytes) / kPCMBytesPerSecond},
        {QStringLiteral("audioChunksSent"), audioChunksSent},
        {QStringLiteral("maximumBufferedAudioSeconds"),
         double(pendingPCMBuffer.maximumPendingLength()) / kPCMBytesPerSecond},
        {QStringLiteral("actualSentAudioSeconds"), double(sourcePCMBytesSent) / kPCMBytesPerSecond},
        {QStringLiteral("audioChunkLossDetected"), endAudioSentAt > 0 && sourcePCMBytesSent < expectedBytes},
        {QStringLiteral("audioChunkDuplicateDetected"), sourcePCMBytesSent > expectedBytes},
        {QStringLiteral("audioChunkOutOfOrderDetected"), audioChunkOutOfOrderDetected},
        {QStringLiteral("finishRequested"), finishRequested},
        {QStringLiteral("finishSent"), finishSent},
        {QStringLiteral("cancelled"), cancelled},
    };
}
