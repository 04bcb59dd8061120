// The streaming capture path: the microphone's normalized PCM goes to the session WAV and to
// a realtime recognizer at once, so the service transcribes while the user speaks. A
// recognizer that cannot connect or breaks off never stops the recording: at the stop the
// whole WAV goes through the dispatcher instead, without a word to the user.
#include "session/LXDictationSessionController.h"

#include "audio/LXCaptureEngine.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "providers/LXAliyunRealtimeTranscriber.h"
#include "providers/LXProviderEndpoints.h"
#include "providers/LXRecognizerPredicates.h"
#include "providers/LXTranscribe.h"
#include "providers/LXTrimTranscript.h"
#include "providers/LXVolcengineRealtimeTranscriber.h"
#include "session/LXDictationStart.h"
#include "session/LXRecordingDiagnostics.h"
#include "session/LXStreamingDictation.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QFile>
#include <QUrl>

namespace {

// Wall-clock seconds used for the processing durations (transcribe and polish). The diagnostic
// timestamps use uptime() instead.
double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// This is read once at start and again in processRealtimeTranscript, where it sets the label and
// model in the timing text.
QString streamingProvider() {
    return LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("aliyun-qwen"));
}

// Used only to name the service in log lines.
QString serviceName(bool volcengine) {
    return volcengine ? QStringLiteral("Volcengine") : QStringLiteral("Aliyun");
}

// Gives "unknown error" both when there is no error and when its message is empty.
QString describe(const std::optional<platform::Error> &error) {
    return error && !error->message.isEmpty() ? error->message : QStringLiteral("unknown error");
}

