/*
 * Restarts a failed dictation from its stored recovery task. It finds the task and any history
 * record with the same session identifier, rebuilds a history context from the record's values
 * with stored defaults as fallback, and asks the coordinator for a recovery session that starts at
 * either polishing or transcribing. A polish-failed task polishes its saved raw text. Any other
 * task transcribes its staged audio, registers the result as polish-failed, and then polishes
 * unless raw mode is set. Transcription and polish share one metrics record through a shared
 * pointer, and each completion holds a weak pointer and ignores a session that is no longer
 * current.
 */
#include "session/LXDictationSessionController.h"

#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"
#include "session/LXDictationContext.h"
#include "session/LXRecoveryFailure.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Provider label written into the context of member sessions, replacing the stored provider names.
const QString kMemberLabel = QStringLiteral("Brindlecove 会员");

// Wall-clock seconds used for the transcription and polish durations.
double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Takes a getter of the record by member pointer and returns its value only when a record exists
// and the value is non-empty. A record with an empty polish model therefore still gets the stored
// default.
QString valueOr(const std::optional<LXHistoryRecord> &record,
                const QString &(LXHistoryRecord::*field)() const, const QString &fallback) {
    if (record && !((*record).*field)().isEmpty())
        return ((*record).*field)();
    return fallback;
}

} // namespace

std::optional<LXHistoryRecord>
LXDictationSessionController::historyRecordForRecoverySessionIdentifier(const QString &identifier) const {
    // A linear scan over every history record, in which the first match wins. Without a match the
    // context is built from defaults alone.
    for (const LXHistoryRecord &record : deps_.historyStore->records()) {
        if (record.sessionIdentifier() == identifier)
            return record;
    }
    return std::nullopt;
}

void LXDictationSessionController::retryRecoveryNotification(const QVariantMap &userInfo) {
    const QVariant identifier = userInfo.value(QStringLiteral("sessionIdentifier"));
    // Only a string identifier is accepted; any other type in the notification is ignored. A
    // notification retry never consumes a capsule retry.
    if (identifier.typeId() == QMetaType::QString)
        retryRecoverySessionIdentifier(identifier.toString(), false);
}

