/*
 * Assembles the dictation controller with default collaborators for any dependency left empty, and
 * holds the entry points for starting and stopping a dictation. Toggling chooses between queueing
 * a start during insertion, cancelling, stopping a running capture, or starting. A start opens a
 * coordinator session, captures the front application's context, prepares membership or a local
 * engine, and then hands off to file, on-device or streaming capture. The remaining helpers tie a
 * session to its history context and membership bookkeeping, and pick member or regular transcribe
 * and polish calls. Most steps first check that the session is still the coordinator's current
 * one, so late callbacks for an ended session do nothing.
 */
#include "session/LXDictationSessionController.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXCaptureEngine.h"
#include "audio/LXRecordingProtection.h"
#include "audio/LXSystemVolumeController.h"
#include "insertion/LXTextInserter.h"
#include "insertion/LXTextInsertionTarget.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Accessibility.h"
#include "platform/Queues.h"
#include "providers/LXPolishClient.h"
#include "providers/LXTranscribe.h"
#include "session/LXDictationContext.h"
#include "session/LXDictationStart.h"
#include "session/LXOnDeviceDictation.h"
#include "session/LXRecordingCueRules.h"
#include "session/LXStreamingDictation.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXRecordingSoundOptions.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

// Created once on first use; C++ makes that static initialization thread-safe. Transcription jobs
// may run side by side.
const std::shared_ptr<platform::WorkQueue> &defaultTranscriptionQueue() {
    static const auto queue = std::make_shared<platform::WorkQueue>(
        QStringLiteral("com.brindlecove.transcription"), platform::WorkQueue::Kind::Concurrent);
    return queue;
}

// A serial queue: polish jobs run one at a time in submission order.
const std::shared_ptr<platform::WorkQueue> &defaultPolishQueue() {
    static const auto queue = std::make_shared<platform::WorkQueue>(QStringLiteral("com.brindlecove.polish"),
                                                                    platform::WorkQueue::Kind::Serial);
    return queue;
}

} // namespace

std::shared_ptr<LXDictationSessionController>
LXDictationSessionController::create(LXDictationDependencies d) {
    // The coordinator is settled first and the services below are built on it, so all of them
    // share one coordinator. Given only a transcription service, its coordinator is reused and the
    // new polish service is built on that same one.
    if (!d.coordinator)
        d.coordinator = d.transcriptionService ? d.transcriptionService->pipelineCoordinator()
                                               : std::make_shared<LXPipelineCoordinator>();
    if (!d.transcriptionService)
        d.transcriptionService =
            std::make_shared<LXTranscriptionService>(d.coordinator, defaultTranscriptionQueue());
    if (!d.polishService)
        d.polishService = std::make_shared<LXPolishService>(d.coordinator, defaultPolishQueue());
    if (!d.textInserter)
        d.textInserter = LXTextInserter::create();
    if (!d.capsule)
        d.capsule = std::make_shared<LXDictationCapsule>();
    if (!d.shell)
        d.shell = std::make_shared<LXDictationShell>();
    if (!d.localEngines)
        d.localEngines = std::make_shared<LXDictationLocalEngines>();
    if (!d.membership)
        d.membership = std::make_shared<LXMembershipClient>();
    if (!d.cuePlayer)
        d.cuePlayer = platform::makeAudioOutputCuePlayer({});
    if (!d.makeAudioInput)
        d.makeAudioInput = [] { return std::make_unique<platform::MicrophoneAudioInput>(); };
    if (!d.makeSpeechRecognizer)
        d.makeSpeechRecognizer = platform::makeOnDeviceSpeechRecognizer;
    if (!d.historyStore)
        d.historyStore = &LXHistoryStore::sharedStore();
    if (!d.recoveryTaskStore)
        d.recoveryTaskStore = &LXRecoveryTaskStore::sharedStore();
    if (!d.scheduler)
        d.scheduler = &platform::MainLoopScheduler::system();
    if (!d.workspace)
        d.workspace = &platform::Workspace::shared();
    if (!d.accessibility)
        d.accessibility = &platform::Accessibility::shared();
    if (!d.transcribe)
        d.transcribe = [](const QString &path, const QString &label, platform::Error *error) {
            return LXTranscribe(path, label, error);
        };
    if (!d.polish)
        d.polish = [](const QString &text, const QString &label, platform::Error *error) {
            return LXPolish(text, label, error);
        };
    // Owned by a shared pointer before the handlers are installed, because weak_from_this yields
    // an empty pointer for an object with no shared owner.
    auto controller =
        std::shared_ptr<LXDictationSessionController>(new LXDictationSessionController(std::move(d)));
    if (controller->deps_.installCoordinatorHandlers)
        controller->installCoordinatorHandlers();
    return controller;
}

