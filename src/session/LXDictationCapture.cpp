/*
 * Starts and runs local microphone capture for a dictation session. It builds a capture engine and
 * a capture processor, then installs a tap that converts each buffer, feeds the recording guard
 * and drives the capsule's level meter. Once the engine runs, it shows the recording capsule,
 * plays the start cue and schedules system volume ducking. On the capture thread the tap uses only
 * captured values; anything that changes the controller or the capsule hops to the main queue
 * through a weak pointer and checks again that the session is current. Delayed ducking is keyed by
 * a token, so a cancel or a newer schedule makes the old callback do nothing.
 */
#include "session/LXDictationSessionController.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXCaptureEngine.h"
#include "audio/LXRecordingProtection.h"
#include "audio/LXSystemVolumeController.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/Queues.h"
#include "providers/LXRecognizerPredicates.h"
#include "session/LXDictationStart.h"
#include "session/LXRecordingCueRules.h"
#include "session/LXRecordingDiagnostics.h"
#include "session/LXRecordingFeatures.h"
#include "settings/LXProviderTable.h"
#include "settings/LXRecordingSoundOptions.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace {

const QString kFormatUnavailable = QStringLiteral("麦克风音频格式不可用，请检查系统麦克风输入设置。");
// The output level while a recording is ducked.
constexpr float kDuckedVolume = 0.15f;
// The capsule's level meter takes at most one level per this many seconds.
constexpr double kWaveLevelInterval = 0.05;

// The level comes from channel 0 only. Interleaved data is read with a stride of the channel count
// to skip the other channels; planar data is read contiguously.
double channelZeroLevel(const platform::AudioBuffer &buffer) {
    const float *samples = buffer.floatChannelData(0);
    const int stride = buffer.format().interleaved ? buffer.format().channelCount : 1;
    return LXWaveLevelFromSamples(samples, buffer.frameLength(), stride);
}

} // namespace

void LXDictationSessionController::startFileRecordingForSession(const LXPipelineSession &session) {
    if (deps_.coordinator->isCurrentSession(session))
        startNormalizedPCMRecordingForSession(session);
}

