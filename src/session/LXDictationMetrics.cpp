/*
 * Builds and routes the per-dictation metrics row. baseMetricsRecordWithRecordingSeconds creates a
 * row with provider labels taken from settings and zeroed timings. pendingMetricsRecordForSession
 * returns the pending row only when it belongs to the given session. persistPipelineMetricsRecord
 * stores the final row and the diagnostics, then clears the active session. notifyEnd reports a
 * dictation's end to the registered handler and consumes the last delivered text and insertion
 * status.
 */
#include "session/LXDictationSessionController.h"

#include "pipeline/LXPipelineHistoryContext.h"
#include "platform/Defaults.h"
#include "platform/Memory.h"
#include "providers/LXRecognizerPredicates.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QLocale>

#include <utility>

LXMetricsRecord
LXDictationSessionController::baseMetricsRecordWithRecordingSeconds(double seconds,
                                                                    const LXPipelineSession &session) {
    const bool raw = session.isRawMode();
    const QString skipped = QStringLiteral("已跳过");
    // The time is a string with month, day and time but no year; persistPipelineMetricsRecord
    // appends only rows whose time is a string.
    LXMetricsRecord record{
        {QStringLiteral("time"),
         QLocale(QStringLiteral("zh_CN"))
             .toString(QDateTime::currentDateTime(), QStringLiteral("MM-dd HH:mm:ss"))},
        {QStringLiteral("sessionIdentifier"), session.identifierString()},
        {QStringLiteral("generation"), QVariant::fromValue<qulonglong>(session.generation())},
        {QStringLiteral("transcribeProvider"),
         LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech"))},
        {QStringLiteral("transcribeModel"),
         LXUsesAppleSpeech() ? LXMacOSSpeechModelName
                             : LXDefault(LXTranscribeModelDefaultsKey, LXMacOSSpeechModelName)},
        {QStringLiteral("chatProvider"),
         raw ? skipped : LXDefault(LXChatProviderDefaultsKey, QStringLiteral("comfly"))},
        {QStringLiteral("polishModel"),
         raw ? skipped : LXDefault(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini"))},
        {QStringLiteral("recordingSeconds"), std::max(seconds, 0.0)},
        {QStringLiteral("transcribeSeconds"), 0},
        {QStringLiteral("finalWaitSeconds"), 0},
        {QStringLiteral("polishSeconds"), 0},
        {QStringLiteral("totalSeconds"), 0},
        {QStringLiteral("rawLength"), 0u},
        {QStringLiteral("finalLength"), 0u},
        {QStringLiteral("pasteSuccess"), QVariant::fromValue(nullptr)},
        {QStringLiteral("pasteDeliveryStatus"), QVariant::fromValue(nullptr)},
        {QStringLiteral("pasteVerificationVerdict"), QStringLiteral("")},
        {QStringLiteral("status"), QStringLiteral("处理中")},
        {QStringLiteral("error"), QStringLiteral("")},
        {QStringLiteral("polishLevel"),
         platform::Defaults::standard().integer(LXPolishLevelDefaultsKey).value_or(0)},
        {QStringLiteral("rawOnly"), raw}};
    // The history context gets the same clamped length; for example −0.2 seconds becomes 0 in both
    // the row and the context.
    if (auto context = historyContextForSession(session))
        context->recordingSeconds = std::max(seconds, 0.0);
    return record;
}

std::optional<LXMetricsRecord>
LXDictationSessionController::pendingMetricsRecordForSession(const LXPipelineSession &session) const {
    if (session.isNull() || !pendingMetricsRecord_)
        return std::nullopt;
    const QVariant identifier = pendingMetricsRecord_->value(QStringLiteral("sessionIdentifier"));
    const QVariant generation = pendingMetricsRecord_->value(QStringLiteral("generation"));
    // Both the identifier and the generation must match; a row with the same identifier but
    // generation 3 is not returned for a session at generation 4.
    if (identifier.typeId() != QMetaType::QString || identifier.toString() != session.identifierString())
        return std::nullopt;
    if (!generation.canConvert<qulonglong>() || generation.toULongLong() != session.generation())
        return std::nullopt;
    return pendingMetricsRecord_;
}

void LXDictationSessionController::persistPipelineMetricsRecord(const LXMetricsRecord &record,
                                                                const LXPipelineSession &session) {
    // A row for any session other than the active one is ignored: no diagnostics, no stored row
    // and no end notice.
    if (activePipelineSession_.isNull() || session.isNull() || !(activePipelineSession_ == session))
        return;
    const QString status = record.value(QStringLiteral("status")).typeId() == QMetaType::QString
                               ? record.value(QStringLiteral("status")).toString()
                               : QString();
    // Any status other than completed or cancelled, including a missing one, counts as failed.
    const QString outcome = status == QStringLiteral("completed") || status == QStringLiteral("cancelled")
                                ? status
                                : QStringLiteral("failed");
    // A no-speech cancel ends through here too; its diagnostics say why it was cancelled.
    persistRecordingDiagnosticsForSession(session, recordingDiagnosticsOutcomeOverride_.isEmpty()
                                                       ? outcome
                                                       : recordingDiagnosticsOutcomeOverride_);
    if (record.value(QStringLiteral("time")).typeId() == QMetaType::QString) {
        LXMetricsRecord row = record;
        // Only the stored copy gets the translated status label; the record passed in keeps its
        // English status.
        row.insert(QStringLiteral("status"), status == QStringLiteral("completed") ? QStringLiteral("完成")
                                             : status == QStringLiteral("cancelled")
                                                 ? QStringLiteral("取消")
                                                 : QStringLiteral("失败"));
        LXAppendMetricsRecord(row);
    }
    // The session's state is cleared before the handler runs, so a handler that starts a new
    // dictation finds none active.
    finishMembershipPipelineSession(session);
    pendingMetricsRecord_.reset();
    activeHistoryContext_.reset();
    activePipelineSession_ = {};
    // A missing error value reaches the handler as an empty message.
    notifyEnd(session, outcome, record.value(QStringLiteral("error")).toString());
}

void LXDictationSessionController::notifyEnd(const LXPipelineSession &session, const QString &status,
                                             const QString &errorMessage) {
    // What a session delivered belongs to its own end only: a later dictation cancelled
    // before any delivery must not report the one before it.
    const QString finalText = std::exchange(lastFinalText_, {});
    const QString insertionStatus = std::exchange(lastInsertionStatus_, {});
    // The dictation's recording, upload and replies are freed by now; their pages go back to
    // the system instead of adding to a program that runs for weeks.
    platform::releaseFreeMemory();
    if (!dictationEndHandler_)
        return;
    LXDictationOutcome outcome;
    outcome.sessionIdentifier = session.identifierString();
    outcome.status = status;
    outcome.errorMessage = errorMessage;
    // Delivered text is reported only for a completed dictation, but the exchanges above clear it
    // for every status.
    outcome.finalText = status == QStringLiteral("completed") ? finalText : QString();
    outcome.insertionStatus = insertionStatus;
    dictationEndHandler_(outcome);
}
