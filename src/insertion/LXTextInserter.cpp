/*
 * Drives one insertion from clipboard write to clipboard restore. performInsertionOfText writes
 * the text through the clipboard manager, which returns a transaction holding the previous
 * contents. It passes that transaction to a caller-supplied starter that later calls back with a
 * delivery result and verdict. handlePasteResult hands the verdict to the optional handoff, then
 * either abandons the transaction or schedules a restore through the delay scheduler, and reports
 * a final status. The insertText overloads build starters: one pastes straight into a PID, and the
 * others first wait for an LXTextInsertionTarget to be ready and check that the transaction still
 * owns the clipboard.
 */
#include "insertion/LXTextInserter.h"

#include "platform/Queues.h"

#include <cmath>

namespace {

// Both restore paths wait this long through delayScheduler_.
constexpr double kRestoreDelaySeconds = 0.75;

// RestoreFailed, and any value outside the enum, fall through to PastedRestoreFailed.
LXTextInsertionStatus statusForRestore(LXClipboardRestoreResult result) {
    switch (result) {
    case LXClipboardRestoreResult::Restored:
        return LXTextInsertionStatus::PastedAndRestored;
    case LXClipboardRestoreResult::NotRestored:
        return LXTextInsertionStatus::PastedClipboardChangedMeanwhile;
    case LXClipboardRestoreResult::Superseded:
        return LXTextInsertionStatus::PastedSupersededByNewerInsertion;
    case LXClipboardRestoreResult::RestoreFailedTextWrittenBack:
        return LXTextInsertionStatus::PastedRestoreFailedTextWrittenBack;
    case LXClipboardRestoreResult::RestoreFailed:
        break;
    }
    return LXTextInsertionStatus::PastedRestoreFailed;
}

// Completions are optional; a null one is skipped.
void report(const LXTextInsertionCompletion &completion, LXTextInsertionStatus status) {
    if (completion)
        completion(status);
}

} // namespace

LXTextInserter::LXTextInserter(std::shared_ptr<LXClipboardManager> clipboardManager,
                               LXPasteExecutor pasteExecutor, LXDelayScheduler delayScheduler)
    : clipboardManager_(std::move(clipboardManager)), pasteExecutor_(std::move(pasteExecutor)),
      delayScheduler_(std::move(delayScheduler)) {}

// The default scheduler rounds seconds to whole milliseconds on the main queue, so 0.75 becomes
// 750 ms.
std::shared_ptr<LXTextInserter> LXTextInserter::create() {
    return create(std::make_shared<LXClipboardManager>(), defaultPasteExecutor(),
                  [](double seconds, std::function<void()> work) {
                      platform::MainQueue::afterDelay(static_cast<int>(std::lround(seconds * 1000)),
                                                      std::move(work));
                  });
}

// Instances must be owned by a shared_ptr because the callbacks use weak_from_this. An object not
// owned that way gives them an empty weak pointer, and no paste result would ever be handled.
std::shared_ptr<LXTextInserter> LXTextInserter::create(std::shared_ptr<LXClipboardManager> clipboardManager,
                                                       LXPasteExecutor pasteExecutor,
                                                       LXDelayScheduler delayScheduler) {
    return std::make_shared<LXTextInserter>(std::move(clipboardManager), std::move(pasteExecutor),
                                            std::move(delayScheduler));
}

LXPasteExecutor LXTextInserter::defaultPasteExecutor() {
    return LXMakeDefaultPasteExecutor(LXPasteExecutorSystem::desktop());
}

void LXTextInserter::performInsertionOfText(const QString &text, bool automaticPaste, bool restoreClipboard,
                                            LXPasteStarter pasteStarter, LXPasteHandoff pasteHandoff,
                                            LXTextInsertionCompletion completion) {
    // Empty text stops before the clipboard is touched.
    if (text.isEmpty()) {
        report(completion, LXTextInsertionStatus::EmptyText);
        return;
    }
    const LXClipboardTransactionRef transaction =
        clipboardManager_->writeTextCapturingPreviousClipboard(text);
    // A null transaction means the write failed and there is nothing to restore.
    if (!transaction) {
        report(completion, LXTextInsertionStatus::ClipboardWriteFailed);
        return;
    }
    // Copy-only mode leaves the text on the clipboard and gives up the transaction without a
    // restore.
    if (!automaticPaste) {
        clipboardManager_->abandonTransaction(transaction);
        report(completion, LXTextInsertionStatus::CopiedOnly);
        return;
    }
    // The callback holds only a weak reference. If the inserter is gone when the result arrives,
    // the result is dropped and the completion never fires.
    std::weak_ptr<LXTextInserter> weak = weak_from_this();
    pasteStarter(transaction, [weak, transaction, restoreClipboard, pasteHandoff,
                               completion](LXPasteDeliveryResult result, const QString &verdict) {
        if (auto self = weak.lock())
            self->handlePasteResult(transaction, restoreClipboard, result, verdict, pasteHandoff, completion);
    });
}