// An empty path is skipped, so a cleared path copy makes removal do nothing.
void removeFile(const QString &path) {
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace

// Builds the multi-line timing summary for a realtime dictation. The provider picks the label
// (Doubao for Volcengine, otherwise Aliyun). streamed picks the mode and the stream line: a
// streamed run reports its update and completed-sentence counts, and a fallback run says the full
// recording was transcribed after the stop. Without polishSeconds, the total printed is
// transcribeSeconds as given and no polish model line appears.
QString LXRealtimeTimingText(const QString &provider, bool streamed, quint64 updateCount,
                             quint64 finalSentenceCount, double transcribeSeconds,
                             std::optional<double> polishSeconds, const QString &transcribeModel,
                             const QString &polishModel) {
    const auto seconds = [](double value) { return QString::asprintf("%.2f", value); };
    const QString label =
        LXProviderIsVolcengineDoubao(provider) ? QStringLiteral("豆包") : QStringLiteral("阿里");
    const QString mode = streamed ? QStringLiteral("录音中实时流式") : QStringLiteral("录音后兼容回退");
    const QString streamLine =
        streamed
            ? QStringLiteral("流式接收：%1 次更新 / %2 个完成句").arg(updateCount).arg(finalSentenceCount)
            : QStringLiteral("实时连接中断：已使用完整录音回退转写");
    if (!polishSeconds)
        return QStringLiteral(
                   "%1转写模式：%2\n%3\n转写完成等待：%4s\n润色：已跳过\n处理总耗时：%5s\n转写模型：%6")
            .arg(label, mode, streamLine, seconds(transcribeSeconds), seconds(transcribeSeconds),
                 transcribeModel);
    // The clamping affects only the total. For example, transcribe 1.234 and polish -0.2 print
    // "1.23", "-0.20" and a total of "1.23". Transcribe 1.234 and polish 0.5 give a total of
    // "1.73".
    const double total = std::max(transcribeSeconds, 0.0) + std::max(*polishSeconds, 0.0);
    return QStringLiteral("%1转写模式：%2\n%3\n转写完成等待：%4s\n润色：%5s\n处理总耗时：%6s\n转写模型：%"
                          "7\n润色模型：%8")
        .arg(label, mode, streamLine, seconds(transcribeSeconds), seconds(*polishSeconds), seconds(total),
             transcribeModel, polishModel);
}

// This is true only while a recognizer object is attached. It is false after a start that fell
// back to file recording, and after the recognizer is reset once its result is used.
bool LXDictationSessionController::isRealtimeStreaming() const {
    return streaming_ && streaming_->recognizer;
}

// Starts a streamed recording for a session that is still current. It resolves provider,
// credential, base URL and model. If the URL is invalid or has no host, the key is empty, or a
// Volcengine key lacks the legacy app ID, it records to file only and creates no streaming state.
void LXDictationSessionController::startRealtimeRecordingForSession(const LXPipelineSession &session) {
    if (!deps_.coordinator->isCurrentSession(session))
        return;
    const QString provider = streamingProvider();
    const QString key = LXProviderCredential(provider, LXProviderCredentialPurposeTranscribe);
    const QString builtIn = LXProviderBaseURL(provider, QStringLiteral("transcribe"));
    // The configured transcription base URL is combined with the built-in one through
    // LXAliyunTrimmedBaseURL, for both providers.
    const QString baseURL = LXAliyunTrimmedBaseURL(LXTranscriptionBaseURL(provider), builtIn);
    const QString model = LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral("fun-asr-realtime"));
    const bool volcengine = LXProviderIsVolcengineDoubao(provider);
    // StrictMode makes a malformed URL invalid instead of being silently repaired, which sends it
    // to the file-recording path.
    const QUrl url(volcengine ? LXVolcengineWebSocketURLString(baseURL) : LXAliyunWebSocketURLString(baseURL),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || key.isEmpty() ||
        (volcengine && LXVolcengineLegacyAppIDMissing(key))) {
        startFileRecordingForSession(session);
        return;
    }

    // Any earlier streaming state is replaced. connecting stays true until the ready handler runs
    // or cleanup clears it.
    streaming_ = std::make_unique<LXStreamingDictation>();
    streaming_->volcengineProvider = volcengine;
    streaming_->connecting = true;
    deps_.shell->applyStatusItemAppearance();
    recordRecordingTimestamp(QStringLiteral("cloud_connect_started_at"), uptime());
    if (recordingDiagnostics_)
        recordingDiagnostics_->set(QStringLiteral("cloud_task_created"), true);
    // The recording's application name feeds the hotwords and correction words for Volcengine, or
    // the recognition context for Aliyun.
    const QString scene = recordingContextApplicationName_;
    if (volcengine) {
        const LXRecognitionHints hints = LXVolcengineRealtimeRecognitionHints(scene);
        streaming_->volcengine = std::make_shared<LXVolcengineRealtimeTranscriber>(
            url, LXVolcengineConfiguredAppID(), key, model, hints.hotwords(), hints.correctionWords(),
            LXVolcengineRealtimeTranscriber::kDefaultPCMChunkSize, *deps_.scheduler);
        // Both pointers refer to one object. The typed volcengine pointer is kept for its
        // connection identifier and its diagnostic snapshot.
        streaming_->recognizer = streaming_->volcengine;
        if (recordingDiagnostics_)
            recordingDiagnostics_->set(QStringLiteral("cloud_request_id"),
                                       streaming_->volcengine->connectionIdentifier());
    } else {
        streaming_->recognizer = LXAliyunRealtimeTranscriber::create(
            url, key, model, LXAliyunRealtimeRecognitionContext(scene), *deps_.scheduler);
    }

    // Weak references keep the handlers and the PCM sink from holding the controller or the
    // recognizer alive.
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    std::weak_ptr<LXRealtimeTranscribing> weakRecognizer = streaming_->recognizer;
    // The recognizer keeps its handlers: they hold it weakly.
    auto ready = [weak, session, volcengine, weakRecognizer](const std::optional<platform::Error> &error) {
        auto self = weak.lock();
        auto recognizer = weakRecognizer.lock();
        if (!self || !self->deps_.coordinator->isCurrentSession(session) || !self->streaming_ ||
            self->streaming_->recognizer != recognizer) {
            if (recognizer)
                recognizer->cancel();
            return;
        }
        self->streaming_->connecting = false;
        if (error) {
            self->streaming_->captureError = error;
            platform::log(QStringLiteral("Brindlecove %1 live preparation failed; local recording "
                                         "continues for fallback: %2")
                              .arg(serviceName(volcengine), describe(error)));
            return;
        }
        // A successful ready marks both the socket opening and the start of audio, so both get the
        // same timestamp.
        const double now = self->uptime();
        self->recordRecordingTimestamp(QStringLiteral("websocket_opened_at"), now);
        self->recordRecordingTimestamp(QStringLiteral("start_audio_sent_at"), now);
    };
    // Each update replaces the stored transcript instead of appending to it. Every update is
    // counted, and final ones are counted again as completed sentences. Only text that is
    // non-empty after trimming reaches the live transcript handler.
    auto update = [weak, session](const QString &text, bool isFinal) {
        auto self = weak.lock();
        if (!self || !self->deps_.coordinator->isCurrentSession(session) || !self->streaming_)
            return;
        self->streaming_->streamingTranscript = platform::orEmpty(text);
        ++self->streaming_->updateCount;
        if (isFinal)
            ++self->streaming_->finalSentenceCount;
        if (!LXTrimTranscript(text).isEmpty()) {
            self->recordRecordingTimestamp(QStringLiteral("first_partial_transcript_at"), self->uptime());
            if (self->liveTranscriptHandler_)
                self->liveTranscriptHandler_(LXTrimTranscript(text));
        }
    };
    // A mid-stream failure is only stored and logged. Capture is not stopped, and the recognizer
    // is not cancelled here.
    auto failure = [weak, session, volcengine](const platform::Error &error) {
        auto self = weak.lock();
        if (!self || !self->deps_.coordinator->isCurrentSession(session) || !self->streaming_)
            return;
        self->streaming_->captureError = error;
        platform::log(QStringLiteral(
                          "Brindlecove %1 live stream interrupted; local recording retained for fallback: %2")
                          .arg(serviceName(volcengine), describe(error)));
    };
    // The handlers are registered before capture begins, so the first chunks already have a
    // connection attempt to go to.
    streaming_->recognizer->start(ready, update, failure);
    // Capture starts at once; what arrives before the connection is ready is held by the
    // recognizer within its limit.
    startNormalizedPCMRecordingForSession(session, [weakRecognizer](const QByteArray &chunk) {
        auto recognizer = weakRecognizer.lock();
        if (!recognizer || chunk.isEmpty())
            return false;
        recognizer->appendPCMData(chunk);
        return true;
    });
}

