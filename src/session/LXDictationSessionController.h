#pragma once

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXRecordingProtection.h"
#include "pipeline/LXHistoryRecord.h"
#include "pipeline/LXMetricsRecord.h"
#include "pipeline/LXPipelineCoordinator.h"
#include "pipeline/LXPolishService.h"
#include "pipeline/LXTranscriptionService.h"
#include "platform/AudioInput.h"
#include "platform/CuePlayer.h"
#include "platform/MainLoopScheduler.h"
#include "platform/OutputVolume.h"
#include "platform/SpeechRecognizer.h"
#include "platform/Workspace.h"
#include "session/LXDictationCollaborators.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class LXCaptureEngine;
class LXHistoryStore;
class LXRecoveryTaskStore;
class LXRecordingDiagnostics;
class LXSystemVolumeController;
class LXTextInserter;
class LXTextInsertionTarget;
struct LXOnDeviceDictation;
struct LXStreamingDictation;
struct LXPipelineHistoryContext;
namespace platform {
class Accessibility;
} // namespace platform

// A blocking recognizer or polisher call: (text or audio path, scene label, error) → text.
using LXDictationTextCall =
    std::function<QString(const QString &input, const QString &sceneLabel, platform::Error *error)>;

// Everything the controller uses and does not own. Unset members get the real ones at
// create(): the shared stores, the desktop's workspace and accessibility, the main loop,
// the default microphone, PulseAudio's output volume, the cloud clients.
struct LXDictationDependencies {
    std::shared_ptr<LXPipelineCoordinator> coordinator;
    std::shared_ptr<LXTranscriptionService> transcriptionService;
    std::shared_ptr<LXPolishService> polishService;
    std::shared_ptr<LXTextInserter> textInserter;
    std::shared_ptr<LXDictationCapsule> capsule;
    std::shared_ptr<LXDictationShell> shell;
    std::shared_ptr<LXDictationLocalEngines> localEngines;
    std::shared_ptr<LXMembershipClient> membership;
    std::shared_ptr<platform::CuePlayer> cuePlayer;
    std::function<std::unique_ptr<platform::AudioInput>()> makeAudioInput;
    // The on-device recognizer for a locale (null: none serves it).
    platform::SpeechRecognizerFactory makeSpeechRecognizer;
    // Null: the PulseAudio sinks.
    std::shared_ptr<platform::OutputVolumeControls> volumeControls;
    LXHistoryStore *historyStore = nullptr;
    LXRecoveryTaskStore *recoveryTaskStore = nullptr;
    platform::MainLoopScheduler *scheduler = nullptr;
    platform::Workspace *workspace = nullptr;
    platform::Accessibility *accessibility = nullptr;
    LXDictationTextCall transcribe;
    LXDictationTextCall polish;
    // Off when the application installs the coordinator's history and metrics handlers
    // itself (and forwards the metrics to persistPipelineMetricsRecord).
    bool installCoordinatorHandlers = true;
};

// How a dictation ended, told to the observer once per dictation that reached the
// coordinator's end (completed, failed or cancelled).
struct LXDictationOutcome {
    QString sessionIdentifier;
    // "completed", "failed" or "cancelled".
    QString status;
    QString finalText;
    QString errorMessage;
    // The history insertion status ("已插入", "已复制", "插入失败", ...); empty when no
    // delivery ran.
    QString insertionStatus;
};

// Runs dictations: press, speak, press again, and the words land in the application in
// front. One main-thread object; every callback from a worker thread (the capture thread,
// the work queues) comes back as a queued call on the main thread and re-checks that its
// session is still current.
class LXDictationSessionController : public std::enable_shared_from_this<LXDictationSessionController> {
public:
    static std::shared_ptr<LXDictationSessionController> create(LXDictationDependencies dependencies = {});
    ~LXDictationSessionController();
    LXDictationSessionController(const LXDictationSessionController &) = delete;
    LXDictationSessionController &operator=(const LXDictationSessionController &) = delete;

