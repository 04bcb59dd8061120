/*
 * Connects the recording guard to the dictation session controller. When a session starts it
 * builds the guard and the optional developer record. It then polls the guard on the main loop and
 * turns its actions into timestamps, capsule texts, an automatic stop or a no-speech cancel, and
 * it writes the record once when the recording ends. A token shared by the controller and each
 * scheduled tick ties a timer chain to one start; stopping or restarting changes the token, so
 * older ticks return. The guard stays alive after stopRecordingProtection so its snapshot can
 * still be read, and persistRecordingDiagnosticsForSession releases it after writing.
 */
#include "session/LXDictationSessionController.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "pipeline/LXHistoryRecord.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "session/LXRecordingCueRules.h"
#include "session/LXRecordingDiagnostics.h"
#include "settings/LXProviderTable.h"
#include "settings/LXRecordingSoundOptions.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QDateTime>
#include <QFile>

#include <cmath>

namespace {

QString countdownText(const char *key, const char *builtIn, qint64 seconds) {
    // The text carries a C-style %ld placeholder that is replaced as plain text, so a translation
    // must keep that exact token.
    return LXRecordingLocalizedString(key, builtIn).replace(QStringLiteral("%ld"), QString::number(seconds));
}

} // namespace

void LXDictationSessionController::beginRecordingProtectionForSession(const LXPipelineSession &session) {
    // Any previous guard is stopped first, which zeroes the token its tick chain checks.
    stopRecordingProtection();
    const double startTime = uptime();
    auto configuration = LXRecordingProtectionConfiguration::defaultConfiguration();
    // The start cue must not count as speech, nor as the room's noise.
    const LXStartCueSuppression suppression = LXStartCueSuppressionFor(
        LXRecordingStartCueEnabled(),
        LXRecordingSoundStartDurationForIdentifier(LXRecordingSoundSelectedIdentifier()),
        configuration.recordingStartSoundSuppressionDuration, configuration.initialNoiseCalibrationDuration);
    // The default durations are replaced with values that depend on whether the start cue plays
    // and how long the selected cue is.
    configuration.recordingStartSoundSuppressionDuration = suppression.suppression;
    configuration.initialNoiseCalibrationDuration = suppression.calibration;
    recordingProtection_ =
        std::make_shared<LXRecordingProtection>(session.identifierString(), configuration, startTime);

    // The old record is dropped even when diagnostics are off, so a new recording never writes
    // into the previous one's record.
    recordingDiagnostics_.reset();
    if (LXDeveloperDiagnosticsEnabled()) {
        LXRecordingDiagnosticsStart start;
        start.recordingIdentifier = session.identifierString();
        start.generation = session.generation();
        start.pressedAt = startTime;
        start.transcribeProvider = LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech"));
        start.transcribeModel = LXDefault(LXTranscribeModelDefaultsKey, LXMacOSSpeechModelName);
        start.hardLimitEnabled = configuration.hardDurationLimitEnabled;
        start.startSoundSuppressionSeconds = configuration.recordingStartSoundSuppressionDuration;
        recordingDiagnostics_ =
            std::make_shared<LXRecordingDiagnostics>(LXRecordingDiagnosticsStartValues(start));
    }
    // The new record may be written once. -1 matches no seconds count, so the first countdown
    // always shows.
    recordingDiagnosticsPersisted_ = false;
    recordingProtectionDisplayedCountdown_ = -1;
    // Tokens come from a counter that only grows, so a tick armed before this start carries an
    // older token and returns on its next run.
    const quint64 token = ++nextRecordingProtectionTimerToken_;
    recordingProtectionTimerToken_ = token;
    scheduleRecordingProtectionTick(session, token);
}

void LXDictationSessionController::stopRecordingProtection() {
    // Zeroing the token makes every pending tick see a mismatch and return without arming another.
    recordingProtectionTimerToken_ = 0;
    // Kept, stopped, until the diagnostics have taken its snapshot.
    if (recordingProtection_)
        recordingProtection_->invalidate();
    recordingProtectionDisplayedCountdown_ = -1;
}

bool LXDictationSessionController::recordingProtectionMatchesSession(const LXPipelineSession &session) const {
    // Matches only when the coordinator still holds the session and the guard was built for that
    // same identifier, so a tick from a finished session does nothing.
    return !session.isNull() && deps_.coordinator->isCurrentSession(session) && recordingProtection_ &&
           recordingProtection_->sessionIdentifier() == session.identifierString();
}