void LXDictationSessionController::retryRecoverySessionIdentifier(const QString &identifier,
                                                                  bool fromCapsule) {
    // A retry is refused while a session is active or processing is running, so it cannot overlap
    // a live dictation.
    if (identifier.isEmpty() || !activePipelineSession_.isNull() || processing_)
        return;
    const std::optional<LXRecoveryTask> task = deps_.recoveryTaskStore->taskForSessionIdentifier(identifier);
    // The task is checked first, so a capsule retry is consumed only when a task exists. A refused
    // consume stops the retry.
    if (!task || (fromCapsule && !deps_.recoveryTaskStore->consumeCapsuleRetry(identifier)))
        return;

    const std::optional<LXHistoryRecord> record = historyRecordForRecoverySessionIdentifier(identifier);
    // The record's polish level is used if present; otherwise the menu title for the stored level,
    // with level 0 when none is stored.
    const QString level =
        valueOr(record, &LXHistoryRecord::polishLevel,
                LXPolishLevelMenuTitle(LXDisplayPolishLevelFromStoredLevel(
                    platform::Defaults::standard().integer(LXPolishLevelDefaultsKey).value_or(0))));
    auto context = std::make_shared<LXPipelineHistoryContext>(
        valueOr(record, &LXHistoryRecord::transcribeProvider,
                LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech"))),
        valueOr(record, &LXHistoryRecord::transcribeModel,
                LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1"))),
        valueOr(record, &LXHistoryRecord::polishProvider,
                LXDefault(LXChatProviderDefaultsKey, QStringLiteral("comfly"))),
        valueOr(record, &LXHistoryRecord::polishModel,
                LXDefault(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini"))),
        level, record ? record->targetApp() : QString());
    // Precedence: the task's text, then the record's text, then an empty but non-null string.
    context->rawTranscript = !task->rawTranscript.isEmpty() ? task->rawTranscript
                             : record                       ? record->rawTranscript()
                                                            : QStringLiteral("");
    // Recording length and audio metrics come only from the history record; without one they keep
    // the context's defaults.
    if (record) {
        context->recordingSeconds = record->recordingSeconds();
        context->audioMetrics = record->audioMetrics();
    }

    // Only the polish-failed stage skips transcription. Every other stage starts the session in
    // transcribing.
    const bool polishOnly = task->stage == LXRecoveryStagePolishFailed;
    const LXPipelineSession session = deps_.coordinator->beginRecovery(
        identifier, task->rawMode, polishOnly ? LXPipelineState::Polishing : LXPipelineState::Transcribing,
        context);
    // If the coordinator refuses, no controller state has been touched yet.
    if (session.isNull())
        return;
    activePipelineSession_ = session;
    activeHistoryContext_ = context;
    // In membership mode 1, the session is marked as a member session, which makes
    // transcribeCallForSession and polishCallForSession route through membership. The polish
    // labels are replaced only when polishing will run.
    if (deps_.membership->activeMode() == 1) {
        {
            // The set is read under the same mutex in isMemberPipelineSession.
            std::lock_guard lock(memberPipelineIdentifiersMutex_);
            memberPipelineIdentifiers_.insert(session.identifierString());
        }
        deps_.membership->prepareTaskSession(session.identifierString(),
                                             polishOnly ? QStringLiteral("retry_polish")
                                                        : QStringLiteral("retry_transcribe"));
        context->transcribeProvider = kMemberLabel;
        context->transcribeModel = QStringLiteral("会员转写");
        if (!task->rawMode) {
            context->polishProvider = kMemberLabel;
            context->polishModel = QStringLiteral("会员润色");
        }
    }
    // Also the label runRecoveryPolishForSession reads, so a polish-only retry uses the task's
    // scene.
    recordingContextApplicationName_ = task->sceneLabel.isEmpty() ? LXGenericSceneLabel() : task->sceneLabel;
    processing_ = true;
    // The pending record is emptied for the retry. The separate shared record below collects
    // durations from both steps.
    pendingMetricsRecord_ = LXMetricsRecord{};
    auto metrics = std::make_shared<LXMetricsRecord>();
    deps_.shell->registerEscapeHotKey();

    if (polishOnly) {
        runRecoveryPolishForSession(session, context->rawTranscript, metrics);
        return;
    }
    // A transcription retry needs the staged file. An empty path or a missing file ends the
    // session with the audio-missing recovery error.
    if (task->audioPath.isEmpty() || !QFileInfo(task->audioPath).isFile()) {
        finishWithError(platform::Error(LXRecoveryErrorDomain, LXRecoveryErrorAudioMissing,
                                        QStringLiteral("恢复录音已失效，请重新录音。")),
                        session, *metrics);
        return;
    }
    runRecoveryTranscriptionForSession(session, task->audioPath, task->sceneLabel, metrics);
}

// The staged recording is only read: it stays in the recovery folder until its task ends.
void LXDictationSessionController::runRecoveryTranscriptionForSession(
    const LXPipelineSession &session, const QString &audioFile, const QString &sceneLabel,
    std::shared_ptr<LXMetricsRecord> metrics) {
    deps_.capsule->showProcessing(QStringLiteral("transcribing"));
    const double start = nowSeconds();
    // A member session transcribes through membership; any other uses the configured transcribe
    // call.
    const LXDictationTextCall transcribe = transcribeCallForSession(session);
    const QString label = sceneLabel.isEmpty() ? LXGenericSceneLabel() : sceneLabel;
    auto operation = [transcribe, audioFile, label](platform::Error *error) {
        return transcribe(audioFile, label, error);
    };
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    auto completion = [weak, session, metrics, start](const QString &text,
                                                      const std::optional<platform::Error> &error) {
        // A weak pointer: a controller destroyed during the upload, or a session replaced in the
        // meantime, makes the result be ignored.
        auto self = weak.lock();
        if (!self || !self->deps_.coordinator->isCurrentSession(session))
            return;
        const double seconds = nowSeconds() - start;
        const auto context = self->historyContextForSession(session);
        if (context)
            context->transcribeSeconds = std::max(seconds, 0.0);
        metrics->insert(QStringLiteral("transcribeSeconds"), seconds);
        self->pendingMetricsRecord_ = *metrics;
        // Empty text without an error is reported as the recovery no-speech error.
        if (error || text.isEmpty()) {
            self->finishWithError(error ? *error
                                        : platform::Error(LXRecoveryErrorDomain, LXRecoveryErrorNoSpeech,
                                                          QStringLiteral("未检测到语音")),
                                  session, *metrics);
            return;
        }
        if (context)
            context->rawTranscript = text;
        // A polishing failure that follows is retried from this text, without transcribing again.
        const auto task = self->deps_.recoveryTaskStore->taskForSessionIdentifier(session.identifierString());
        // The task's own scene, cause and raw flag are kept when the task still exists; otherwise
        // empty strings and the session's raw flag are used.
        self->deps_.recoveryTaskStore->registerFailure(
            session.identifierString(), LXRecoveryStagePolishFailed, text,
            task ? task->sceneLabel : QString(), task ? task->causeMessage : QString(),
            task ? task->rawMode : session.isRawMode());
        // The same metrics pointer goes on to polishing, so the polish duration joins the
        // transcription duration in one record.
        if (session.isRawMode())
            self->finishWithResult(text, session, *metrics);
        else
            self->runRecoveryPolishForSession(session, text, metrics);
    };
    deps_.transcriptionService->performForSession(session, operation, completion);
}

// Reached in two ways: directly for polish-only retries, when the coordinator is already
// polishing, and after a transcription, when it is still transcribing.
void LXDictationSessionController::runRecoveryPolishForSession(const LXPipelineSession &session,
                                                               const QString &rawText,
                                                               std::shared_ptr<LXMetricsRecord> metrics) {
    if (!deps_.coordinator->isCurrentSession(session))
        return;
    // The move to polishing is asked for only from transcribing. A refusal ends the step silently.
    if (deps_.coordinator->state() == LXPipelineState::Transcribing &&
        !deps_.coordinator->markPolishing(session))
        return;
    if (const auto context = historyContextForSession(session))
        context->rawTranscript = rawText.isNull() ? QStringLiteral("") : rawText;
    deps_.capsule->showProcessing(QStringLiteral("polishing"));
    const double start = nowSeconds();
    const LXDictationTextCall polish = polishCallForSession(session);
    // The label falls back to the generic scene only when the stored name is null.
    const QString label =
        recordingContextApplicationName_.isNull() ? LXGenericSceneLabel() : recordingContextApplicationName_;
    auto operation = [polish, label](const QString &transcript, platform::Error *error) {
        return polish(transcript, label, error);
    };
    std::weak_ptr<LXDictationSessionController> weak = weak_from_this();
    auto completion = [weak, session, metrics, start](const QString &polished,
                                                      const std::optional<platform::Error> &error) {
        auto self = weak.lock();
        if (!self || !self->deps_.coordinator->isCurrentSession(session))
            return;
        // Wall-clock duration of the polish call, clamped at zero only for the history context,
        // not for the metrics.
        const double seconds = nowSeconds() - start;
        if (const auto context = self->historyContextForSession(session))
            context->polishSeconds = std::max(seconds, 0.0);
        metrics->insert(QStringLiteral("polishSeconds"), seconds);
        self->pendingMetricsRecord_ = *metrics;
        // An empty polish result ends with the service's error instead of inserting empty text.
        if (!polished.isEmpty())
            self->finishWithResult(polished, session, *metrics);
        else
            self->finishWithError(error, session, *metrics);
    };
    deps_.polishService->performForSession(session, rawText, operation, completion);
}