LXDictationSessionController::LXDictationSessionController(LXDictationDependencies dependencies)
    : deps_(std::move(dependencies)) {}

// Releases capture resources: ducking is cancelled, the local B engine is stopped, on-device state
// is dropped, streaming is cancelled, the processor is cancelled and the temporary recording is
// deleted.
LXDictationSessionController::~LXDictationSessionController() {
    cancelPendingSystemVolumeDucking();
    if (localBFileAudioEngine_)
        localBFileAudioEngine_->stop();
    localBFileAudioEngine_.reset();
    onDevice_.reset();
    cleanupRealtimeRecordingWithCancel(true);
    if (audioCaptureProcessor_)
        audioCaptureProcessor_->cancel();
    if (!audioPath_.isEmpty())
        QFile::remove(audioPath_);
}

void LXDictationSessionController::installCoordinatorHandlers() {
    LXHistoryStore *store = deps_.historyStore;
    // Captures the store as a raw pointer, so the store must outlive the coordinator's use of this
    // handler; the default is the shared store.
    deps_.coordinator->setHistoryHandler([store](const LXPipelineSession &, const LXHistoryRecord &record) {
        store->appendRecordInBackground(record);
    });
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    // Weak capture: metrics that arrive after the controller is gone are not persisted.
    deps_.coordinator->setMetricsHandler(
        [weak](const LXPipelineSession &session, const LXMetricsRecord &record) {
            if (auto self = weak.lock())
                self->persistPipelineMetricsRecord(record, session);
        });
}

void LXDictationSessionController::setCaptureStartedHandler(
    std::function<void(const LXPipelineSession &)> handler) {
    captureStartedHandler_ = std::move(handler);
}

void LXDictationSessionController::setDictationEndHandler(
    std::function<void(const LXDictationOutcome &)> handler) {
    dictationEndHandler_ = std::move(handler);
}

void LXDictationSessionController::setLiveTranscriptHandler(std::function<void(const QString &)> handler) {
    liveTranscriptHandler_ = std::move(handler);
}

// Reflects only the local B file engine; toggleRecording relies on it to choose between stopping
// and starting.
bool LXDictationSessionController::isCaptureRunning() const {
    return localBFileAudioEngine_ && localBFileAudioEngine_->isRunning();
}

// Scheduler time, as opposed to the epoch-based clock used by wallSecondsSince; values from the
// two must not be mixed.
double LXDictationSessionController::uptime() const {
    return deps_.scheduler->now();
}

double LXDictationSessionController::wallSecondsSince(double start) const {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - start;
}

// MARK: toggle and start

void LXDictationSessionController::toggleRecording() {
    // During insertion a new start is queued instead of cancelling the text about to be inserted;
    // in every other processing state the toggle cancels.
    if (processing_) {
        if (deps_.coordinator->state() == LXPipelineState::Inserting)
            recordingStartQueuedForInsertion_ = true;
        else
            cancelCurrentTask();
        return;
    }
    if (isCaptureRunning()) {
        stopRecordingAndProcess();
        return;
    }
    startRecording();
}

void LXDictationSessionController::finishRecordingFromHUD() {
    if (isCaptureRunning())
        stopRecordingAndProcess();
}

