/*
 * Ends a recording and carries the file capture path through transcription and polishing.
 * stopRecordingAndProcess stamps the stop, stops the recording guard and restores the volume, then
 * hands off to the on-device path, the streaming path or the file path, in that order.
 * runFilePathForSession finalises the captured audio and moves the coordinator to transcribing. It
 * then runs a blocking transcribe call through the transcription service, sharing timing and label
 * cells with its completion. That completion writes timings into the shared metrics record and the
 * history context, then either finishes (on an error or in raw mode) or passes the text to
 * polishTranscriptForSession, which repeats the pattern with the polish service. Each completion
 * first checks that its session is still the coordinator's current one.
 */
#include "session/LXDictationSessionController.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXCaptureEngine.h"
#include "audio/LXRecordingArchive.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/Queues.h"
#include "providers/LXRecognizerPredicates.h"
#include "session/LXDictationStart.h"
#include "session/LXDictationTiming.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <unistd.h>
#include <utility>

namespace {

// Wall-clock seconds with millisecond resolution, used for every processing timing here. The stop
// timestamps use uptime() instead.
double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Only a null label becomes the generic scene; an empty but non-null name passes through
// unchanged.
QString sceneOrGeneric(const QString &label) {
    return label.isNull() ? LXGenericSceneLabel() : label;
}

} // namespace

// MARK: stop

void LXDictationSessionController::stopRecordingAndProcess() {
    // A copy, so the steps below keep the session they started with even if they reset the active
    // one.
    const LXPipelineSession session = activePipelineSession_;
    // Nothing happens without a session, or when the coordinator no longer treats this one as
    // current.
    if (session.isNull() || !deps_.coordinator->isCurrentSession(session))
        return;
    recordingStopUptime_ = uptime();
    recordRecordingTimestamp(QStringLiteral("recording_stop_requested_at"), recordingStopUptime_);
    // An automatic stop by the recording guard records only the request time, not a shortcut
    // release.
    if (!recordingProtectionAutomaticStop_)
        recordRecordingTimestamp(QStringLiteral("shortcut_released_at"), recordingStopUptime_);
    syncSpeechEvidenceAndDurationForSession(session);
    // The guard is stopped and the volume restored before branching, so all three capture paths
    // get both.
    stopRecordingProtection();
    restoreSystemVolumeAndMergeForSession(session);
    if (isAppleSpeechRecording()) {
        finishAppleSpeechRecordingAndProcessForSession(session);
        return;
    }
    if (isRealtimeStreaming()) {
        finishRealtimeRecordingAndProcessForSession(session);
        return;
    }
    runFilePathForSession(session);
}