// The guard's repeating check on the main loop: each tick arms the next one while the
// timer it belongs to is still the current one.
void LXDictationSessionController::scheduleRecordingProtectionTick(const LXPipelineSession &session,
                                                                   quint64 token) {
    // A weak pointer lets a destroyed controller end the chain instead of being kept alive by it.
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    deps_.scheduler->after(recordingProtection_->configuration().VADCheckInterval, [weak, session, token] {
        auto self = weak.lock();
        if (!self || self->recordingProtectionTimerToken_ != token)
            return;
        self->updateRecordingProtectionTimer(session);
        // The token is checked again, because the update may have stopped or restarted protection.
        if (self->recordingProtectionTimerToken_ == token)
            self->scheduleRecordingProtectionTick(session, token);
    });
}

void LXDictationSessionController::updateRecordingProtectionTimer(const LXPipelineSession &session) {
    if (!recordingProtectionMatchesSession(session)) {
        // A tick for a session that no longer matches ends the chain by zeroing the token.
        recordingProtectionTimerToken_ = 0;
        return;
    }
    const double now = uptime();
    const LXRecordingProtectionAction action = recordingProtection_->evaluateAtTime(now);
    if (action != LXRecordingProtectionActionNone) {
        handleRecordingProtectionAction(action, session, now);
        // After a stop or a cancel the recording is over, so no countdown is shown.
        if (action == LXRecordingProtectionActionSilenceStop ||
            action == LXRecordingProtectionActionHardLimitStop ||
            action == LXRecordingProtectionActionNoSpeech)
            return;
    }
    // Handling any other action can still end the session, so the match is checked again.
    if (!recordingProtectionMatchesSession(session))
        return;
    double remaining = 0;
    const char *key = nullptr;
    const char *builtIn = nullptr;
    // The length limit cannot be talked away, so its countdown wins.
    if (recordingProtection_->hardLimitWarningActive()) {
        remaining = recordingProtection_->hardLimitRemainingAtTime(now);
        key = "recording.hard_limit.countdown";
        builtIn = "录音将在 %ld 秒后达到时长上限并自动结束";
    } else if (recordingProtection_->silenceWarningActive()) {
        remaining = recordingProtection_->continuousSilenceRemainingAtTime(now);
        key = "recording.silence.countdown";
        builtIn = "录音将在 %ld 秒后自动结束，继续说话可取消自动结束";
    } else {
        return;
    }
    // Rounding up makes 2.1 seconds left show as 3, and negatives clamp to 0. The capsule changes
    // only when the whole-second value changes, not on every tick.
    const qint64 seconds = std::max<qint64>(0, qint64(std::ceil(remaining)));
    if (seconds == recordingProtectionDisplayedCountdown_)
        return;
    recordingProtectionDisplayedCountdown_ = seconds;
    deps_.capsule->showResult(countdownText(key, builtIn, seconds));
}

void LXDictationSessionController::handleRecordingProtectionAction(LXRecordingProtectionAction action,
                                                                   const LXPipelineSession &session,
                                                                   double time) {
    if (!recordingProtectionMatchesSession(session))
        return;
    // Flags are set only when a developer record exists.
    const auto flag = [this](const QString &key) {
        if (recordingDiagnostics_)
            recordingDiagnostics_->set(key, true);
    };
    switch (action) {
    case LXRecordingProtectionActionSpeechStarted:
        recordRecordingTimestamp(QStringLiteral("vad_speech_detected_at"), time);
        flag(QStringLiteral("has_detected_speech"));
        if (activeHistoryContext_)
            activeHistoryContext_->speechDetected = true;
        break;
    case LXRecordingProtectionActionSilenceWarning:
        recordRecordingTimestamp(QStringLiteral("continuous_silence_warning_at"), time);
        // Resetting the shown count makes the next update show the warning text even if its number
        // equals the last one shown.
        recordingProtectionDisplayedCountdown_ = -1;
        break;
    case LXRecordingProtectionActionSpeechResumed:
        recordingProtectionDisplayedCountdown_ = -1;
        // The countdown text gives way to the normal recording view, and the reset lets a later
        // warning show its count again.
        deps_.capsule->restoreRecordingPresentation();
        break;
    case LXRecordingProtectionActionSilenceStop:
        recordRecordingTimestamp(QStringLiteral("continuous_silence_stopped_at"), time);
        flag(QStringLiteral("stopped_for_continuous_silence"));
        automaticallyStopRecording();
        break;
    case LXRecordingProtectionActionHardLimitWarning:
        recordRecordingTimestamp(QStringLiteral("hard_limit_warning_at"), time);
        recordingProtectionDisplayedCountdown_ = -1;
        break;
    case LXRecordingProtectionActionHardLimitStop:
        recordRecordingTimestamp(QStringLiteral("hard_limit_stopped_at"), time);
        flag(QStringLiteral("stopped_for_hard_limit"));
        automaticallyStopRecording();
        break;
    case LXRecordingProtectionActionNoSpeech:
        recordRecordingTimestamp(QStringLiteral("no_speech_cancelled_at"), time);
        flag(QStringLiteral("cancelled_for_no_speech"));
        cancelRecordingForNoSpeechForSession(session);
        break;
    default:
        break;
    }
}

