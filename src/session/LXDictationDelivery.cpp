/*
 * Delivers the final text of a dictation. finishWithResult checks that the session is still
 * current, stores the text in history, plans whether an automatic paste is wanted and possible,
 * and hands the text to the text inserter. A shared DeliveryRecord carries the paste result and
 * verdict from the handoff callback to the completion callback. The completion callback writes the
 * metrics row and the history status, then completes or fails the session through the coordinator.
 * finishDeliveryForSession then releases the capture objects and Escape, and starts a recording
 * that was queued during insertion. copyResultFromPersistentHUD backs the capsule's copy action
 * after a failed paste.
 */
#include "session/LXDictationSessionController.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXSystemVolumeController.h"
#include "insertion/LXClipboardManager.h"
#include "insertion/LXTextInserter.h"
#include "insertion/LXTextInsertionTarget.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Accessibility.h"
#include "platform/Defaults.h"
#include "platform/Queues.h"
#include "session/LXDeliveryOutcome.h"
#include "session/LXDictationStart.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

namespace {

// Shared by the handoff and completion closures; a completion that runs without a handoff first
// reads Rejected and an empty verdict.
struct DeliveryRecord {
    LXPasteDeliveryResult result = LXPasteDeliveryResult::Rejected;
    QString verdict = QStringLiteral("");
};

// Both settings unset read as false, so no paste is requested.
bool shouldAutoPasteResult() {
    const auto &defaults = platform::Defaults::standard();
    return defaults.boolean(LXPasteAfterCopyDefaultsKey).value_or(false) ||
           defaults.boolean(LXRawTranscriptOnlyDefaultsKey).value_or(false);
}

} // namespace

void LXDictationSessionController::finishWithResult(const QString &text, const LXPipelineSession &session,
                                                    std::optional<LXMetricsRecord> metrics) {
    // A session that is no longer current is dropped before anything touches the clipboard or the
    // capsule.
    if (!deps_.coordinator->isCurrentSession(session))
        return;
    stopRecordingProtection();
    // Empty text goes down the error path of the same session, so that path's cleanup runs and the
    // clipboard is left as it was.
    if (text.isEmpty()) {
        finishWithError(
            platform::Error(LXDictationErrorDomain, 1, QStringLiteral("结果为空，未修改剪贴板。")), session,
            metrics);
        return;
    }
    auto context = historyContextForSession(session);
    if (context)
        context->finalText = text;
    updateAudioMetricsForSession(session);
    // The recovery task is removed before insertion starts, because the text now exists; the task
    // is gone even if markInserting refuses below.
    deps_.recoveryTaskStore->removeTask(session.identifierString());
    // A refusal means the coordinator no longer accepts this session for insertion, so nothing
    // more is done.
    if (!deps_.coordinator->markInserting(session))
        return;

    LXDeliveryPlan plan;
    plan.automaticPasteRequested = shouldAutoPasteResult();
    // The target is captured only when a paste is wanted; plan.targetCaptured reads the member
    // after this step.
    if (plan.automaticPasteRequested)
        capturePasteTarget();
    const bool trusted = deps_.accessibility->isProcessTrusted();
    plan.targetCaptured = textInsertionTarget_ != nullptr;
    // Example: paste requested, process trusted, no target captured → accessibilityMissing false,
    // pastePossible false, and the branch below completes with PasteFailed without calling the
    // inserter.
    plan.accessibilityMissing = plan.automaticPasteRequested && !trusted;
    plan.pastePossible = plan.automaticPasteRequested && trusted && plan.targetCaptured;
    const bool restoreClipboard =
        platform::Defaults::standard().boolean(LXRestoreClipboardAfterPasteDefaultsKey).value_or(true);
    // The inserter gets no target whenever a paste is not possible.
    std::shared_ptr<LXTextInsertionTarget> target = plan.pastePossible ? textInsertionTarget_ : nullptr;
    // The history's target application is replaced only by a non-empty name of the application
    // actually pasted into.
    if (target && context && !target->application().localizedName.isEmpty())
        context->targetApp = target->application().localizedName;
    // Without the permission the transient capsule is dismissed, since the completion below shows
    // a failure message with a copy action.
    if (plan.accessibilityMissing)
        deps_.capsule->dismissTransient();
    else
        deps_.capsule->showSuccess();

    auto record = std::make_shared<DeliveryRecord>();
    // The closures hold the controller weakly and check on entry that it still exists and that
    // this session is still current.
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    const bool developerDiagnostics = LXDeveloperDiagnosticsEnabled();
    auto completion = [weak, session, metrics, text, plan, record, context,
                       developerDiagnostics](LXTextInsertionStatus status) {
        auto self = weak.lock();
        if (!self || !self->deps_.coordinator->isCurrentSession(session))
            return;
        // The outcome combines the plan, the inserter's status and whatever the handoff stored in
        // the shared record.
        const LXDeliveryOutcome outcome = LXDeliveryOutcomeFor(plan, status, record->result, record->verdict);
        LXMetricsRecord row = metrics.value_or(LXMetricsRecord{});
        row.insert(QStringLiteral("finalLength"), quint64(text.size()));
        row.insert(QStringLiteral("pasteSuccess"), outcome.pasteSuccess);
        row.insert(QStringLiteral("pasteDeliveryStatus"), outcome.pasteDeliveryStatus);
        if (!record->verdict.isEmpty())
            row.insert(QStringLiteral("pasteVerificationVerdict"), record->verdict);
        if (context) {
            context->insertionStatus = outcome.insertionStatus;
            if (developerDiagnostics) {
                context->audioMetrics.insert(QStringLiteral("pasteDeliveryStatus"),
                                             outcome.pasteDeliveryStatus);
                if (!record->verdict.isEmpty())
                    context->audioMetrics.insert(QStringLiteral("pasteVerificationVerdict"), record->verdict);
            }
        }
        self->lastInsertionStatus_ = outcome.insertionStatus;
        self->lastFinalText_ = text;
        // Read here because finishDeliveryForSession clears the flag before it decides whether to
        // start the queued recording.
        const bool startQueued = self->recordingStartQueuedForInsertion_;
        if (outcome.success) {
            // If the coordinator refuses, the closure returns before finishDeliveryForSession, so
            // none of its cleanup runs here.
            if (!self->deps_.coordinator->completeSession(session, row))
                return;
        } else {
            const platform::Error error(LXDictationErrorDomain, 2, outcome.errorMessage);
            if (!self->deps_.coordinator->failSession(session, &error, row))
                return;
            // The words must never be only in history: offer them for copying, also when
            // the paste could not even be tried for want of the accessibility permission.
            std::weak_ptr<LXDictationSessionController> weakSelf = self;
            self->deps_.capsule->showActionMessage(outcome.failureReason, QStringLiteral("复制"),
                                                   [weakSelf, text] {
                                                       if (auto controller = weakSelf.lock())
                                                           controller->copyResultFromPersistentHUD(text);
                                                   });
            // Escape stays registered while the copy action is shown; finishDeliveryForSession
            // releases it only when the capsule has no persistent action.
            self->deps_.shell->registerEscapeHotKey();
        }
        self->finishDeliveryForSession(session, startQueued, plan.accessibilityMissing);
    };
    // A Rejected result is only stored; any other result completes at once with
    // PastedWithoutRestore.
    auto handoff = [record, completion](LXPasteDeliveryResult result, const QString &verdict) {
        record->result = result;
        // A null verdict is stored as an empty string, so the isEmpty checks in the completion
        // treat both alike.
        record->verdict = verdict.isNull() ? QStringLiteral("") : verdict;
        if (result != LXPasteDeliveryResult::Rejected)
            completion(LXTextInsertionStatus::PastedWithoutRestore);
    };

    if (plan.accessibilityMissing) {
        // No paste without the permission, but the text goes on the clipboard for the user.
        const bool copied =
            deps_.textInserter->clipboardManager()->writePlainTextWithoutCapturingSnapshot(text);
        // A successful copy still counts as PasteFailed, with the text on the clipboard; a failed
        // copy reports ClipboardWriteFailed.
        completion(copied ? LXTextInsertionStatus::PasteFailed : LXTextInsertionStatus::ClipboardWriteFailed);
        return;
    }
    // A paste was requested but there was no captured target.
    if (plan.automaticPasteRequested && !plan.pastePossible) {
        completion(LXTextInsertionStatus::PasteFailed);
        return;
    }
    // Reached only when no paste was requested or when a paste is possible; the inserter calls
    // back through handoff and completion.
    deps_.textInserter->insertText(text, target, plan.pastePossible, restoreClipboard, handoff, completion);
}

