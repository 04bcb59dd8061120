/*
 * Turns a finished session and a copy of its context into one history record. It chooses the
 * texts, the status and the error message, fills the fields, and adds a diagnostics map when
 * developer diagnostics are on. A cancel's status override takes precedence over completion and
 * failure in the status, the error message and the outcome stage alike.
 */
#include "pipeline/LXPipelineHistoryRecordBuilder.h"

#include "pipeline/LXPipelineSafeValues.h"
#include "platform/BuildInfo.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "settings/LXSettingsAccess.h"

namespace {

const QString kSkipped = QStringLiteral("已跳过");

// An override status carries no message, and a polish fallback shows its cause after a fixed
// prefix. A failure shows the error's message as LXPipelineSafeHistoryErrorMessage renders it,
// treating a null error as blank. A plain completion returns a null QString.
QString historyErrorMessage(const LXPipelineHistoryContext &context, const LXPipelineSessionEnding &ending,
                            bool fallback, const QString &statusOverride) {
    if (!statusOverride.isEmpty())
        return QString();
    // The safe form is never empty (a blank reason reads "处理失败"), so the reason is
    // always shown after the colon.
    if (fallback)
        return QStringLiteral("润色失败，已使用原文：%1")
            .arg(LXPipelineSafeHistoryErrorMessage(context.polishFallbackErrorMessage));
    if (!ending.completed)
        return LXPipelineSafeHistoryErrorMessage(ending.error ? ending.error->message : QString());
    return QString();
}

QVariantMap diagnostics(const LXPipelineHistoryContext &context, const LXPipelineSessionEnding &ending,
                        const QString &rawText, const QString &finalText, const QString &statusOverride) {
    // Starts from the context's audio figures; the fixed keys below overwrite any entries of the
    // same name.
    QVariantMap values = context.audioMetrics;
    values.insert(QStringLiteral("diagnosticsSchemaVersion"), LXDeveloperDiagnosticsSchemaVersion());
    values.insert(QStringLiteral("buildProfile"), LXDeveloperDiagnosticsBuildProfile());
    values.insert(QStringLiteral("appVersion"), platform::shortVersionString());
    values.insert(QStringLiteral("appBuild"), platform::buildVersion());
    values.insert(QStringLiteral("audioPipelineVersion"), QStringLiteral("mono-trim-opus-v2"));
    values.insert(QStringLiteral("inputTextLength"), static_cast<qulonglong>(rawText.size()));
    values.insert(QStringLiteral("outputTextLength"), static_cast<qulonglong>(finalText.size()));
    values.insert(QStringLiteral("speechDetected"), context.speechDetected);
    values.insert(QStringLiteral("emptyResult"), finalText.isEmpty() ? 1 : 0);
    // Example: a cancel with an override gives no_text plus a failureCategory equal to the
    // override. A completion gives completed, and a failure gives pipeline_failed.
    const QString stage = !statusOverride.isEmpty() ? QStringLiteral("no_text")
                          : ending.completed        ? QStringLiteral("completed")
                                                    : QStringLiteral("pipeline_failed");
    values.insert(QStringLiteral("outcomeStage"), stage);
    if (!statusOverride.isEmpty())
        values.insert(QStringLiteral("failureCategory"), statusOverride);
    return values;
}

} // namespace

std::optional<LXHistoryRecord> LXPipelineBuildHistoryRecord(const LXPipelineSession &session,
                                                            const LXPipelineHistoryContext *context,
                                                            const QString &currentTranscript,
                                                            const LXPipelineSessionEnding &ending) {
    if (!context)
        return std::nullopt;
    // The context's transcript is used when it is non-empty. Otherwise the coordinator's current
    // transcript is used, with null turned into an empty text.
    const QString rawText = !context->rawTranscript.isEmpty() ? context->rawTranscript
                            : currentTranscript.isNull()      ? QStringLiteral("")
                                                              : currentTranscript;
    const QString finalText = context->finalText.isNull() ? QStringLiteral("") : context->finalText;
    const QString statusOverride = platform::trimmed(ending.statusOverride);
    // A completed session with no final text and no override produces no record. A failed or
    // cancelled session is still recorded with empty text.
    if (ending.completed && finalText.isEmpty() && statusOverride.isEmpty())
        return std::nullopt;

    // The fallback flag counts only for completions. A completion with polishFallbackUsed becomes
    // LXHistoryStatusPartialSuccess, while a failure with the same flag stays
    // LXHistoryStatusFailed.
    const bool fallback = ending.completed && context->polishFallbackUsed;
    QString status = statusOverride;
    if (status.isEmpty()) {
        status = !ending.completed ? LXHistoryStatusFailed
                 : fallback        ? LXHistoryStatusPartialSuccess
                                   : LXHistoryStatusCompleted;
    }
    const bool raw = session.isRawMode();
    const double transcribeSeconds = LXPipelineSafeDuration(context->transcribeSeconds);
    // In raw mode the polish time is 0 whatever the context holds.
    const double polishSeconds = raw ? 0 : LXPipelineSafeDuration(context->polishSeconds);

    LXHistoryRecordFields fields;
    fields.identifier = platform::newUuidString();
    fields.sessionIdentifier = session.identifierString();
    fields.generation = session.generation();
    fields.createdAt = QDateTime::currentDateTimeUtc();
    fields.rawTranscript = rawText;
    fields.finalText = finalText;
    fields.transcribeProvider = context->transcribeProvider;
    fields.transcribeModel = context->transcribeModel;
    fields.polishProvider = raw ? kSkipped : context->polishProvider;
    fields.polishModel = raw ? kSkipped : context->polishModel;
    fields.polishLevel = raw ? QStringLiteral("已跳过润色") : context->polishLevel;
    fields.rawOnly = raw;
    fields.recordingSeconds = LXPipelineSafeDuration(context->recordingSeconds);
    fields.transcribeSeconds = transcribeSeconds;
    fields.polishSeconds = polishSeconds;
    // The total counts transcription and polishing only, not recording: 1.5 s and 0.8 s give 2.3
    // s.
    fields.totalSeconds = transcribeSeconds + polishSeconds;
    fields.insertionStatus =
        context->insertionStatus.isEmpty() ? QStringLiteral("未插入") : context->insertionStatus;
    fields.status = status;
    fields.errorMessage = historyErrorMessage(*context, ending, fallback, statusOverride);
    fields.targetApp = context->targetApp;
    // Diagnostics are attached only when developer diagnostics are enabled at the moment the
    // record is built.
    if (LXDeveloperDiagnosticsEnabled())
        fields.audioMetrics = diagnostics(*context, ending, rawText, finalText, statusOverride);
    return LXHistoryRecord::make(fields);
}