void LXDictationSessionController::startRecording() {
    // Cleared on every start, so a queued start does not fire a second time.
    recordingStartQueuedForInsertion_ = false;
    const bool rawMode =
        platform::Defaults::standard().boolean(LXRawTranscriptOnlyDefaultsKey).value_or(false);
    const LXPipelineSession session = deps_.coordinator->beginRecordingInRawMode(rawMode);
    // A refused session leaves all controller state as it was.
    if (session.isNull())
        return;
    activePipelineSession_ = session;
    activeHistoryContext_.reset();
    pendingMetricsRecord_.reset();
    recordingStopUptime_ = 0;
    recordingProtectionAutomaticStop_ = false;
    // A processor left from an earlier session is cancelled before being dropped, so its work
    // cannot land in the new session.
    if (audioCaptureProcessor_)
        audioCaptureProcessor_->cancel();
    audioCaptureProcessor_.reset();
    systemVolumeController_.reset();

    beginRecordingProtectionForSession(session);

    captureRecordingApplicationContext();

    // Membership mode 1 skips local engine preparation and goes straight to the capture decision.
    if (deps_.membership->activeMode() == 1) {
        {
            std::lock_guard lock(memberPipelineIdentifiersMutex_);
            memberPipelineIdentifiers_.insert(session.identifierString());
        }
        deps_.membership->prepareTaskSession(session.identifierString(), QStringLiteral("full"));
        startRecordingWithPreparedProviderForSession(session);
        return;
    }
    const QString provider = LXCanonicalTranscribeProviderIdentifier(
        LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")));
    const bool localA = LXProviderIsLocalA(provider);
    // Only the two local providers need preparation; any other provider starts at once.
    if (!localA && !LXProviderIsLocalB(provider)) {
        startRecordingWithPreparedProviderForSession(session);
        return;
    }
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    // Runs after asynchronous preparation, so the session check drops results for a session that
    // was cancelled in the meantime.
    auto completion = [weak, session, localA](bool ok, const std::optional<platform::Error> &error) {
        auto self = weak.lock();
        if (!self || !self->deps_.coordinator->isCurrentSession(session))
            return;
        if (ok) {
            self->startRecordingWithPreparedProviderForSession(session);
            return;
        }
        // A failure without an error gets a provider-specific default message.
        self->finishWithError(error ? *error
                                    : platform::Error(LXDictationErrorDomain, 1,
                                                      localA ? QStringLiteral("本地转写渠道 A服务启动失败。")
                                                             : QStringLiteral("本地转写渠道 B准备失败。")),
                              session, std::nullopt);
    };
    if (localA)
        deps_.localEngines->ensureLocalAService(completion);
    else
        deps_.localEngines->ensureLocalBHelper(completion);
}

void LXDictationSessionController::startRecordingWithPreparedProviderForSession(
    const LXPipelineSession &session) {
    if (!deps_.coordinator->isCurrentSession(session))
        return;
    const LXDictationStartDecision decision = LXDecideDictationStart(
        LXCurrentDictationStartInputs(isMemberPipelineSession(session), session.isRawMode()));
    // A refusal opens the models page at the missing setting and ends the session before any
    // capture starts.
    if (!decision.refusalMessage.isEmpty()) {
        deps_.shell->showControlCenterModels(decision.missingKey);
        finishWithError(platform::Error(LXDictationErrorDomain, 1, decision.refusalMessage), session,
                        std::nullopt);
        return;
    }
    // There is no microphone permission to ask for here: the capture is authorized, and a
    // microphone that cannot be opened is reported by the capture itself.
    switch (decision.path) {
    case LXDictationCapturePath::File:
        startFileRecordingForSession(session);
        break;
    case LXDictationCapturePath::OnDevice:
        startAppleSpeechRecordingForSession(session);
        break;
    case LXDictationCapturePath::Streaming:
        startRealtimeRecordingForSession(session);
        break;
    }
}

// MARK: context

bool LXDictationSessionController::isUserApplicationCandidate(
    const std::optional<platform::RunningApplication> &application) const {
    // The process's own identifier is passed along with the application to the candidate check.
    return LXIsUserApplicationCandidate(application, qint32(getpid()), *deps_.workspace);
}

void LXDictationSessionController::workspaceApplicationActivated(
    const platform::RunningApplication &application) {
    // Remembered so a later scene label or paste target can fall back to the last real user
    // application.
    if (isUserApplicationCandidate(application))
        lastUserApplication_ = application;
}

void LXDictationSessionController::captureRecordingApplicationContext() {
    const auto front = deps_.workspace->frontmostApplication();
    const int level = LXDisplayPolishLevelFromStoredLevel(
        platform::Defaults::standard().integer(LXPolishLevelDefaultsKey).value_or(0));
    // The label depends on the displayed polish level as well as on the front and last user
    // applications.
    recordingContextApplicationName_ = LXDictationSceneLabel(level, front, isUserApplicationCandidate(front),
                                                             lastUserApplication_, *deps_.workspace);
}

void LXDictationSessionController::capturePasteTarget() {
    auto front = deps_.workspace->frontmostApplication();
    // A front application that is not a candidate counts as none. The old snapshot is still
    // invalidated, leaving no target.
    if (!isUserApplicationCandidate(front))
        front.reset();
    clearPasteTargetAccessibilitySnapshot();
    if (front) {
        lastUserApplication_ = front;
        textInsertionTarget_ = LXTextInsertionTarget::captureTargetForApplication(front, *deps_.workspace);
    }
}

void LXDictationSessionController::clearPasteTargetAccessibilitySnapshot() {
    if (textInsertionTarget_)
        textInsertionTarget_->invalidate();
    textInsertionTarget_.reset();
}

void LXDictationSessionController::attachHistoryContextForStartedRecordingSession(
    const LXPipelineSession &session) {
    // Attaches at most once per session: an existing context, or a session that is no longer
    // current, makes this a no-op.
    if (session.isNull() || !deps_.coordinator->isCurrentSession(session) || activeHistoryContext_)
        return;
    QString targetApp = recordingContextApplicationName_;
    // Falls back to the last user application's name only when the scene label is null, not when
    // it is merely empty.
    if (targetApp.isNull() && lastUserApplication_)
        targetApp = lastUserApplication_->localizedName;
    auto context =
        LXMakeDictationHistoryContext(isMemberPipelineSession(session), session.isRawMode(), targetApp);
    context->speechDetected = recordingProtection_ && recordingProtection_->hasDetectedSpeech();
    // The context is stored only if the coordinator accepts it for this session.
    if (deps_.coordinator->attachHistoryContext(context, session))
        activeHistoryContext_ = context;
}

std::shared_ptr<LXPipelineHistoryContext>
LXDictationSessionController::historyContextForSession(const LXPipelineSession &session) const {
    // Returns a context only for the active session that is also current, so late completions of
    // an earlier session cannot write into a newer session's context.
    if (session.isNull() || activePipelineSession_.isNull() || !(session == activePipelineSession_) ||
        !deps_.coordinator->isCurrentSession(session))
        return nullptr;
    return activeHistoryContext_;
}

bool LXDictationSessionController::isMemberPipelineSession(const LXPipelineSession &session) const {
    if (session.isNull())
        return false;
    std::lock_guard lock(memberPipelineIdentifiersMutex_);
    return memberPipelineIdentifiers_.count(session.identifierString()) > 0;
}

void LXDictationSessionController::finishMembershipPipelineSession(const LXPipelineSession &session) {
    if (session.isNull())
        return;
    bool wasMember = false;
    {
        std::lock_guard lock(memberPipelineIdentifiersMutex_);
        // Erased under the lock, while the membership call runs outside it. A repeated call finds
        // nothing and skips the membership call.
        wasMember = memberPipelineIdentifiers_.erase(session.identifierString()) > 0;
    }
    if (wasMember)
        deps_.membership->finishPipelineIdentifier(session.identifierString());
}

bool LXDictationSessionController::syncSpeechEvidenceAndDurationForSession(const LXPipelineSession &session) {
    auto context = historyContextForSession(session);
    if (!context)
        return false;
    // Sticky: once speech is detected it stays detected, even if the protection object is gone.
    context->speechDetected =
        context->speechDetected || (recordingProtection_ && recordingProtection_->hasDetectedSpeech());
    // The length is filled in only when none has been recorded yet; a recovered length from
    // history is kept.
    if (context->recordingSeconds <= 0 && recordingStartTime_)
        context->recordingSeconds = std::max(0.0, wallSecondsSince(*recordingStartTime_));
    updateAudioMetricsForSession(session);
    // False as well when the session has no history context.
    return context->speechDetected;
}

LXDictationTextCall
LXDictationSessionController::transcribeCallForSession(const LXPipelineSession &session) const {
    // A member session uploads through membership under its identifier, and the scene label is
    // dropped.
    if (!isMemberPipelineSession(session))
        return deps_.transcribe;
    return [membership = deps_.membership, identifier = session.identifierString()](
               const QString &audioPath, const QString &, platform::Error *error) {
        return membership->transcribeAudio(audioPath, identifier, error);
    };
}

LXDictationTextCall
LXDictationSessionController::polishCallForSession(const LXPipelineSession &session) const {
    // A member session polishes through membership with the label and its identifier; every other
    // session uses the configured polish call.
    if (!isMemberPipelineSession(session))
        return deps_.polish;
    return [membership = deps_.membership, identifier = session.identifierString()](
               const QString &transcript, const QString &context, platform::Error *error) {
        return membership->polishTranscript(transcript, context, identifier, error);
    };
}