void LXDictationSessionController::finishDeliveryForSession(const LXPipelineSession &, bool startQueued,
                                                            bool accessibilityMissing) {
    // Cleared first, so a queued start is honoured only through the startQueued value that the
    // caller read earlier.
    recordingStartQueuedForInsertion_ = false;
    processing_ = false;
    if (audioCaptureProcessor_)
        audioCaptureProcessor_->cancel();
    audioCaptureProcessor_.reset();
    systemVolumeController_.reset();
    recordingStopUptime_ = 0;
    deps_.shell->applyStatusItemAppearance();
    // Escape stays registered while the capsule still shows an action, such as the copy offer
    // after a failed paste.
    if (!deps_.capsule->hasPersistentAction())
        deps_.shell->unregisterEscapeHotKey();
    clearPasteTargetAccessibilitySnapshot();
    if (accessibilityMissing)
        deps_.shell->presentAccessibilityGuide(true);
    if (!startQueued)
        return;
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    // The queued start runs later on the main queue and is checked again: it is skipped if
    // processing began again or the coordinator is already recording.
    platform::MainQueue::async([weak] {
        auto self = weak.lock();
        if (self && !self->processing_ && self->deps_.coordinator->state() != LXPipelineState::Recording)
            self->startRecording();
    });
}

void LXDictationSessionController::copyResultFromPersistentHUD(const QString &text) {
    if (text.isEmpty())
        return;
    // On success Escape is released, since the action it served is finished; on failure it stays
    // registered and the error is shown.
    if (deps_.textInserter->clipboardManager()->writePlainTextWithoutCapturingSnapshot(text)) {
        deps_.shell->unregisterEscapeHotKey();
        deps_.capsule->showResult(QStringLiteral("文字已复制"));
    } else {
        deps_.capsule->showError(QStringLiteral("文字复制未完成"));
    }
}