void LXDictationSessionController::runFilePathForSession(const LXPipelineSession &session) {
    // Copied before the reset at the next step so that the capture error survives it.
    std::optional<platform::Error> captureError = localBFileCaptureError_;
    // An engine that stopped by itself still holds what it captured: finalise it too.
    if (localBFileAudioEngine_) {
        cleanupLocalBPCMRecording();
        localBFileCaptureError_.reset();
        platform::Error finalizeError;
        // A failed finalisation is reported in preference to the capture error.
        if (!finalizeNormalizedAudioForSession(session, &finalizeError)) {
            finishWithError(finalizeError, session, std::nullopt);
            return;
        }
        // With a capture error the recording is still archived before failing, so what was
        // captured is kept when archiving is on.
        if (captureError) {
            archiveRecordingIfEnabledAtURL(audioPath_, session);
            finishWithError(captureError, session, std::nullopt);
            return;
        }
    }
    // When the coordinator refuses the transcribing step, nothing further runs: no cue, no
    // archive, no capsule change.
    if (!deps_.coordinator->markTranscribing(session))
        return;
    playRecordingStopSound();
    archiveRecordingIfEnabledAtURL(audioPath_, session);
    deps_.shell->applyStatusItemAppearance();
    processing_ = true;
    deps_.capsule->showProcessing(QStringLiteral("transcribing"));

    const QString audioFile = audioPath_;
    const double processStart = nowSeconds();
    // Zero when no start time was recorded; for example, a start at 1000.0 and a stop at 1012.5
    // give 12.5 seconds.
    const double recordingSeconds = recordingStartTime_ ? nowSeconds() - *recordingStartTime_ : 0;
    auto metrics =
        std::make_shared<LXMetricsRecord>(baseMetricsRecordWithRecordingSeconds(recordingSeconds, session));
    // The pending copy is refreshed at every step, so an ending at any point carries the latest
    // metrics.
    pendingMetricsRecord_ = *metrics;
    // Heap cells shared by the operation, which writes them, and the completion, which reads them
    // afterwards.
    auto transcribeSeconds = std::make_shared<double>(0);
    auto localRuntimeLabel = std::make_shared<QString>(QStringLiteral(""));
    const QString sceneLabel = sceneOrGeneric(recordingContextApplicationName_);
    const bool member = isMemberPipelineSession(session);
    const LXDictationTextCall transcribe = transcribeCallForSession(session);

    auto engines = deps_.localEngines;
    // The operation captures no controller pointer, only copies and the shared cells.
    auto operation = [audioFile, sceneLabel, member, engines, transcribe, transcribeSeconds,
                      localRuntimeLabel](platform::Error *error) -> QString {
        const double start = nowSeconds();
        // Timed and deleted whether the call returns or throws.
        struct Cleanup {
            const QString &file;
            const double start;
            double &seconds;
            ~Cleanup() {
                seconds = nowSeconds() - start;
                QFile::remove(file);
            }
        } cleanup{audioFile, start, *transcribeSeconds};
        const QString text = transcribe(audioFile, sceneLabel, error);
        // The runtime label is only set for non-member sessions. The provider setting is read when
        // the operation runs, and local B is checked before local A.
        if (!member) {
            const QString provider = LXCanonicalTranscribeProviderIdentifier(
                LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")));
            const QString modeB = engines->lastRuntimeModeB();
            const QString modeA = engines->lastRuntimeModeA();
            if (LXProviderIsLocalB(provider) && !modeB.isEmpty())
                *localRuntimeLabel = modeB;
            else if (LXProviderIsLocalA(provider) && !modeA.isEmpty())
                *localRuntimeLabel = modeA;
        }
        return text;
    };

    auto self = shared_from_this();
    auto completion = [self, session, audioFile, metrics, processStart, transcribeSeconds, localRuntimeLabel,
                       member](const QString &text, const std::optional<platform::Error> &error) {
        // The path is cleared only if it still names this file, so a newer recording's path
        // survives. This happens before the session check, so even a stale completion clears it.
        if (self->audioPath_ == audioFile)
            self->audioPath_.clear();
        if (!self->deps_.coordinator->isCurrentSession(session))
            return;
        auto context = self->historyContextForSession(session);
        // The history context clamps negative durations to zero; the metrics get the raw value.
        if (context)
            context->transcribeSeconds = std::max(*transcribeSeconds, 0.0);
        metrics->insert(QStringLiteral("transcribeSeconds"), *transcribeSeconds);
        metrics->insert(QStringLiteral("totalSeconds"), nowSeconds() - processStart);
        if (!localRuntimeLabel->isEmpty())
            metrics->insert(QStringLiteral("localRuntimeMode"), *localRuntimeLabel);
        self->pendingMetricsRecord_ = *metrics;
        // Empty text without an error still fails, as error code 1 in the dictation domain.
        if (error || text.isEmpty()) {
            self->finishWithError(
                error ? *error
                      : platform::Error(LXDictationErrorDomain, 1, QStringLiteral("没有识别到语音。")),
                session, *metrics);
            return;
        }
        self->recordRecordingTimestamp(QStringLiteral("final_transcript_received_at"), self->uptime());
        if (context)
            context->rawTranscript = text;
        metrics->insert(QStringLiteral("rawLength"), quint64(text.size()));
        const QString transcribeModelLabel =
            member ? QStringLiteral("会员转写")
                   : LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1"));
        // Raw mode skips polishing: polish time is recorded as zero, the timing text has no polish
        // entry, and the raw transcript is the result.
        if (session.isRawMode()) {
            if (context)
                context->polishSeconds = 0;
            metrics->insert(QStringLiteral("polishSeconds"), 0);
            const double total = nowSeconds() - processStart;
            metrics->insert(QStringLiteral("totalSeconds"), total);
            self->lastTimingText_ = LXDictationTimingText(
                *transcribeSeconds, std::nullopt, total, transcribeModelLabel, *localRuntimeLabel, QString());
            self->pendingMetricsRecord_ = *metrics;
            self->finishWithResult(text, session, *metrics);
            return;
        }
        self->polishTranscriptForSession(session, text, metrics, processStart, transcribeSeconds,
                                         localRuntimeLabel, member);
    };
    deps_.transcriptionService->performForSession(session, operation, completion);
}

void LXDictationSessionController::polishTranscriptForSession(
    const LXPipelineSession &session, const QString &text, std::shared_ptr<LXMetricsRecord> metrics,
    double processStart, std::shared_ptr<double> transcribeSeconds,
    std::shared_ptr<QString> localRuntimeLabel, bool member) {
    // When the coordinator refuses the polishing step, the dictation goes no further here.
    if (!deps_.coordinator->markPolishing(session))
        return;
    deps_.capsule->showProcessing(QStringLiteral("polishing"));
    const double polishStart = nowSeconds();
    const QString sceneLabel = sceneOrGeneric(recordingContextApplicationName_);
    const LXDictationTextCall polish = polishCallForSession(session);
    // The scene label is fixed when polishing starts, not when the call runs.
    auto operation = [sceneLabel, polish](const QString &transcript, platform::Error *error) {
        return polish(transcript, sceneLabel, error);
    };
    auto self = shared_from_this();
    auto completion = [self, session, metrics, processStart, polishStart, transcribeSeconds,
                       localRuntimeLabel,
                       member](const QString &polished, const std::optional<platform::Error> &error) {
        if (!self->deps_.coordinator->isCurrentSession(session))
            return;
        // Measured from the hand-off to the service until this completion, so it includes any
        // queueing and the return to the caller.
        const double polishSeconds = nowSeconds() - polishStart;
        if (auto context = self->historyContextForSession(session))
            context->polishSeconds = std::max(polishSeconds, 0.0);
        const double total = nowSeconds() - processStart;
        metrics->insert(QStringLiteral("polishSeconds"), polishSeconds);
        metrics->insert(QStringLiteral("totalSeconds"), total);
        self->lastTimingText_ = LXDictationTimingText(
            *transcribeSeconds, polishSeconds, total,
            member ? QStringLiteral("会员转写")
                   : LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1")),
            *localRuntimeLabel,
            member ? QStringLiteral("会员润色")
                   : LXDefault(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini")));
        self->pendingMetricsRecord_ = *metrics;
        // Non-empty polished text wins even if an error is also set. Empty text fails with
        // whatever error came back, which may be none.
        if (!polished.isEmpty())
            self->finishWithResult(polished, session, *metrics);
        else
            self->finishWithError(error, session, *metrics);
    };
    deps_.polishService->performForSession(session, text, operation, completion);
}