// With cancel false, this stops local capture and clears connecting but keeps the recognizer, so
// finish can still run. With cancel true, it also cancels the recognizer and drops all streaming
// state, counters included.
void LXDictationSessionController::cleanupRealtimeRecordingWithCancel(bool cancel) {
    if (!streaming_)
        return;
    streaming_->connecting = false;
    cleanupLocalBPCMRecording();
    if (cancel) {
        if (streaming_->recognizer)
            streaming_->recognizer->cancel();
        streaming_.reset();
    }
}

// Copies the Volcengine transport snapshot into the recording diagnostics. It does nothing for
// Aliyun, without developer diagnostics, or once the recognizer pointers are reset. For that
// reason, the finish callback calls it before resetting them.
void LXDictationSessionController::mergeCurrentRealtimeDiagnostics() {
    if (!LXDeveloperDiagnosticsEnabled() || !streaming_ || !streaming_->volcengine || !recordingDiagnostics_)
        return;
    const QVariantMap snapshot = streaming_->volcengine->diagnosticSnapshot();
    if (snapshot.isEmpty())
        return;
    // The whole snapshot is stored under one key. Selected fields then overwrite the flat keys, so
    // cloud_task_created, set true at start, becomes the snapshot's value, or false if the
    // snapshot lacks it.
    recordingDiagnostics_->set(QStringLiteral("cloudTransport"), snapshot);
    const struct {
        const char *member;
        const char *key;
        // The value written when the snapshot lacks the member.
        QVariant missing;
    } copies[] = {
        {"cloudTaskCreated", "cloud_task_created", false},
        {"cloudRequestIdentifier", "cloud_request_id", QStringLiteral("")},
        {"websocketOpenedAt", "websocket_opened_at", QVariant::fromValue(nullptr)},
        {"startAudioSentAt", "start_audio_sent_at", QVariant::fromValue(nullptr)},
        {"firstAudioChunkSentAt", "first_audio_chunk_sent_at", QVariant::fromValue(nullptr)},
        {"endAudioSentAt", "end_audio_sent_at", QVariant::fromValue(nullptr)},
        {"actualSentAudioSeconds", "actual_sent_audio_seconds", 0},
        {"maximumBufferedAudioSeconds", "connection_buffered_audio_seconds", 0},
        {"audioChunksSent", "audio_chunk_count", 0},
        {"audioChunkLossDetected", "audio_chunk_loss_detected", false},
        {"audioChunkDuplicateDetected", "audio_chunk_duplicate_detected", false},
        {"audioChunkOutOfOrderDetected", "audio_chunk_out_of_order_detected", false},
    };
    for (const auto &copy : copies)
        recordingDiagnostics_->set(QLatin1String(copy.key),
                                   snapshot.value(QLatin1String(copy.member), copy.missing));
}

