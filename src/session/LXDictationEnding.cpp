/*
 * Ends a dictation other than by delivery: finishWithError handles failures, cancelCurrentTask the
 * user's cancel, and tearDownForTermination a quit of the program; handleHUDTransientExpiration
 * restores the capsule after a transient message. Each ending path stops recording protection and
 * restores the system volume, cancels the capture back ends, deletes the temporary audio file and
 * clears the controller's session state. finishWithError also decides whether the staged recording
 * keeps a recovery task and whether the capsule offers an immediate retry through
 * offerRecoveryRetry. In finishWithError the coordinator is told before the controller's own
 * cleanup, and a refusal returns before that cleanup.
 */
#include "session/LXDictationSessionController.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXCaptureEngine.h"
#include "audio/LXSystemVolumeController.h"
#include "pipeline/LXHistoryRecord.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "session/LXDictationStart.h"
#include "session/LXRecoveryFailure.h"

#include <QFile>
#include <QFileInfo>

// Unlike finishDeliveryForSession, this always unregisters Escape and never starts a queued
// recording.
void LXDictationSessionController::commonFailureCleanup() {
    processing_ = false;
    if (audioCaptureProcessor_)
        audioCaptureProcessor_->cancel();
    audioCaptureProcessor_.reset();
    systemVolumeController_.reset();
    recordingStopUptime_ = 0;
    deps_.shell->applyStatusItemAppearance();
    deps_.shell->unregisterEscapeHotKey();
    clearPasteTargetAccessibilitySnapshot();
}