    // The recording shortcut: start, stop and process, or (while processing) cancel or
    // queue a start behind the insertion.
    void toggleRecording();
    void startRecording();
    void startRecordingWithPreparedProviderForSession(const LXPipelineSession &session);
    void stopRecordingAndProcess();
    // The capsule's "×" and Escape.
    void cancelCurrentTask();
    // The capsule's "✓": stops the recording like the shortcut does.
    void finishRecordingFromHUD();
    void finishWithResult(const QString &text, const LXPipelineSession &session,
                          std::optional<LXMetricsRecord> metrics);
    void finishWithError(const std::optional<platform::Error> &error, const LXPipelineSession &session,
                         std::optional<LXMetricsRecord> metrics);
    void copyResultFromPersistentHUD(const QString &text);
    // Runs a failed dictation's recovery task again: from the capsule's "重试" (once per
    // task) or from the history (as long as the task exists).
    void retryRecoverySessionIdentifier(const QString &sessionIdentifier, bool fromCapsule);
    // The in-process retry request of the history page: userInfo "sessionIdentifier".
    void retryRecoveryNotification(const QVariantMap &userInfo);
    // The newest history record of that dictation.
    std::optional<LXHistoryRecord> historyRecordForRecoverySessionIdentifier(const QString &identifier) const;
    // A transient capsule message ended: back to what the dictation shows now.
    void handleHUDTransientExpiration();
    // The program ends: the volume back, the capture stopped, the temporary recording
    // deleted, the session cancelled without a record.
    void tearDownForTermination();
    // The coordinator's metrics handler (installed by create()).
    void persistPipelineMetricsRecord(const LXMetricsRecord &record, const LXPipelineSession &session);
    // Remembers the activated application when it can receive text.
    void workspaceApplicationActivated(const platform::RunningApplication &application);
    bool isUserApplicationCandidate(const std::optional<platform::RunningApplication> &application) const;

    // Observation, for the shell and the end-to-end harness.
    void setCaptureStartedHandler(std::function<void(const LXPipelineSession &)> handler);
    void setDictationEndHandler(std::function<void(const LXDictationOutcome &)> handler);
    // The on-device recognizer's running transcript, after every result with text.
    void setLiveTranscriptHandler(std::function<void(const QString &)> handler);

    bool isCaptureRunning() const;
    bool isProcessing() const { return processing_; }
    LXPipelineSession activeSession() const { return activePipelineSession_; }
    const std::shared_ptr<LXPipelineCoordinator> &coordinator() const { return deps_.coordinator; }
    QString recordingContextApplicationName() const { return recordingContextApplicationName_; }
    QString lastTimingText() const { return lastTimingText_; }
    std::shared_ptr<LXPipelineHistoryContext>
    historyContextForSession(const LXPipelineSession &session) const;
    bool isMemberPipelineSession(const LXPipelineSession &session) const;
    // Pending ducking scheduled after the start cue.
    bool hasPendingSystemVolumeDucking() const { return pendingDuckingToken_ != 0; }
    // The recording guard of the current (or just ended) recording.
    std::shared_ptr<LXRecordingProtection> recordingProtection() const { return recordingProtection_; }

private:
    explicit LXDictationSessionController(LXDictationDependencies dependencies);
    void installCoordinatorHandlers();

    // Start and context.
    void captureRecordingApplicationContext();
    void attachHistoryContextForStartedRecordingSession(const LXPipelineSession &session);
    bool syncSpeechEvidenceAndDurationForSession(const LXPipelineSession &session);
    void updateAudioMetricsForSession(const LXPipelineSession &session);
    void capturePasteTarget();
    void clearPasteTargetAccessibilitySnapshot();
    void finishMembershipPipelineSession(const LXPipelineSession &session);