// Runs the stop for a streamed recording. markTranscribing must succeed, which keeps a second stop
// from running this twice. Local capture stops first while the recognizer stays alive. Then the
// WAV is finalized and archived, and the recognizer is asked for its final transcript. A failed or
// empty result goes to the full-file fallback.
void LXDictationSessionController::finishRealtimeRecordingAndProcessForSession(
    const LXPipelineSession &session) {
    if (!deps_.coordinator->isCurrentSession(session) || !deps_.coordinator->markTranscribing(session))
        return;
    playRecordingStopSound();
    cleanupRealtimeRecordingWithCancel(false);
    restoreSystemVolumeAndMergeForSession(session);
    platform::Error finalizeError;
    if (!finalizeNormalizedAudioForSession(session, &finalizeError)) {
        // The recognizer is neither finished nor needed: its socket closes now.
        cleanupRealtimeRecordingWithCancel(true);
        finishWithError(finalizeError, session, std::nullopt);
        return;
    }
    archiveRecordingIfEnabledAtURL(audioPath_, session);
    deps_.shell->applyStatusItemAppearance();
    processing_ = true;
    deps_.capsule->showProcessing(QStringLiteral("transcribing"));

    // Copied by value because audioPath_ may be cleared before the callbacks run.
    const QString audioPath = audioPath_;
    const double processStart = nowSeconds();
    // With no recorded start time this is 0. For example, a start at 100.0 and processing at 112.5
    // give 12.5 s.
    const double recordingSeconds = recordingStartTime_ ? processStart - *recordingStartTime_ : 0;
    auto metrics =
        std::make_shared<LXMetricsRecord>(baseMetricsRecordWithRecordingSeconds(recordingSeconds, session));
    pendingMetricsRecord_ = *metrics;
    // Both are stamped locally just before finish. With Volcengine diagnostics, end_audio_sent_at
    // is later overwritten from the transport snapshot.
    recordRecordingTimestamp(QStringLiteral("end_audio_requested_at"), uptime());
    recordRecordingTimestamp(QStringLiteral("end_audio_sent_at"), uptime());

    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    streaming_->recognizer->finish(
        [weak, session, audioPath, processStart, metrics](const std::optional<QString> &transcript,
                                                          const std::optional<platform::Error> &error) {
            auto self = weak.lock();
            if (!self)
                return;
            // For a session that is no longer current, the WAV is removed and nothing is reported.
            if (!self->deps_.coordinator->isCurrentSession(session)) {
                removeFile(audioPath);
                return;
            }
            // Measured from the start of processing to the recognizer's answer.
            const double transcribeSeconds = nowSeconds() - processStart;
            self->mergeCurrentRealtimeDiagnostics();
            const QString text = LXTrimTranscript(transcript.value_or(QString()));
            // An error or a blank transcript does not reach the user. The full WAV is transcribed
            // instead.
            if (error || text.isEmpty()) {
                self->fallbackRealtimeRecordingAtPath(audioPath, processStart, session, metrics);
                return;
            }
            self->recordRecordingTimestamp(QStringLiteral("final_transcript_received_at"), self->uptime());
            // The recognizer is done; its counters stay for the timing text.
            if (self->streaming_) {
                self->streaming_->recognizer.reset();
                self->streaming_->volcengine.reset();
            }
            self->processRealtimeTranscript(text, transcribeSeconds, true, session, metrics, audioPath);
        });
}