void LXDictationSessionController::finishWithError(const std::optional<platform::Error> &givenError,
                                                   const LXPipelineSession &session,
                                                   std::optional<LXMetricsRecord> metrics) {
    // A stale session is ignored, so its late error cannot end a newer dictation.
    if (!deps_.coordinator->isCurrentSession(session))
        return;
    mergeCurrentRealtimeDiagnostics();
    syncSpeechEvidenceAndDurationForSession(session);
    restoreSystemVolumeAndMergeForSession(session);
    stopRecordingProtection();
    // A failure while recording also ends the capture, so nothing keeps running unseen.
    cleanupLocalBPCMRecording();
    cleanupAppleSpeechWithCancel(true);
    cleanupRealtimeRecordingWithCancel(true);
    auto context = historyContextForSession(session);
    // The recording length is filled only if it was not set before; recordingStartTime_ is in
    // seconds, so a start at 100.0 and a failure at 103500 ms give 3.5, and a clock behind the
    // start gives 0.
    if (context && context->recordingSeconds <= 0 && recordingStartTime_)
        context->recordingSeconds =
            std::max(0.0, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - *recordingStartTime_);
    updateAudioMetricsForSession(session);
    // With no error given, a generic error with code 1 is used.
    const platform::Error error =
        givenError ? *givenError : platform::Error(LXDictationErrorDomain, 1, QStringLiteral("处理失败"));
    // The normalized message serves both the no-speech test below and every message the user sees.
    const QString message = deps_.capsule->normalizedErrorMessage(error.message);
    if (metrics) {
        // A failed dictation reports a final length of 0; pasteSuccess becomes null only when no
        // paste result was recorded already.
        metrics->insert(QStringLiteral("finalLength"), 0u);
        if (!metrics->contains(QStringLiteral("pasteSuccess")))
            metrics->insert(QStringLiteral("pasteSuccess"), QVariant::fromValue(nullptr));
    }
    // Cleared so that notifyEnd reports no insertion status for this failure.
    lastInsertionStatus_.clear();
    const QString identifier = session.identifierString();
    std::optional<LXRecoveryTask> retryable;
    QString cause;
    // No speech is a cancel rather than a failure: the status is NoText when speech was detected
    // without text, otherwise NoSpeech.
    if (message == QStringLiteral("未检测到语音")) {
        deps_.recoveryTaskStore->removeTask(identifier);
        const QString status =
            context && context->speechDetected ? LXHistoryStatusNoText : LXHistoryStatusNoSpeech;
        if (!deps_.coordinator->cancelSession(session, status, metrics.value_or(LXMetricsRecord{})))
            return;
    } else {
        const LXPipelineState state = deps_.coordinator->state();
        // The stage follows the state at failure time: Polishing gives a polish failure, and any
        // other state gives a transcription failure.
        const LXRecoveryStage stage = state == LXPipelineState::Polishing
                                          ? LXRecoveryStagePolishFailed
                                          : LXRecoveryStageTranscriptionFailed;
        // Once recognition or polishing has failed the words exist only in the staged
        // recording, so its task stays even when the cause needs the user (a wrong key): the
        // history retries it once they have fixed it. Only a passing failure is worth the
        // capsule's immediate "重试". A failure while starting or recording has no task.
        if (state == LXPipelineState::Transcribing || state == LXPipelineState::Polishing) {
            cause = LXRecoveryCauseMessage(error, stage);
            const LXRecoveryTask task = deps_.recoveryTaskStore->registerFailure(
                identifier, stage, context ? context->rawTranscript : QString(),
                recordingContextApplicationName_, cause, session.isRawMode());
            // A transcription cannot be retried without its audio.
            if (stage == LXRecoveryStageTranscriptionFailed && !QFileInfo(task.audioPath).isFile())
                deps_.recoveryTaskStore->removeTask(identifier);
            else if (LXRecoveryErrorIsTransient(error))
                retryable = task;
        } else {
            deps_.recoveryTaskStore->removeTask(identifier);
        }
        // The coordinator receives the normalized message, not the raw one.
        platform::Error handedOn = error;
        handedOn.message = message;
        if (!deps_.coordinator->failSession(session, &handedOn, metrics.value_or(LXMetricsRecord{})))
            return;
    }
    commonFailureCleanup();
    // Only one immediate retry is offered per task; once the capsule retry has been used, a later
    // failure shows the plain error.
    if (retryable && !retryable->capsuleRetryUsed)
        offerRecoveryRetry(identifier, cause);
    else
        deps_.capsule->showError(message);
    // A failure before any record (a refused start) never reaches the metrics handler.
    if (!activePipelineSession_.isNull() && activePipelineSession_ == session) {
        activePipelineSession_ = {};
        activeHistoryContext_.reset();
        pendingMetricsRecord_.reset();
        finishMembershipPipelineSession(session);
        notifyEnd(session, QStringLiteral("failed"), message);
    }
    // The temporary recording is deleted on every failure that gets this far.
    if (!audioPath_.isEmpty()) {
        QFile::remove(audioPath_);
        audioPath_.clear();
    }
}

void LXDictationSessionController::offerRecoveryRetry(const QString &sessionIdentifier,
                                                      const QString &cause) {
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    // The button retries the task by its session identifier and passes true; the closure holds the
    // controller weakly, so a late tap after teardown does nothing.
    deps_.capsule->showActionMessage(cause, QStringLiteral("重试"), [weak, sessionIdentifier] {
        if (auto self = weak.lock())
            self->retryRecoverySessionIdentifier(sessionIdentifier, true);
    });
    deps_.shell->registerEscapeHotKey();
}