    // Capture.
    void startFileRecordingForSession(const LXPipelineSession &session);
    // `transport` also receives every normalized chunk (the on-device recognizer's feed).
    void startNormalizedPCMRecordingForSession(const LXPipelineSession &session,
                                               LXAudioCaptureProcessor::TransportHandler transport = {});
    void cleanupLocalBPCMRecording();

    // Audio hand-off.
    bool finalizeNormalizedAudioForSession(const LXPipelineSession &session, platform::Error *error);
    void stageRecoveryAudioForSession(const LXPipelineSession &session);
    void archiveRecordingIfEnabledAtURL(const QString &audioPath, const LXPipelineSession &session);
    void handleCaptureEndedByItself(const LXPipelineSession &session);
    void presentWaveLevelThrottled(double level);

    // The on-device recognizer's capture path (LXDictationOnDevice.cpp).
    void startAppleSpeechRecordingForSession(const LXPipelineSession &session);
    bool isAppleSpeechRecording() const;
    void finishAppleSpeechRecordingAndProcessForSession(const LXPipelineSession &session);
    void handleAppleSpeechResult(const LXPipelineSession &session,
                                 const std::optional<platform::SpeechRecognitionResult> &result,
                                 const std::optional<platform::Error> &error);
    void pollAppleSpeechFinalWaitForSession(const LXPipelineSession &session);
    void processAppleSpeechTranscriptIfNeededForSession(const LXPipelineSession &session);
    void polishAppleSpeechTranscriptForSession(const LXPipelineSession &session, const QString &text,
                                               LXMetricsRecord metrics);
    // Harmless when nothing runs; a cancel discards the recognition's late results.
    void cleanupAppleSpeechWithCancel(bool cancel);

    // The streaming recognizer's capture path (LXDictationStreaming.cpp).
    void startRealtimeRecordingForSession(const LXPipelineSession &session);
    bool isRealtimeStreaming() const;
    void finishRealtimeRecordingAndProcessForSession(const LXPipelineSession &session);
    void fallbackRealtimeRecordingAtPath(const QString &audioPath, double processStart,
                                         const LXPipelineSession &session,
                                         std::shared_ptr<LXMetricsRecord> metrics);
    void processRealtimeTranscript(const QString &transcript, double transcribeSeconds, bool streamed,
                                   const LXPipelineSession &session, std::shared_ptr<LXMetricsRecord> metrics,
                                   const QString &audioPath);
    // Stops the capture; with cancel the recognizer too, which then reports nothing more.
    void cleanupRealtimeRecordingWithCancel(bool cancel);
    // The Volcengine recognizer's transport facts into the recording diagnostics.
    void mergeCurrentRealtimeDiagnostics();

    // Cues and ducking.
    void playRecordingStartSound();
    void playRecordingStopSound();
    void playRecordingCueForStart(bool start);
    void beginSystemVolumeDuckingAfterStartSoundForSession(const LXPipelineSession &session);
    void beginSystemVolumeDuckingForSession(const LXPipelineSession &session);
    void restoreSystemVolumeAndMergeForSession(const LXPipelineSession &session);
    void cancelPendingSystemVolumeDucking();

    // Stop and process.
    LXMetricsRecord baseMetricsRecordWithRecordingSeconds(double seconds, const LXPipelineSession &session);
    std::optional<LXMetricsRecord> pendingMetricsRecordForSession(const LXPipelineSession &session) const;
    void runFilePathForSession(const LXPipelineSession &session);
    void polishTranscriptForSession(const LXPipelineSession &session, const QString &text,
                                    std::shared_ptr<LXMetricsRecord> metrics, double processStart,
                                    std::shared_ptr<double> transcribeSeconds,
                                    std::shared_ptr<QString> localRuntimeLabel, bool member);