// Transcribes the finished WAV through the transcription service when the stream gave nothing
// usable. On error or blank text, it removes the WAV, clears audioPath_ if it still names that
// file, and finishes with the service error, or with a fixed message that neither path recognized
// speech.
void LXDictationSessionController::fallbackRealtimeRecordingAtPath(const QString &audioPath,
                                                                   double processStart,
                                                                   const LXPipelineSession &session,
                                                                   std::shared_ptr<LXMetricsRecord> metrics) {
    if (!deps_.coordinator->isCurrentSession(session)) {
        removeFile(audioPath);
        return;
    }
    // Keep the counters for the timing text; the recognizer itself is done.
    if (streaming_ && streaming_->recognizer) {
        streaming_->recognizer->cancel();
        streaming_->recognizer.reset();
        streaming_->volcengine.reset();
    }
    // isNull, not isEmpty: an empty but non-null application name is passed as is. Only a missing
    // one becomes the generic label.
    const QString scene =
        recordingContextApplicationName_.isNull() ? LXGenericSceneLabel() : recordingContextApplicationName_;
    // The dependency is copied into the operation, so the work does not reach back into the
    // controller.
    const LXDictationTextCall transcribe = deps_.transcribe;
    auto operation = [transcribe, audioPath, scene](platform::Error *error) {
        return transcribe(audioPath, scene, error);
    };
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    auto completion = [weak, session, audioPath, processStart,
                       metrics](const QString &transcript, const std::optional<platform::Error> &error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!self->deps_.coordinator->isCurrentSession(session)) {
            removeFile(audioPath);
            return;
        }
        const double transcribeSeconds = nowSeconds() - processStart;
        const QString text = LXTrimTranscript(transcript);
        if (error || text.isEmpty()) {
            removeFile(audioPath);
            if (self->audioPath_ == audioPath)
                self->audioPath_.clear();
            self->finishWithError(error
                                      ? error
                                      : std::optional(platform::Error(
                                            LXDictationErrorDomain, 1,
                                            QStringLiteral("云端实时转写和录音后回退转写均未识别到语音。"))),
                                  session, *metrics);
            return;
        }
        self->recordRecordingTimestamp(QStringLiteral("final_transcript_received_at"), self->uptime());
        self->processRealtimeTranscript(text, transcribeSeconds, false, session, metrics, audioPath);
    };
    deps_.transcriptionService->performForSession(session, operation, completion);
}