// The recording is processed as if the user had stopped it.
void LXDictationSessionController::automaticallyStopRecording() {
    // The flag is true only while stopRecordingAndProcess runs, so code inside that call can tell
    // an automatic stop from the user's.
    recordingProtectionAutomaticStop_ = true;
    stopRecordingAndProcess();
    recordingProtectionAutomaticStop_ = false;
    deps_.capsule->showResult(
        LXRecordingLocalizedString("recording.auto_finish.processing", "录音已自动结束，正在生成结果"));
}

void LXDictationSessionController::cancelRecordingForNoSpeechForSession(const LXPipelineSession &session) {
    if (!recordingProtectionMatchesSession(session))
        return;
    // Diagnostics and speech evidence are gathered before the guard stops and the volume is
    // restored, so the record shows the capture as it stood.
    mergeCurrentRealtimeDiagnostics();
    syncSpeechEvidenceAndDurationForSession(session);
    stopRecordingProtection();
    restoreSystemVolumeAndMergeForSession(session);
    // The coordinator's metrics handler writes the diagnostics; they must say why.
    recordingDiagnosticsOutcomeOverride_ = QStringLiteral("no_speech_cancelled");
    deps_.coordinator->cancelSession(session, LXHistoryStatusNoSpeech);
    // The override holds only across cancelSession, so it applies to this one cancel.
    recordingDiagnosticsOutcomeOverride_.clear();
    // Every capture goes: a recognizer left behind would take the next dictation's stop,
    // and a streaming one would keep its socket open.
    cleanupLocalBPCMRecording();
    cleanupRealtimeRecordingWithCancel(true);
    cleanupAppleSpeechWithCancel(true);
    if (audioCaptureProcessor_)
        audioCaptureProcessor_->cancel();
    audioCaptureProcessor_.reset();
    if (!audioPath_.isEmpty())
        QFile::remove(audioPath_);
    audioPath_.clear();
    recordingStartTime_.reset();
    processing_ = false;
    // The pending metrics row is dropped; the record is written just below with the no-speech
    // outcome, and the persisted flag lets only one write through.
    pendingMetricsRecord_.reset();
    persistRecordingDiagnosticsForSession(session, QStringLiteral("no_speech_cancelled"));
    finishMembershipPipelineSession(session);
    // Read before the session is cleared on the next lines.
    const bool stillActive = !activePipelineSession_.isNull();
    activeHistoryContext_.reset();
    activePipelineSession_ = {};
    deps_.shell->applyStatusItemAppearance();
    deps_.shell->unregisterEscapeHotKey();
    clearPasteTargetAccessibilitySnapshot();
    deps_.capsule->showResult(LXRecordingLocalizedString("recording.no_speech.cancelled", "未检测到语音"));
    // Without a history context no metrics row came back to say the dictation ended.
    if (stillActive)
        notifyEnd(session, QStringLiteral("cancelled"), QString());
}

void LXDictationSessionController::recordRecordingTimestamp(const QString &key, double time) {
    // Stamps are skipped when diagnostics were turned off during the recording, even if a record
    // still exists.
    if (LXDeveloperDiagnosticsEnabled() && recordingDiagnostics_)
        recordingDiagnostics_->stampOnce(key, time);
}

void LXDictationSessionController::persistRecordingDiagnosticsForSession(const LXPipelineSession &session,
                                                                         const QString &outcome) {
    if (!LXDeveloperDiagnosticsEnabled()) {
        // Turning diagnostics off discards any record that has not been written.
        recordingDiagnostics_.reset();
        recordingDiagnosticsPersisted_ = false;
        return;
    }
    // The persisted flag makes this write at most once per recording; a later call with another
    // outcome writes nothing.
    if (recordingDiagnosticsPersisted_ || !recordingDiagnostics_ || session.isNull())
        return;
    const QVariantMap record = recordingDiagnostics_->snapshot();
    // A record carrying another identifier is left alone, so a late call for an older session
    // cannot write the current one's record.
    if (record.isEmpty() ||
        record.value(QStringLiteral("recordingId")).toString() != session.identifierString())
        return;
    const double now = uptime();
    const QVariantMap guardSnapshot =
        recordingProtection_ ? recordingProtection_->diagnosticSnapshotAtTime(now) : QVariantMap{};
    LXAppendRecordingDiagnostics(LXRecordingDiagnosticsEntry(
        record, guardSnapshot, outcome, now, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0));
    recordingDiagnosticsPersisted_ = true;
    recordingDiagnostics_.reset();
    // Both are released only after the entry is written, which is why stopRecordingProtection
    // keeps the guard.
    recordingProtection_.reset();
}