void LXDictationSessionController::cancelCurrentTask() {
    recordingStartQueuedForInsertion_ = false;
    // With an action still shown and no dictation running, cancelling only dismisses that action
    // and releases Escape.
    if (deps_.capsule->hasPersistentAction() && activePipelineSession_.isNull()) {
        deps_.capsule->dismissPersistentAction();
        deps_.shell->unregisterEscapeHotKey();
        return;
    }
    // Copied because activePipelineSession_ may be cleared during the cancel, while the steps
    // below still need the session.
    const LXPipelineSession session = activePipelineSession_;
    if (!session.isNull()) {
        recordRecordingTimestamp(QStringLiteral("shortcut_released_at"), uptime());
        mergeCurrentRealtimeDiagnostics();
        syncSpeechEvidenceAndDurationForSession(session);
        const bool hadContext = activeHistoryContext_ != nullptr;
        stopRecordingProtection();
        restoreSystemVolumeAndMergeForSession(session);
        // With a history context the cancel records the Cancelled status and the pending metrics
        // row; without one the plain cancel records neither.
        if (hadContext)
            deps_.coordinator->cancelSession(
                session, LXHistoryStatusCancelled,
                pendingMetricsRecordForSession(session).value_or(LXMetricsRecord{}));
        else
            deps_.coordinator->cancelSession(session);
        // Only a cancel the coordinator actually reached removes the task, and only if the task is
        // at most audio-staged; failed tasks stay for a retry from history.
        if (deps_.coordinator->state() == LXPipelineState::Cancelled) {
            const auto task = deps_.recoveryTaskStore->taskForSessionIdentifier(session.identifierString());
            if (!task || task->stage == LXRecoveryStageAudioStaged)
                deps_.recoveryTaskStore->removeTask(session.identifierString());
        }
    }
    cleanupLocalBPCMRecording();
    cleanupAppleSpeechWithCancel(true);
    cleanupRealtimeRecordingWithCancel(true);
    if (!audioPath_.isEmpty()) {
        QFile::remove(audioPath_);
        audioPath_.clear();
    }
    if (audioCaptureProcessor_)
        audioCaptureProcessor_->cancel();
    audioCaptureProcessor_.reset();
    processing_ = false;
    pendingMetricsRecord_.reset();
    if (!session.isNull())
        persistRecordingDiagnosticsForSession(session, QStringLiteral("user_cancelled"));
    finishMembershipPipelineSession(session);
    // Read before the reset below; persistPipelineMetricsRecord clears the active session when a
    // metrics row came back during the cancel, which makes this false.
    const bool stillActive = !activePipelineSession_.isNull();
    activeHistoryContext_.reset();
    activePipelineSession_ = {};
    deps_.shell->applyStatusItemAppearance();
    deps_.shell->unregisterEscapeHotKey();
    clearPasteTargetAccessibilitySnapshot();
    deps_.capsule->showCancelled();
    // Without a history context no metrics row came back to say the dictation ended.
    if (stillActive)
        notifyEnd(session, QStringLiteral("cancelled"), QString());
}

// The capsule returns to recording while capture runs, to processing while the pipeline works, and
// is dismissed otherwise.
void LXDictationSessionController::handleHUDTransientExpiration() {
    if (isCaptureRunning())
        deps_.capsule->restoreRecordingAfterTransient();
    else if (processing_)
        deps_.capsule->restoreProcessingAfterTransient();
    else
        deps_.capsule->dismissTransient();
}

void LXDictationSessionController::tearDownForTermination() {
    const LXPipelineSession session = activePipelineSession_;
    mergeCurrentRealtimeDiagnostics();
    stopRecordingProtection();
    // The volume is restored before its controller is released on the next line.
    restoreSystemVolumeAndMergeForSession(session);
    systemVolumeController_.reset();
    cleanupLocalBPCMRecording();
    if (audioCaptureProcessor_)
        audioCaptureProcessor_->cancel();
    audioCaptureProcessor_.reset();
    cleanupAppleSpeechWithCancel(true);
    if (!audioPath_.isEmpty()) {
        QFile::remove(audioPath_);
        audioPath_.clear();
    }
    // The cancel writes no history or metrics, so the diagnostics entry is the session's
    // last word; a hosted dictation then gives its task back to the account.
    if (!session.isNull()) {
        deps_.coordinator->cancelSession(session);
        persistRecordingDiagnosticsForSession(session, QStringLiteral("application_terminated"));
    }
    finishMembershipPipelineSession(session);
    clearPasteTargetAccessibilitySnapshot();
    // Realtime recording is cancelled last, after the session's diagnostics have been saved.
    cleanupRealtimeRecordingWithCancel(true);
}
