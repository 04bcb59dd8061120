// The on-device recognizer's capture path: the microphone's normalized PCM goes to the
// session WAV and to the recognizer at once; partial results merge into a running transcript
// while the user speaks; at the stop the recognizer's audio ends and a short, bounded wait
// for its final result follows before the text is polished and delivered.
#include "session/LXDictationSessionController.h"

#include "audio/LXCaptureEngine.h"
#include "ondevice/speech/LXAppleSpeechTranscript.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "platform/Defaults.h"
#include "platform/Queues.h"
#include "session/LXDictationStart.h"
#include "session/LXOnDeviceDictation.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QFile>

#include <utility>

namespace {

// Used for both the Denied and Restricted statuses, where the user is not asked again.
const QString kPermissionUnavailable =
    QStringLiteral("语音识别权限不可用。请允许 Brindlecove 使用语音识别，或切换到其他转写渠道。");
// Used only when a permission request made from this file is answered with anything other than
// Authorized.
const QString kPermissionRefused =
    QStringLiteral("语音识别权限被拒绝。请允许 Brindlecove 使用语音识别，或切换到其他转写渠道。");
// Used when the recognizer exists and is authorized but reports itself unavailable.
const QString kRecognizerUnavailable =
    QStringLiteral("本机语音识别当前不可用：请安装 pocketsphinx-en-us，或切换到其他转写渠道。");
// Reported when both the final and the streaming transcript are blank after trimming.
const QString kNothingRecognised = QStringLiteral("本机识别没有识别到语音。");

// The final wait: text that has been quiet this long, this long after the stop, is taken;
// without a final result nothing waits longer than the limit.
constexpr double kQuietSeconds = 0.6;
// Quiet text is never taken before this many seconds after the stop. Example with a stop at t=10
// and the last update at 10.9: at 11.5 the text has been quiet for 0.6 s, so it is processed. If
// the last update were at 11.2, it would wait until 11.8.
constexpr double kEarliestSeconds = 1.5;
// Hard limit on the wait. With no text at all, the transcript is processed at the first poll 2.5 s
// after the stop, and that ends in the nothing-recognised error.
constexpr double kLatestSeconds = 2.5;
// Interval between checks in pollAppleSpeechFinalWaitForSession while no condition is met.
constexpr double kPollSeconds = 0.1;
// The poll steps add up tenths; this keeps a sum like 1.4999999 from missing 1.5.
constexpr double kClockSlack = 1e-6;

// Every message-only failure in this file uses code 1 of the dictation domain, the same code the
// controller file uses for its start refusals.
platform::Error dictationError(const QString &message) {
    return platform::Error(LXDictationErrorDomain, 1, message);
}

// Wall-clock seconds with millisecond resolution, used for recording and polish durations. The
// final wait is measured on the scheduler's clock instead, so the two kinds of value must not be
// subtracted from each other.
double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// Maps the stored language, or "zh" when none is stored, to a recognizer locale. "zh" or "cn" in
// any letter case becomes "zh-CN". Any other value is passed on unchanged, so "CN" gives "zh-CN"
// but "en-US" stays "en-US".
QString LXSpeechLocaleIdentifier() {
    const QString language = LXDefault(LXLanguageDefaultsKey, QStringLiteral("zh"));
    const QString lower = language.toLower();
    return lower == QLatin1String("zh") || lower == QLatin1String("cn") ? QStringLiteral("zh-CN") : language;
}

// Builds the multi-line timing summary kept in defaults. The common tail reports timeline
// restarts, characters removed at boundaries, and whether the final result or the partial fallback
// was used. Example: a final wait of 0.73 and a polish of 1.2 give a total line of "1.93".
QString LXAppleSpeechTimingText(double finalWaitSeconds, std::optional<double> polishSeconds,
                                const QString &localeIdentifier, const QString &polishModel,
                                long timelineRestarts, qsizetype overlapCharacters, bool usedFinal) {
    // Every duration is printed with two decimals, so the total is rounded on its own rather than
    // built from the rounded parts.
    const auto seconds = [](double value) { return QString::asprintf("%.2f", value); };
    const QString tail = QStringLiteral("\n时间轴重启：%1 次\n边界去重：%2 字\n转写结果：%3")
                             .arg(timelineRestarts)
                             .arg(overlapCharacters)
                             .arg(usedFinal ? QStringLiteral("final") : QStringLiteral("partial fallback"));
    // Without a polish duration, the total equals the final wait, the polish line shows a fixed
    // word instead of a time, and polishModel is ignored.
    if (!polishSeconds)
        return QStringLiteral("流式转写：录音时完成\nfinal "
                              "等待：%1s\n润色：已跳过\n处理总耗时：%2s\n转写模型：本机识别 (%3)")
                   .arg(seconds(finalWaitSeconds), seconds(finalWaitSeconds), localeIdentifier) +
               tail;
    return QStringLiteral(
               "流式转写：录音时完成\nfinal 等待：%1s\n润色：%2s\n处理总耗时：%3s\n转写模型：本机识别 "
               "(%4)\n润色模型：%5")
               .arg(seconds(finalWaitSeconds), seconds(*polishSeconds),
                    seconds(finalWaitSeconds + *polishSeconds), localeIdentifier, polishModel) +
           tail;
}

// True only from a successful task start until cleanupAppleSpeechWithCancel drops the recognizer.
// The on-device state itself outlives that, so a non-null onDevice_ alone does not mean recording.
bool LXDictationSessionController::isAppleSpeechRecording() const {
    return onDevice_ && onDevice_->recognizer;
}

// Drops the call if the session is no longer current, so a late authorization answer cannot start
// capture for an abandoned session.
void LXDictationSessionController::startAppleSpeechRecordingForSession(const LXPipelineSession &session) {
    if (!deps_.coordinator->isCurrentSession(session))
        return;
    const QString locale = LXSpeechLocaleIdentifier();
    std::unique_ptr<platform::SpeechRecognizer> recognizer = deps_.makeSpeechRecognizer(locale);
    if (!recognizer) {
        // As for a missing key: the models page says why and offers the recognizer's provider.
        deps_.shell->showControlCenterModels(LXModelsPageField::TranscribeProvider);
        finishWithError(dictationError(QStringLiteral("当前系统不支持 %1 语音识别。").arg(locale)), session,
                        std::nullopt);
        return;
    }
    switch (recognizer->authorizationStatus()) {
    // The status is unknown: permission is requested, and the whole start runs again once the
    // answer arrives.
    case platform::SpeechAuthorizationStatus::NotDetermined: {
        std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
        // The answer may come on any thread, so it is moved to the main queue. The weak pointer
        // lets a destroyed controller ignore it, and the session check drops answers for a session
        // that has since ended.
        recognizer->requestAuthorization([weak, session](platform::SpeechAuthorizationStatus status) {
            platform::MainQueue::async([weak, session, status] {
                auto self = weak.lock();
                if (!self || !self->deps_.coordinator->isCurrentSession(session))
                    return;
                // Re-entering from the top builds a fresh recognizer and checks the status again,
                // which is now Authorized.
                if (status == platform::SpeechAuthorizationStatus::Authorized)
                    self->startAppleSpeechRecordingForSession(session);
                else
                    self->finishWithError(dictationError(kPermissionRefused), session, std::nullopt);
            });
        });
        return;
    }
    case platform::SpeechAuthorizationStatus::Denied:
    case platform::SpeechAuthorizationStatus::Restricted:
        finishWithError(dictationError(kPermissionUnavailable), session, std::nullopt);
        return;
    case platform::SpeechAuthorizationStatus::Authorized:
        break;
    }
    // Availability is checked only after authorization, so a refused permission is reported before
    // an unavailable recognizer.
    if (!recognizer->isAvailable()) {
        finishWithError(dictationError(kRecognizerUnavailable), session, std::nullopt);
        return;
    }

    // A new state object replaces any earlier one. All transcript, timing and flag fields
    // therefore start fresh for each start.
    onDevice_ = std::make_unique<LXOnDeviceDictation>();
    onDevice_->localeIdentifier = locale;
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    // Results arrive on the recognizer's thread and are handled on the main thread.
    auto handler = [weak, session](const std::optional<platform::SpeechRecognitionResult> &result,
                                   const std::optional<platform::Error> &error) {
        // The result and error are copied into the queued call because the recognizer's references
        // do not outlive the callback.
        platform::MainQueue::async([weak, session, result, error] {
            if (auto self = weak.lock())
                self->handleAppleSpeechResult(session, result, error);
        });
    };
    platform::Error taskError;
    std::shared_ptr<platform::SpeechRecognitionTask> task = recognizer->startTask(handler, &taskError);
    // The state is discarded on a failed start, so isAppleSpeechRecording stays false and no
    // result handler finds a state to update.
    if (!task) {
        onDevice_.reset();
        finishWithError(taskError, session, std::nullopt);
        return;
    }
    // The recognizer is stored only after the task exists. The task is also held by the chunk sink
    // below, which keeps it alive as long as the sink is.
    onDevice_->recognizer = std::move(recognizer);
    onDevice_->task = task;
    // The chunk that goes into the session WAV goes to the recognizer too; a chunk that is
    // not whole 16-bit samples is not sent.
    startNormalizedPCMRecordingForSession(session, [task](const QByteArray &chunk) {
        // An empty or odd-sized chunk, such as 4095 bytes, reaches the recognizer not at all, and
        // the sink returns false for it.
        if (chunk.isEmpty() || chunk.size() % 2 != 0)
            return false;
        task->append(chunk);
        return true;
    });
}

void LXDictationSessionController::handleAppleSpeechResult(
    const LXPipelineSession &session, const std::optional<platform::SpeechRecognitionResult> &result,
    const std::optional<platform::Error> &error) {
    // Results for an older session, or arriving after the state is gone, are dropped.
    if (!deps_.coordinator->isCurrentSession(session) || !onDevice_)
        return;
    // Blank results neither update the timeline nor push live text. A result that arrives together
    // with an error is merged before the error is handled.
    if (result && !LXTrimTranscript(result->formattedText).isEmpty()) {
        recordRecordingTimestamp(QStringLiteral("first_partial_transcript_at"), uptime());
        // Stamped with the scheduler clock, the same clock the final-wait poll uses for its
        // quiet-time check.
        onDevice_->timeline.update(*result, deps_.scheduler->now());
        if (liveTranscriptHandler_)
            liveTranscriptHandler_(onDevice_->timeline.streamingTranscript);
    }
    if (error) {
        // Once the transcript is taken, a late error of the recognizer changes nothing.
        if (onDevice_->processingStarted)
            return;
        // Cancels the task and stops the PCM recording before reporting. The metrics are still
        // absent if the error comes before the stop.
        cleanupAppleSpeechWithCancel(true);
        finishWithError(*error, session, pendingMetricsRecordForSession(session));
        return;
    }
    // Only a final result that arrives after the stop is timed. A final result during speech
    // merely merges into the timeline.
    if (result && result->isFinal && onDevice_->waitingForFinal)
        recordRecordingTimestamp(QStringLiteral("final_transcript_received_at"), uptime());
    // Processing needs the pending metrics, which are set at the stop, so a final result cannot
    // finish the session before the audio has been finalized.
    if (result && result->isFinal && onDevice_->waitingForFinal && pendingMetricsRecordForSession(session))
        processAppleSpeechTranscriptIfNeededForSession(session);
}

// Expects the on-device state from a successful start; it is used below without a check.
void LXDictationSessionController::finishAppleSpeechRecordingAndProcessForSession(
    const LXPipelineSession &session) {
    // If the coordinator refuses the move to transcribing, for example on a repeated stop, nothing
    // changes.
    if (!deps_.coordinator->isCurrentSession(session) || !deps_.coordinator->markTranscribing(session))
        return;
    playRecordingStopSound();
    deps_.shell->applyStatusItemAppearance();
    processing_ = true;
    // Set before the audio ends, so a final result that arrives quickly is processed by
    // handleAppleSpeechResult instead of waiting for the poll.
    onDevice_->waitingForFinal = true;
    onDevice_->stopTime = deps_.scheduler->now();
    onDevice_->finalWaitSeconds = 0;

    // Zero when no start time was recorded. The start time is read on the same epoch clock as
    // nowSeconds.
    const double recordingSeconds = recordingStartTime_ ? nowSeconds() - *recordingStartTime_ : 0;
    const LXMetricsRecord metrics = baseMetricsRecordWithRecordingSeconds(recordingSeconds, session);
    pendingMetricsRecord_ = metrics;
    // The words were recognised while the user spoke: what is left is polishing.
    deps_.capsule->showProcessing(QStringLiteral("polishing"));

    // The shared PCM capture stops before the WAV is finalized, so no chunk is written to it
    // afterwards.
    cleanupLocalBPCMRecording();
    restoreSystemVolumeAndMergeForSession(session);
    // Taken and cleared in one step, so a capture error cannot carry over into the next session.
    const std::optional<platform::Error> captureError = std::exchange(localBFileCaptureError_, std::nullopt);
    platform::Error finalizeError;
    if (!finalizeNormalizedAudioForSession(session, &finalizeError)) {
        finishWithError(finalizeError, session, metrics);
        return;
    }
    // The WAV is archived before the temporary file is deleted. Clearing the path keeps the
    // destructor from removing it again.
    archiveRecordingIfEnabledAtURL(audioPath_, session);
    if (!audioPath_.isEmpty())
        QFile::remove(audioPath_);
    audioPath_.clear();
    // A capture error is reported only after the recording has been archived.
    if (captureError) {
        finishWithError(captureError, session, metrics);
        return;
    }
    // Tells the recognizer no more audio follows. The first poll runs at once, with about zero
    // seconds since the stop, and so only schedules the next one.
    onDevice_->task->endAudio();
    recordRecordingTimestamp(QStringLiteral("end_audio_sent_at"), uptime());
    pollAppleSpeechFinalWaitForSession(session);
}

void LXDictationSessionController::pollAppleSpeechFinalWaitForSession(const LXPipelineSession &session) {
    // Also stops polling once processing has started, whether a final result or an earlier poll
    // got there first.
    if (!deps_.coordinator->isCurrentSession(session) || !onDevice_ || !onDevice_->waitingForFinal ||
        onDevice_->processingStarted)
        return;
    const double now = deps_.scheduler->now();
    const double sinceStop = onDevice_->stopTime ? now - *onDevice_->stopTime : 0;
    const std::optional<double> lastUpdate = onDevice_->timeline.lastUpdateTime;
    // Without any update, quiet time counts from the stop, though with no update there is usually
    // no text to accept either.
    const double sinceUpdate = lastUpdate ? now - *lastUpdate : sinceStop;
    const bool hasText =
        !onDevice_->timeline.finalTranscript.isEmpty() || !onDevice_->timeline.streamingTranscript.isEmpty();
    // Either the text is quiet and the earliest point has passed, or the latest point has passed
    // with or without text.
    if ((hasText && sinceUpdate + kClockSlack >= kQuietSeconds &&
         sinceStop + kClockSlack >= kEarliestSeconds) ||
        sinceStop + kClockSlack >= kLatestSeconds) {
        processAppleSpeechTranscriptIfNeededForSession(session);
        return;
    }
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    // Reschedules itself through the scheduler, holding only a weak pointer, until a condition is
    // met or the session changes.
    deps_.scheduler->after(kPollSeconds, [weak, session] {
        auto self = weak.lock();
        if (self && self->deps_.coordinator->isCurrentSession(session))
            self->pollAppleSpeechFinalWaitForSession(session);
    });
}

void LXDictationSessionController::processAppleSpeechTranscriptIfNeededForSession(
    const LXPipelineSession &session) {
    // Runs once per state object: the first of the final result and the poll wins, and later calls
    // return here.
    if (!deps_.coordinator->isCurrentSession(session) || !onDevice_ || onDevice_->processingStarted)
        return;
    LXOnDeviceDictation &state = *onDevice_;
    state.processingStarted = true;
    state.waitingForFinal = false;
    // Measured on the scheduler clock from the stop, so it covers the whole wait for recognition
    // to finish.
    state.finalWaitSeconds = state.stopTime ? deps_.scheduler->now() - *state.stopTime : 0;
    const QString finalText = LXTrimTranscript(state.timeline.finalTranscript);
    // The final transcript is preferred; the streaming transcript is the fallback, and the choice
    // is shown in the timing text.
    state.usedFinal = !finalText.isEmpty();
    const QString text = state.usedFinal ? finalText : LXTrimTranscript(state.timeline.streamingTranscript);
    // The audio has already ended, so the task is released without a cancel. The state object
    // stays, because the polish step reads its fields.
    cleanupAppleSpeechWithCancel(false);

    LXMetricsRecord metrics = pendingMetricsRecordForSession(session).value_or(LXMetricsRecord{});
    auto context = historyContextForSession(session);
    // Clamped at zero, so a scheduler clock that is behind the stop time cannot store a negative
    // duration.
    if (context)
        context->transcribeSeconds = std::max(state.finalWaitSeconds, 0.0);
    if (text.isEmpty()) {
        finishWithError(dictationError(kNothingRecognised), session, metrics);
        return;
    }
    if (context)
        context->rawTranscript = text;
    metrics.insert(QStringLiteral("rawLength"), quint64(text.size()));
    metrics.insert(QStringLiteral("finalWaitSeconds"), state.finalWaitSeconds);
    // Recognition happened during recording, so no separate transcription time is counted. The
    // wait is in finalWaitSeconds.
    metrics.insert(QStringLiteral("transcribeSeconds"), 0);
    // Raw mode ends here with the unpolished text. The timing text is both kept on the controller
    // and saved in defaults.
    if (session.isRawMode()) {
        if (context)
            context->polishSeconds = 0;
        metrics.insert(QStringLiteral("polishSeconds"), 0);
        metrics.insert(QStringLiteral("totalSeconds"), state.finalWaitSeconds);
        lastTimingText_ = LXAppleSpeechTimingText(
            state.finalWaitSeconds, std::nullopt, state.localeIdentifier, QString(),
            state.timeline.timelineResetCount, state.timeline.overlapCompactLength, state.usedFinal);
        platform::Defaults::standard().set(QStringLiteral("lastAppleSpeechTiming"), lastTimingText_);
        pendingMetricsRecord_ = metrics;
        finishWithResult(text, session, metrics);
        return;
    }
    polishAppleSpeechTranscriptForSession(session, text, metrics);
}

void LXDictationSessionController::polishAppleSpeechTranscriptForSession(const LXPipelineSession &session,
                                                                         const QString &text,
                                                                         LXMetricsRecord metrics) {
    // A refused move to polishing drops the transcript without reporting anything.
    if (!deps_.coordinator->markPolishing(session))
        return;
    const double polishStart = nowSeconds();
    // These values are copied now because the completion runs later, when a new start may already
    // have replaced onDevice_.
    const double finalWait = onDevice_->finalWaitSeconds;
    const QString locale = onDevice_->localeIdentifier;
    const long restarts = onDevice_->timeline.timelineResetCount;
    const qsizetype overlap = onDevice_->timeline.overlapCompactLength;
    const bool usedFinal = onDevice_->usedFinal;
    // Only a null name falls back to the generic label; an empty but non-null name is passed on as
    // it is.
    const QString sceneLabel =
        recordingContextApplicationName_.isNull() ? LXGenericSceneLabel() : recordingContextApplicationName_;
    auto polish = deps_.polish;
    auto operation = [sceneLabel, polish](const QString &transcript, platform::Error *error) {
        return polish(transcript, sceneLabel, error);
    };
    // A strong reference: the controller stays alive until polishing completes, unlike the weak
    // captures used elsewhere.
    auto self = shared_from_this();
    auto completion = [self, session, metrics, polishStart, finalWait, locale, restarts, overlap, usedFinal](
                          const QString &polished, const std::optional<platform::Error> &error) mutable {
        if (!self->deps_.coordinator->isCurrentSession(session))
            return;
        // Measured on the wall clock and added to the final wait for the total, so the total mixes
        // the two clocks.
        const double polishSeconds = nowSeconds() - polishStart;
        if (auto context = self->historyContextForSession(session))
            context->polishSeconds = std::max(polishSeconds, 0.0);
        metrics.insert(QStringLiteral("polishSeconds"), polishSeconds);
        metrics.insert(QStringLiteral("totalSeconds"), finalWait + polishSeconds);
        self->lastTimingText_ = LXAppleSpeechTimingText(
            finalWait, polishSeconds, locale,
            LXDefault(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini")), restarts, overlap, usedFinal);
        platform::Defaults::standard().set(QStringLiteral("lastAppleSpeechTiming"), self->lastTimingText_);
        self->pendingMetricsRecord_ = metrics;
        // An empty polish result counts as a failure, and whatever error the service gave is
        // reported.
        if (!polished.isEmpty())
            self->finishWithResult(polished, session, metrics);
        else
            self->finishWithError(error, session, metrics);
    };
    deps_.polishService->performForSession(session, text, operation, completion);
}

// With cancel set, the PCM recording is stopped and the task is cancelled as well. Either way the
// task and recognizer are released and the wait flag is cleared, while onDevice_ itself is kept.
void LXDictationSessionController::cleanupAppleSpeechWithCancel(bool cancel) {
    if (!onDevice_)
        return;
    if (cancel) {
        cleanupLocalBPCMRecording();
        if (onDevice_->task)
            onDevice_->task->cancel();
    }
    onDevice_->task.reset();
    onDevice_->recognizer.reset();
    onDevice_->waitingForFinal = false;
}