    // Endings.
    void finishDeliveryForSession(const LXPipelineSession &session, bool startQueued,
                                  bool accessibilityMissing);
    void commonFailureCleanup();
    void offerRecoveryRetry(const QString &sessionIdentifier, const QString &cause);
    void runRecoveryTranscriptionForSession(const LXPipelineSession &session, const QString &audioFile,
                                            const QString &sceneLabel,
                                            std::shared_ptr<LXMetricsRecord> metrics);
    void runRecoveryPolishForSession(const LXPipelineSession &session, const QString &rawText,
                                     std::shared_ptr<LXMetricsRecord> metrics);
    // The blocking calls a session's work-queue operations make: hosted for a member session.
    LXDictationTextCall transcribeCallForSession(const LXPipelineSession &session) const;
    LXDictationTextCall polishCallForSession(const LXPipelineSession &session) const;

    // Recording guard and recording diagnostics.
    void beginRecordingProtectionForSession(const LXPipelineSession &session);
    void stopRecordingProtection();
    bool recordingProtectionMatchesSession(const LXPipelineSession &session) const;
    void scheduleRecordingProtectionTick(const LXPipelineSession &session, quint64 token);
    void updateRecordingProtectionTimer(const LXPipelineSession &session);
    void handleRecordingProtectionAction(LXRecordingProtectionAction action, const LXPipelineSession &session,
                                         double time);
    void automaticallyStopRecording();
    void cancelRecordingForNoSpeechForSession(const LXPipelineSession &session);
    void recordRecordingTimestamp(const QString &key, double time);
    void persistRecordingDiagnosticsForSession(const LXPipelineSession &session, const QString &outcome);
    void notifyEnd(const LXPipelineSession &session, const QString &status, const QString &errorMessage);

    double uptime() const;
    double wallSecondsSince(double start) const;

    LXDictationDependencies deps_;

    LXPipelineSession activePipelineSession_;
    std::shared_ptr<LXPipelineHistoryContext> activeHistoryContext_;
    std::optional<LXMetricsRecord> pendingMetricsRecord_;
    bool processing_ = false;
    bool recordingStartQueuedForInsertion_ = false;
    double recordingStopUptime_ = 0;
    std::shared_ptr<LXAudioCaptureProcessor> audioCaptureProcessor_;
    std::unique_ptr<LXSystemVolumeController> systemVolumeController_;
    quint64 pendingDuckingToken_ = 0;
    quint64 nextDuckingToken_ = 0;
    QString audioPath_;
    // Wall-clock seconds since the epoch when the capture started.
    std::optional<double> recordingStartTime_;
    double lastWavePresentationTime_ = 0;
    std::unique_ptr<LXCaptureEngine> localBFileAudioEngine_;
    std::unique_ptr<LXOnDeviceDictation> onDevice_;
    std::unique_ptr<LXStreamingDictation> streaming_;
    std::optional<platform::Error> localBFileCaptureError_;
    std::optional<platform::RunningApplication> lastUserApplication_;
    std::shared_ptr<LXTextInsertionTarget> textInsertionTarget_;
    QString recordingContextApplicationName_;
    QString lastTimingText_;
    std::shared_ptr<LXRecordingProtection> recordingProtection_;
    quint64 recordingProtectionTimerToken_ = 0;
    quint64 nextRecordingProtectionTimerToken_ = 0;
    qint64 recordingProtectionDisplayedCountdown_ = -1;
    bool recordingProtectionAutomaticStop_ = false;
    // Shared with the capture thread, which stamps the first frame and counts frames.
    std::shared_ptr<LXRecordingDiagnostics> recordingDiagnostics_;
    bool recordingDiagnosticsPersisted_ = false;
    // The outcome the metrics handler writes in place of the coordinator's, while a
    // no-speech cancel runs through it.
    QString recordingDiagnosticsOutcomeOverride_;
    QString lastInsertionStatus_;
    QString lastFinalText_;

    mutable std::mutex memberPipelineIdentifiersMutex_;
    std::set<QString> memberPipelineIdentifiers_;

    std::function<void(const LXPipelineSession &)> captureStartedHandler_;
    std::function<void(const LXDictationOutcome &)> dictationEndHandler_;
    std::function<void(const QString &)> liveTranscriptHandler_;
};