// Delivers a transcript from either path. It records the clamped transcribe time and the raw text
// in history and metrics, then deletes the WAV before any polishing. In raw mode it finishes at
// once with polish time 0. Otherwise it polishes, then records polish and total times and the
// timing text.
void LXDictationSessionController::processRealtimeTranscript(const QString &transcript,
                                                             double transcribeSeconds, bool streamed,
                                                             const LXPipelineSession &session,
                                                             std::shared_ptr<LXMetricsRecord> metrics,
                                                             const QString &audioPath) {
    if (!deps_.coordinator->isCurrentSession(session)) {
        removeFile(audioPath);
        return;
    }
    const QString text = LXTrimTranscript(transcript);
    // Captures by reference and is called only within this call.
    const auto forget = [this, &audioPath] {
        removeFile(audioPath);
        if (audioPath_ == audioPath)
            audioPath_.clear();
    };
    if (text.isEmpty()) {
        forget();
        finishWithError(
            platform::Error(LXDictationErrorDomain, 1, QStringLiteral("云端实时转写没有识别到语音。")),
            session, *metrics);
        return;
    }
    const double transcribe = std::max(transcribeSeconds, 0.0);
    auto context = historyContextForSession(session);
    if (context) {
        context->transcribeSeconds = transcribe;
        context->rawTranscript = text;
    }
    metrics->insert(QStringLiteral("transcribeSeconds"), transcribe);
    metrics->insert(QStringLiteral("rawLength"), quint64(text.size()));
    forget();

    const QString provider = streamingProvider();
    // The counters must be read before streaming_ is reset below. For example, 14 updates and 3
    // final sentences are carried into the timing text by value.
    const quint64 updates = streaming_ ? streaming_->updateCount : 0;
    const quint64 finals = streaming_ ? streaming_->finalSentenceCount : 0;
    const QString transcribeModel =
        LXDefault(LXTranscribeModelDefaultsKey, LXProviderTranscribeModel(provider));
    // From here on, isRealtimeStreaming is false, including during polishing.
    streaming_.reset();
    if (session.isRawMode()) {
        if (context)
            context->polishSeconds = 0;
        metrics->insert(QStringLiteral("polishSeconds"), 0);
        metrics->insert(QStringLiteral("totalSeconds"), transcribe);
        lastTimingText_ = LXRealtimeTimingText(provider, streamed, updates, finals, transcribeSeconds,
                                               std::nullopt, transcribeModel, QString());
        pendingMetricsRecord_ = *metrics;
        finishWithResult(text, session, *metrics);
        return;
    }
    // If the session cannot move to polishing, this returns without finishing.
    if (!deps_.coordinator->markPolishing(session))
        return;
    deps_.capsule->showProcessing(QStringLiteral("polishing"));
    const double polishStart = nowSeconds();
    const QString scene =
        recordingContextApplicationName_.isNull() ? LXGenericSceneLabel() : recordingContextApplicationName_;
    auto polish = deps_.polish;
    auto operation = [scene, polish](const QString &input, platform::Error *error) {
        return polish(input, scene, error);
    };
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    auto completion = [weak, session, metrics, polishStart, transcribeSeconds, provider, streamed, updates,
                       finals, transcribeModel](const QString &polished,
                                                const std::optional<platform::Error> &error) {
        auto self = weak.lock();
        if (!self || !self->deps_.coordinator->isCurrentSession(session))
            return;
        // Measured from the request to the completion. Negative values are clamped in the history
        // and the metrics, but passed unclamped to the timing text.
        const double polishSeconds = nowSeconds() - polishStart;
        if (auto context = self->historyContextForSession(session))
            context->polishSeconds = std::max(polishSeconds, 0.0);
        metrics->insert(QStringLiteral("polishSeconds"), std::max(polishSeconds, 0.0));
        metrics->insert(QStringLiteral("totalSeconds"),
                        std::max(transcribeSeconds, 0.0) + std::max(polishSeconds, 0.0));
        self->lastTimingText_ = LXRealtimeTimingText(
            provider, streamed, updates, finals, transcribeSeconds, polishSeconds, transcribeModel,
            LXDefault(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini")));
        self->pendingMetricsRecord_ = *metrics;
        // An empty polish result counts as failure and reports whatever error came back.
        if (!polished.isEmpty())
            self->finishWithResult(polished, session, *metrics);
        else
            self->finishWithError(error, session, *metrics);
    };
    deps_.polishService->performForSession(session, text, operation, completion);
}
