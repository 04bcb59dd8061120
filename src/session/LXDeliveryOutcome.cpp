/*
 * Turns one insertion attempt's plan, text-insertion status, paste delivery result and verdict
 * into the LXDeliveryOutcome that history, metrics and the capsule report. LXDeliveryOutcomeFor
 * decides success first, then fills either the success fields or the failure fields, using
 * isSuccessfulStatus for the status check and failureReason for the text shown with "复制".
 */
#include "session/LXDeliveryOutcome.h"

#include "pipeline/LXHistoryRecord.h"

namespace {

// The six listed statuses count as delivered; any other, such as ClipboardChangedBeforePaste,
// ClipboardWriteFailed or PastedRestoreFailed, counts as failed.
bool isSuccessfulStatus(LXTextInsertionStatus status) {
    switch (status) {
    case LXTextInsertionStatus::CopiedOnly:
    case LXTextInsertionStatus::PastedAndRestored:
    case LXTextInsertionStatus::PastedWithoutRestore:
    case LXTextInsertionStatus::PastedClipboardChangedMeanwhile:
    case LXTextInsertionStatus::PastedSupersededByNewerInsertion:
    case LXTextInsertionStatus::PastedRestoreFailedTextWrittenBack:
        return true;
    default:
        return false;
    }
}

// The checks run in priority order, and the first match wins: no captured target for a requested
// paste, then a clipboard change, then a target change in the verdict, then a failed clipboard
// write or restore.
QString failureReason(const LXDeliveryPlan &plan, LXTextInsertionStatus status, const QString &verdict) {
    if (plan.automaticPasteRequested && !plan.targetCaptured)
        return QStringLiteral("未找到输入框");
    if (status == LXTextInsertionStatus::ClipboardChangedBeforePaste)
        return QStringLiteral("剪贴板已变化");
    if (verdict == QStringLiteral("target-changed-before-paste") ||
        verdict == QStringLiteral("target-changed-before-command"))
        return QStringLiteral("输入位置已改变");
    if (status == LXTextInsertionStatus::ClipboardWriteFailed ||
        status == LXTextInsertionStatus::PastedRestoreFailed)
        return QStringLiteral("文字尚未复制");
    return QStringLiteral("文字未粘贴");
}

} // namespace

LXDeliveryOutcome LXDeliveryOutcomeFor(const LXDeliveryPlan &plan, LXTextInsertionStatus status,
                                       LXPasteDeliveryResult deliveryResult, const QString &verdict) {
    LXDeliveryOutcome outcome;
    const QVariant null = QVariant::fromValue(nullptr);
    const bool unverified =
        plan.automaticPasteRequested && deliveryResult == LXPasteDeliveryResult::DeliveredUnverified;
    // A requested paste that the plan marks impossible fails even with a delivered status. For
    // example, automaticPasteRequested true, pastePossible false and CopiedOnly give a failure.
    outcome.success = (!plan.automaticPasteRequested || plan.pastePossible) && isSuccessfulStatus(status);
    if (outcome.success) {
        if (plan.automaticPasteRequested) {
            outcome.insertionStatus =
                unverified ? LXHistoryInsertionStatusDeliveredUnverified : LXHistoryInsertionStatusInserted;
            outcome.pasteDeliveryStatus = LXPasteDeliveryResultIdentifier(deliveryResult);
            // An unverified delivery keeps pasteSuccess null rather than true.
            outcome.pasteSuccess = unverified ? null : QVariant(true);
        } else {
            outcome.insertionStatus = LXHistoryInsertionStatusCopied;
            outcome.pasteDeliveryStatus = QStringLiteral("copied");
            outcome.pasteSuccess = null;
        }
        return outcome;
    }
    outcome.insertionStatus = LXHistoryInsertionStatusFailed;
    // Without a requested paste, a failure still reads "copied" and pasteSuccess stays null; only
    // a requested paste reports false.
    outcome.pasteDeliveryStatus =
        plan.automaticPasteRequested ? QStringLiteral("rejected") : QStringLiteral("copied");
    outcome.pasteSuccess = plan.automaticPasteRequested ? QVariant(false) : null;
    outcome.failureReason = failureReason(plan, status, verdict);
    outcome.errorMessage = plan.accessibilityMissing ? QStringLiteral("未授予辅助功能权限，无法自动粘贴。")
                                                     : QStringLiteral("未完成自动粘贴，文字可手动复制。");
    return outcome;
}