void LXDictationSessionController::startNormalizedPCMRecordingForSession(
    const LXPipelineSession &session, LXAudioCaptureProcessor::TransportHandler transport) {
    if (!deps_.coordinator->isCurrentSession(session))
        return;
    auto engine = std::make_unique<LXCaptureEngine>(deps_.makeAudioInput());
    const platform::AudioFormat format = engine->format();
    // A format with no sample rate or no channels ends the session with the format error before
    // any file or processor exists.
    if (format.sampleRate <= 0 || format.channelCount <= 0) {
        finishWithError(platform::Error(LXDictationErrorDomain, 1, kFormatUnavailable), session,
                        std::nullopt);
        return;
    }
    platform::Error rootError;
    const QString root = platform::privateTemporaryRoot(&rootError);
    if (root.isEmpty()) {
        finishWithError(rootError, session, std::nullopt);
        return;
    }
    // Each recording gets a fresh upper-case UUID file name under the private temporary root.
    audioPath_ = QDir(root).filePath(QStringLiteral("brindlecove-%1.wav")
                                         .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));

    // History must be on and audio saving enabled; a missing flag counts as off.
    const bool archiveEnabled =
        deps_.historyStore->isHistoryEnabled() &&
        platform::Defaults::standard().boolean(QStringLiteral("historySaveAudioFiles")).value_or(false);
    // Start-sound suppression applies only when the start cue is enabled and a guard exists;
    // otherwise it is 0 seconds.
    const double suppression =
        LXRecordingStartCueEnabled() && recordingProtection_
            ? recordingProtection_->configuration().recordingStartSoundSuppressionDuration
            : 0;
    const QVariantMap metadata{
        {QStringLiteral("PROVIDER"), LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral(""))},
        {QStringLiteral("MODEL"), LXUsesAppleSpeech()
                                      ? LXMacOSSpeechModelName
                                      : LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral(""))},
        {QStringLiteral("HISTORY_ID"), session.identifierString()}};
    platform::Error processorError;
    std::shared_ptr<LXAudioCaptureProcessor> processor =
        LXAudioCaptureProcessor::create(format, archiveEnabled, suppression, metadata, &processorError);
    if (!processor) {
        finishWithError(processorError, session, std::nullopt);
        return;
    }
    // The processor is stored before the engine starts so the tap and the later finalise use the
    // same one. Any capture error left from an earlier recording is cleared.
    audioCaptureProcessor_ = processor;
    localBFileCaptureError_.reset();

    // The tap: conversion, guard feed and level on the capture thread; whatever changes the
    // controller or the capsule goes to the main queue and checks the session there.
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    auto coordinator = deps_.coordinator;
    auto guard = recordingProtection_;
    auto diagnostics = recordingDiagnostics_;
    platform::MainLoopScheduler *clock = deps_.scheduler;
    auto tap = [weak, session, coordinator, processor, guard, diagnostics, clock,
                transport](const platform::AudioBuffer &buffer) {
        // Buffers that arrive after the session stopped being current are dropped on the capture
        // thread.
        if (!coordinator->isCurrentSession(session))
            return;
        platform::Error error;
        const std::optional<QByteArray> pcm = processor->processInputBuffer(buffer, transport, &error);
        if (!pcm) {
            platform::MainQueue::async([weak, session, error] {
                auto self = weak.lock();
                // Only the first conversion error of the session is kept; later ones are ignored.
                if (self && self->deps_.coordinator->isCurrentSession(session) &&
                    !self->localBFileCaptureError_)
                    self->localBFileCaptureError_ = error;
            });
            return;
        }
        if (!pcm->isEmpty() && guard) {
            // The PCM holds two bytes per sample and is analysed at 16 kHz. For example, 640 bytes
            // give 320 samples, which is 20 ms.
            const auto features = LXRecordingFeaturesFromPCM16(
                reinterpret_cast<const qint16 *>(pcm->constData()), pcm->size() / 2, 16000);
            const double now = clock->now();
            if (diagnostics)
                diagnostics->noteAudioFrame(now);
            const LXRecordingProtectionAction action = guard->processAudio(
                features.rms, features.peak, features.zeroCrossingRate, features.duration, now);
            // Only an action other than none reaches the main queue, where it runs only if the
            // guard still matches this session.
            if (action != LXRecordingProtectionActionNone)
                platform::MainQueue::async([weak, session, action, now] {
                    auto self = weak.lock();
                    if (self && self->recordingProtectionMatchesSession(session))
                        self->handleRecordingProtectionAction(action, session, now);
                });
        }
        // The level is taken from the raw input buffer rather than the converted PCM and posted
        // for every buffer; throttling happens on the main queue.
        const double level = channelZeroLevel(buffer);
        platform::MainQueue::async([weak, session, level] {
            auto self = weak.lock();
            if (self && self->deps_.coordinator->isCurrentSession(session))
                self->presentWaveLevelThrottled(level);
        });
    };
    // The engine's error is ignored; on the main queue an interruption is handled like a user
    // stop.
    auto interrupted = [weak, session](const platform::Error &) {
        platform::MainQueue::async([weak, session] {
            if (auto self = weak.lock())
                self->handleCaptureEndedByItself(session);
        });
    };

    LXCaptureEngine *engineRef = engine.get();
    localBFileAudioEngine_ = std::move(engine);
    recordingStartTime_ = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    platform::Error startError;
    // If the start fails, everything made for this attempt is undone before the error is reported:
    // the engine is stopped and released, the processor is cancelled and the WAV path is removed.
    if (!engineRef->start(tap, interrupted, &startError)) {
        cleanupLocalBPCMRecording();
        processor->cancel();
        audioCaptureProcessor_.reset();
        QFile::remove(audioPath_);
        // A microphone that cannot be opened reads to the user like one without a usable format.
        finishWithError(
            platform::Error(LXDictationErrorDomain, 1, kFormatUnavailable).withUnderlying(startError),
            session, std::nullopt);
        return;
    }

    recordRecordingTimestamp(QStringLiteral("local_capture_started_at"), uptime());
    attachHistoryContextForStartedRecordingSession(session);
    deps_.shell->applyStatusItemAppearance();
    // A zero time lets the first level through at once; until then the capsule shows the fixed
    // starting level.
    lastWavePresentationTime_ = 0;
    deps_.capsule->setWaveLevel(0.05);
    deps_.capsule->showRecordingWithEntranceStyle(
        LXRecordingSoundEntranceStyleForIdentifier(LXRecordingSoundSelectedIdentifier()));
    // The cue plays before ducking is scheduled, so the ducking delay can wait out the start
    // sound.
    playRecordingStartSound();
    beginSystemVolumeDuckingAfterStartSoundForSession(session);
    deps_.shell->registerEscapeHotKey();
    if (captureStartedHandler_)
        captureStartedHandler_(session);
}

void LXDictationSessionController::cleanupLocalBPCMRecording() {
    if (localBFileAudioEngine_)
        localBFileAudioEngine_->stop();
    localBFileAudioEngine_.reset();
}

// A microphone that stops by itself (unplugged, taken away) ends the recording as if the
// user had pressed stop: what was captured is finalised and processed.
void LXDictationSessionController::handleCaptureEndedByItself(const LXPipelineSession &session) {
    // Ignored unless an engine is still held for the current session in the Recording state, so an
    // interruption after a stop or cancel does nothing.
    if (!localBFileAudioEngine_ || !deps_.coordinator->isCurrentSession(session) ||
        deps_.coordinator->state() != LXPipelineState::Recording)
        return;
    stopRecordingAndProcess();
}