void LXTextInserter::handlePasteResult(const LXClipboardTransactionRef &transaction, bool restoreClipboard,
                                       LXPasteDeliveryResult result, const QString &verdict,
                                       const LXPasteHandoff &pasteHandoff,
                                       const LXTextInsertionCompletion &completion) {
    // Callers get the empty string, never a null one, for an executor that gave no verdict.
    if (pasteHandoff)
        pasteHandoff(result, verdict.isNull() ? QString("") : verdict);
    // The manager is captured by value in the delayed work, so a scheduled restore still runs if
    // the inserter is destroyed before the delay ends.
    const std::shared_ptr<LXClipboardManager> manager = clipboardManager_;
    const bool delivered =
        result == LXPasteDeliveryResult::Verified || result == LXPasteDeliveryResult::DeliveredUnverified;
    // On a failed paste the previous clipboard is still restored after the delay, but only while
    // this transaction owns the clipboard; otherwise the transaction is abandoned. In both cases
    // PasteFailed is reported at once, without waiting for the restore.
    if (!delivered) {
        if (restoreClipboard && manager->transactionStillOwnsClipboard(transaction))
            delayScheduler_(kRestoreDelaySeconds, [manager, transaction] {
                manager->attemptRestoreTransactionIfClipboardIsUnchanged(transaction);
            });
        else
            manager->abandonTransaction(transaction);
        report(completion, LXTextInsertionStatus::PasteFailed);
        return;
    }
    if (!restoreClipboard) {
        manager->abandonTransaction(transaction);
        report(completion, LXTextInsertionStatus::PastedWithoutRestore);
        return;
    }
    // On delivery with restore, the completion waits for the delayed restore and reports its
    // outcome through statusForRestore. For example, Superseded becomes
    // PastedSupersededByNewerInsertion.
    delayScheduler_(kRestoreDelaySeconds, [manager, transaction, completion] {
        report(completion,
               statusForRestore(manager->attemptRestoreTransactionIfClipboardIsUnchanged(transaction)));
    });
}

void LXTextInserter::insertText(const QString &text, qint32 targetProcessIdentifier, bool automaticPaste,
                                bool restoreClipboard, LXTextInsertionCompletion completion) {
    std::weak_ptr<LXTextInserter> weak = weak_from_this();
    performInsertionOfText(
        text, automaticPaste, restoreClipboard,
        [weak, targetProcessIdentifier](const LXClipboardTransactionRef &,
                                        LXPasteCompletion pasteCompletion) {
            auto self = weak.lock();
            // A vanished inserter is answered with a rejection carrying its own verdict instead of
            // calling the executor.
            if (!self) {
                pasteCompletion(LXPasteDeliveryResult::Rejected, QStringLiteral("text-inserter-unavailable"));
                return;
            }
            self->pasteExecutor_(targetProcessIdentifier, std::move(pasteCompletion));
        },
        nullptr, std::move(completion));
}

void LXTextInserter::insertText(const QString &text, std::shared_ptr<LXTextInsertionTarget> target,
                                bool automaticPaste, bool restoreClipboard,
                                LXTextInsertionCompletion completion) {
    insertText(text, std::move(target), automaticPaste, restoreClipboard, nullptr, std::move(completion));
}

void LXTextInserter::insertText(const QString &text, std::shared_ptr<LXTextInsertionTarget> target,
                                bool automaticPaste, bool restoreClipboard, LXPasteHandoff pasteHandoff,
                                LXTextInsertionCompletion completion) {
    // Shared flag set by the starter when another write took the clipboard before the paste.
    // finalCompletion reads it to turn PasteFailed into ClipboardChangedBeforePaste.
    auto clipboardChangedBeforePaste = std::make_shared<bool>(false);
    // Every finishing path invalidates the target first, which ends any preparation still running.
    auto finalCompletion = [target, clipboardChangedBeforePaste, completion](LXTextInsertionStatus status) {
        if (target)
            target->invalidate();
        if (status == LXTextInsertionStatus::PasteFailed && *clipboardChangedBeforePaste)
            status = LXTextInsertionStatus::ClipboardChangedBeforePaste;
        if (completion)
            completion(status);
    };
    std::weak_ptr<LXTextInserter> weak = weak_from_this();
    auto starter = [weak, target, clipboardChangedBeforePaste](const LXClipboardTransactionRef &transaction,
                                                               LXPasteCompletion pasteCompletion) {
        // A null target is rejected without any preparation.
        if (!target) {
            pasteCompletion(LXPasteDeliveryResult::Rejected,
                            QStringLiteral("target-unavailable-before-paste"));
            return;
        }
        target->prepareForInsertionWithCompletion(
            [weak, target, transaction, clipboardChangedBeforePaste, pasteCompletion](bool ready) {
                auto self = weak.lock();
                // Preparation said not ready, or the inserter is gone: invalidate and reject.
                if (!ready || !self) {
                    target->invalidate();
                    pasteCompletion(LXPasteDeliveryResult::Rejected,
                                    QStringLiteral("target-changed-before-paste"));
                    return;
                }
                // Ownership is checked only after preparation, which can last up to the target's
                // preparation window. If something else wrote the clipboard meanwhile, the
                // transaction is abandoned so the newer contents stay.
                if (!self->clipboardManager_->transactionStillOwnsClipboard(transaction)) {
                    *clipboardChangedBeforePaste = true;
                    self->clipboardManager_->abandonTransaction(transaction);
                    target->invalidate();
                    pasteCompletion(LXPasteDeliveryResult::Rejected,
                                    QStringLiteral("clipboard-changed-before-paste"));
                    return;
                }
                // The paste goes to the target's PID, and the target is invalidated as soon as the
                // executor answers, before the result moves on.
                self->pasteExecutor_(
                    target->processIdentifier(),
                    [target, pasteCompletion](LXPasteDeliveryResult result, const QString &verdict) {
                        target->invalidate();
                        pasteCompletion(result, verdict);
                    });
            });
    };
    performInsertionOfText(text, automaticPaste, restoreClipboard, std::move(starter),
                           std::move(pasteHandoff), std::move(finalCompletion));
}