void LXDictationSessionController::presentWaveLevelThrottled(double level) {
    const double now = uptime();
    // Drops levels that arrive less than 50 ms after the last one shown: after one shown at 1.00
    // s, a level at 1.03 s is dropped and one at 1.05 s passes.
    if (lastWavePresentationTime_ > 0 && now - lastWavePresentationTime_ < kWaveLevelInterval)
        return;
    lastWavePresentationTime_ = now;
    deps_.capsule->setWaveLevel(level);
}

// MARK: cues

void LXDictationSessionController::playRecordingStartSound() {
    if (!LXRecordingStartCueEnabled())
        return;
    // Speech detection is suppressed for the configured duration starting now, so the guard does
    // not take the cue for speech.
    if (recordingProtection_)
        recordingProtection_->suppressSpeechDetection(
            recordingProtection_->configuration().recordingStartSoundSuppressionDuration, uptime());
    playRecordingCueForStart(true);
}

void LXDictationSessionController::playRecordingStopSound() {
    if (LXRecordingStopCueEnabled())
        playRecordingCueForStart(false);
}

void LXDictationSessionController::playRecordingCueForStart(bool start) {
    const LXRecordingSoundOption option =
        LXRecordingSoundOptionForIdentifier(LXRecordingSoundSelectedIdentifier());
    const auto [resource, system] = LXRecordingSoundCueNamesForOption(option, start);
    const QString fallback = start ? QStringLiteral("Tink") : QStringLiteral("Pop");
    auto player = deps_.cuePlayer;
    // The start cue plays at once when called on the main queue; stop cues, and calls from other
    // threads, are posted there.
    if (start && platform::MainQueue::isCurrent()) {
        player->playFirstAvailable(resource, system, fallback);
        return;
    }
    platform::MainQueue::async([player, resource = resource, system = system, fallback] {
        player->playFirstAvailable(resource, system, fallback);
    });
}

// MARK: ducking

void LXDictationSessionController::cancelPendingSystemVolumeDucking() {
    // A scheduled ducking callback acts only while its token is still the pending one, so clearing
    // it cancels that callback.
    pendingDuckingToken_ = 0;
}

void LXDictationSessionController::beginSystemVolumeDuckingAfterStartSoundForSession(
    const LXPipelineSession &session) {
    cancelPendingSystemVolumeDucking();
    const std::optional<double> delay = LXSystemVolumeDuckingDelay(
        platform::Defaults::standard().boolean(LXSystemVolumeDuckingEnabledDefaultsKey).value_or(false),
        LXRecordingStartCueEnabled(),
        LXRecordingSoundStartDurationForIdentifier(LXRecordingSoundSelectedIdentifier()));
    // With no delay the volume is ducked at once; the delay depends on the ducking setting, the
    // start cue switch and the selected sound's start duration.
    if (!delay) {
        beginSystemVolumeDuckingForSession(session);
        return;
    }
    // Each schedule gets a new token and replaces the pending one, so only the newest callback can
    // act.
    const quint64 token = ++nextDuckingToken_;
    pendingDuckingToken_ = token;
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    // Whole nanoseconds, truncated, as the delay is scheduled.
    const double seconds = double(qint64(*delay * 1e9)) / 1e9;
    deps_.scheduler->after(seconds, [weak, session, token] {
        auto self = weak.lock();
        // Returns if the controller is gone or the token was replaced or cleared. A session that
        // is no longer recording also returns, but leaves the token in place.
        if (!self || self->pendingDuckingToken_ != token)
            return;
        if (!self->deps_.coordinator->isCurrentSession(session) ||
            self->deps_.coordinator->state() != LXPipelineState::Recording)
            return;
        self->pendingDuckingToken_ = 0;
        self->beginSystemVolumeDuckingForSession(session);
    });
}

void LXDictationSessionController::beginSystemVolumeDuckingForSession(const LXPipelineSession &session) {
    if (!deps_.coordinator->isCurrentSession(session))
        return;
    // A new volume controller is made each time, built on the injected volume controls when they
    // are present.
    systemVolumeController_ = deps_.volumeControls
                                  ? std::make_unique<LXSystemVolumeController>(deps_.volumeControls)
                                  : std::make_unique<LXSystemVolumeController>();
    systemVolumeController_->beginDuckingIfEnabled(
        platform::Defaults::standard().boolean(LXSystemVolumeDuckingEnabledDefaultsKey).value_or(false),
        kDuckedVolume);
    // The volume controller's diagnostics are merged into the session's metrics at this point.
    updateAudioMetricsForSession(session);
}

void LXDictationSessionController::restoreSystemVolumeAndMergeForSession(const LXPipelineSession &session) {
    // A pending delayed ducking is cancelled first so it cannot duck the volume after the restore.
    cancelPendingSystemVolumeDucking();
    if (systemVolumeController_)
        systemVolumeController_->restoreIfNeeded();
    if (!session.isNull())
        updateAudioMetricsForSession(session);
}
