#include "session/LXDictationSessionController.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXRecordingArchive.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/Queues.h"
#include "providers/LXRecognizerPredicates.h"
#include "session/LXCaptureEngine.h"
#include "session/LXDictationStart.h"
#include "session/LXDictationTiming.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <unistd.h>
#include <utility>

namespace {

double nowSeconds() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString sceneOrGeneric(const QString &label) {
    return label.isNull() ? LXGenericSceneLabel() : label;
}

} // namespace

// MARK: metrics record

LXMetricsRecord
LXDictationSessionController::baseMetricsRecordWithRecordingSeconds(double seconds,
                                                                    const LXPipelineSession &session) {
    const bool raw = session.isRawMode();
    const QString skipped = QStringLiteral("已跳过");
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
    if (identifier.typeId() != QMetaType::QString || identifier.toString() != session.identifierString())
        return std::nullopt;
    if (!generation.canConvert<qulonglong>() || generation.toULongLong() != session.generation())
        return std::nullopt;
    return pendingMetricsRecord_;
}

void LXDictationSessionController::persistPipelineMetricsRecord(const LXMetricsRecord &record,
                                                                const LXPipelineSession &session) {
    if (activePipelineSession_.isNull() || session.isNull() || !(activePipelineSession_ == session))
        return;
    const QString status = record.value(QStringLiteral("status")).typeId() == QMetaType::QString
                               ? record.value(QStringLiteral("status")).toString()
                               : QString();
    if (record.value(QStringLiteral("time")).typeId() == QMetaType::QString) {
        LXMetricsRecord row = record;
        row.insert(QStringLiteral("status"), status == QStringLiteral("completed") ? QStringLiteral("完成")
                                             : status == QStringLiteral("cancelled")
                                                 ? QStringLiteral("取消")
                                                 : QStringLiteral("失败"));
        LXAppendMetricsRecord(row);
    }
    finishMembershipPipelineSession(session);
    const QString outcome = status == QStringLiteral("completed") || status == QStringLiteral("cancelled")
                                ? status
                                : QStringLiteral("failed");
    pendingMetricsRecord_.reset();
    activeHistoryContext_.reset();
    activePipelineSession_ = {};
    notifyEnd(session, outcome, record.value(QStringLiteral("error")).toString());
}

void LXDictationSessionController::notifyEnd(const LXPipelineSession &session, const QString &status,
                                             const QString &errorMessage) {
    // What a session delivered belongs to its own end only: a later dictation cancelled
    // before any delivery must not report the one before it.
    const QString finalText = std::exchange(lastFinalText_, {});
    const QString insertionStatus = std::exchange(lastInsertionStatus_, {});
    if (!dictationEndHandler_)
        return;
    LXDictationOutcome outcome;
    outcome.sessionIdentifier = session.identifierString();
    outcome.status = status;
    outcome.errorMessage = errorMessage;
    outcome.finalText = status == QStringLiteral("completed") ? finalText : QString();
    outcome.insertionStatus = insertionStatus;
    dictationEndHandler_(outcome);
}

// MARK: stop

void LXDictationSessionController::stopRecordingAndProcess() {
    const LXPipelineSession session = activePipelineSession_;
    if (session.isNull() || !deps_.coordinator->isCurrentSession(session))
        return;
    recordingStopUptime_ = uptime();
    syncSpeechEvidenceAndDurationForSession(session);
    stopRecordingProtection();
    restoreSystemVolumeAndMergeForSession(session);
    if (isAppleSpeechRecording()) {
        finishAppleSpeechRecordingAndProcessForSession(session);
        return;
    }
    // The realtime recognizers are not wired here yet; they record a file, so their stop
    // takes the file path.
    runFilePathForSession(session);
}

bool LXDictationSessionController::finalizeNormalizedAudioForSession(const LXPipelineSession &session,
                                                                     platform::Error *error) {
    if (!audioCaptureProcessor_ || audioPath_.isEmpty())
        return true;
    if (!audioCaptureProcessor_->finalizeToWAV(QUrl::fromLocalFile(audioPath_), error))
        return false;
    // A copy the failed dictation can be transcribed again from; a failure to stage only
    // costs the retry.
    deps_.recoveryTaskStore->stageAudio(audioPath_, session.identifierString());
    updateAudioMetricsForSession(session);
    return true;
}

void LXDictationSessionController::archiveRecordingIfEnabled(const QString &audioPath,
                                                             const LXPipelineSession &session) {
    if (!deps_.historyStore->isHistoryEnabled() ||
        !platform::Defaults::standard().boolean(QStringLiteral("historySaveAudioFiles")).value_or(false))
        return;
    // The live Ogg file, else a hard link to the WAV, which the transcription deletes meanwhile.
    QString source = audioCaptureProcessor_ ? audioCaptureProcessor_->streamingArchivePath() : QString();
    bool staged = false;
    if (source.isEmpty() && !audioPath.isEmpty() && QFile::exists(audioPath)) {
        const QString root = platform::privateTemporaryRoot();
        if (root.isEmpty())
            return;
        const QString link =
            QDir(root).filePath(QStringLiteral("archive-%1.wav").arg(session.identifierString()));
        QFile::remove(link);
        if (::link(QFile::encodeName(audioPath).constData(), QFile::encodeName(link).constData()) != 0 &&
            !QFile::copy(audioPath, link))
            return;
        source = link;
        staged = true;
    }
    if (source.isEmpty())
        return;
    const QString identifier = session.identifierString();
    const QVariantMap metadata{
        {QStringLiteral("PROVIDER"), LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral(""))},
        {QStringLiteral("MODEL"), LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral(""))},
        {QStringLiteral("HISTORY_ID"), identifier}};
    platform::WorkQueue::utility().async([source, identifier, metadata, staged] {
        LXRecordingArchive::archiveRecording(source, identifier, metadata);
        if (staged)
            QFile::remove(source);
    });
}

void LXDictationSessionController::runFilePathForSession(const LXPipelineSession &session) {
    std::optional<platform::Error> captureError = localBFileCaptureError_;
    // An engine that stopped by itself still holds what it captured: finalise it too.
    if (localBFileAudioEngine_) {
        cleanupLocalBPCMRecording();
        localBFileCaptureError_.reset();
        platform::Error finalizeError;
        if (!finalizeNormalizedAudioForSession(session, &finalizeError)) {
            finishWithError(finalizeError, session, std::nullopt);
            return;
        }
        if (captureError) {
            archiveRecordingIfEnabled(audioPath_, session);
            finishWithError(captureError, session, std::nullopt);
            return;
        }
    }
    if (!deps_.coordinator->markTranscribing(session))
        return;
    playRecordingStopSound();
    archiveRecordingIfEnabled(audioPath_, session);
    deps_.shell->applyStatusItemAppearance();
    processing_ = true;
    deps_.capsule->showProcessing(QStringLiteral("transcribing"));

    const QString audioFile = audioPath_;
    const double processStart = nowSeconds();
    const double recordingSeconds = recordingStartTime_ ? nowSeconds() - *recordingStartTime_ : 0;
    auto metrics =
        std::make_shared<LXMetricsRecord>(baseMetricsRecordWithRecordingSeconds(recordingSeconds, session));
    pendingMetricsRecord_ = *metrics;
    auto transcribeSeconds = std::make_shared<double>(0);
    auto localRuntimeLabel = std::make_shared<QString>(QStringLiteral(""));
    const QString sceneLabel = sceneOrGeneric(recordingContextApplicationName_);
    const bool member = isMemberPipelineSession(session);
    const QString identifier = session.identifierString();
    auto membership = deps_.membership;
    auto transcribe = deps_.transcribe;

    auto engines = deps_.localEngines;
    auto operation = [audioFile, sceneLabel, member, identifier, membership, engines, transcribe,
                      transcribeSeconds, localRuntimeLabel](platform::Error *error) -> QString {
        const double start = nowSeconds();
        // Timed and deleted whether the call returns or throws.
        struct Cleanup {
            const QString &file;
            const double start;
            double &seconds;
            ~Cleanup() {
                seconds = nowSeconds() - start;
                QFile::remove(file);
            }
        } cleanup{audioFile, start, *transcribeSeconds};
        const QString text = member ? membership->transcribeAudio(audioFile, identifier, error)
                                    : transcribe(audioFile, sceneLabel, error);
        if (!member) {
            const QString provider = LXCanonicalTranscribeProviderIdentifier(
                LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")));
            const QString modeB = engines->lastRuntimeModeB();
            const QString modeA = engines->lastRuntimeModeA();
            if (LXProviderIsLocalB(provider) && !modeB.isEmpty())
                *localRuntimeLabel = modeB;
            else if (LXProviderIsLocalA(provider) && !modeA.isEmpty())
                *localRuntimeLabel = modeA;
        }
        return text;
    };

    auto self = shared_from_this();
    auto completion = [self, session, audioFile, metrics, processStart, transcribeSeconds, localRuntimeLabel,
                       member](const QString &text, const std::optional<platform::Error> &error) {
        if (self->audioPath_ == audioFile)
            self->audioPath_.clear();
        if (!self->deps_.coordinator->isCurrentSession(session))
            return;
        auto context = self->historyContextForSession(session);
        if (context)
            context->transcribeSeconds = std::max(*transcribeSeconds, 0.0);
        metrics->insert(QStringLiteral("transcribeSeconds"), *transcribeSeconds);
        metrics->insert(QStringLiteral("totalSeconds"), nowSeconds() - processStart);
        if (!localRuntimeLabel->isEmpty())
            metrics->insert(QStringLiteral("localRuntimeMode"), *localRuntimeLabel);
        self->pendingMetricsRecord_ = *metrics;
        if (error || text.isEmpty()) {
            self->finishWithError(
                error ? *error
                      : platform::Error(LXDictationErrorDomain, 1, QStringLiteral("没有识别到语音。")),
                session, *metrics);
            return;
        }
        if (context)
            context->rawTranscript = text;
        metrics->insert(QStringLiteral("rawLength"), quint64(text.size()));
        const QString transcribeModelLabel =
            member ? QStringLiteral("会员转写")
                   : LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1"));
        if (session.isRawMode()) {
            if (context)
                context->polishSeconds = 0;
            metrics->insert(QStringLiteral("polishSeconds"), 0);
            const double total = nowSeconds() - processStart;
            metrics->insert(QStringLiteral("totalSeconds"), total);
            self->lastTimingText_ = LXDictationTimingText(
                *transcribeSeconds, std::nullopt, total, transcribeModelLabel, *localRuntimeLabel, QString());
            self->pendingMetricsRecord_ = *metrics;
            self->finishWithResult(text, session, *metrics);
            return;
        }
        self->polishTranscriptForSession(session, text, metrics, processStart, transcribeSeconds,
                                         localRuntimeLabel, member);
    };
    deps_.transcriptionService->performForSession(session, operation, completion);
}

void LXDictationSessionController::polishTranscriptForSession(
    const LXPipelineSession &session, const QString &text, std::shared_ptr<LXMetricsRecord> metrics,
    double processStart, std::shared_ptr<double> transcribeSeconds,
    std::shared_ptr<QString> localRuntimeLabel, bool member) {
    if (!deps_.coordinator->markPolishing(session))
        return;
    deps_.capsule->showProcessing(QStringLiteral("polishing"));
    const double polishStart = nowSeconds();
    const QString sceneLabel = sceneOrGeneric(recordingContextApplicationName_);
    const QString identifier = session.identifierString();
    auto membership = deps_.membership;
    auto polish = deps_.polish;
    auto operation = [sceneLabel, member, identifier, membership, polish](const QString &transcript,
                                                                          platform::Error *error) {
        return member ? membership->polishTranscript(transcript, sceneLabel, identifier, error)
                      : polish(transcript, sceneLabel, error);
    };
    auto self = shared_from_this();
    auto completion = [self, session, metrics, processStart, polishStart, transcribeSeconds,
                       localRuntimeLabel,
                       member](const QString &polished, const std::optional<platform::Error> &error) {
        if (!self->deps_.coordinator->isCurrentSession(session))
            return;
        const double polishSeconds = nowSeconds() - polishStart;
        if (auto context = self->historyContextForSession(session))
            context->polishSeconds = std::max(polishSeconds, 0.0);
        const double total = nowSeconds() - processStart;
        metrics->insert(QStringLiteral("polishSeconds"), polishSeconds);
        metrics->insert(QStringLiteral("totalSeconds"), total);
        self->lastTimingText_ = LXDictationTimingText(
            *transcribeSeconds, polishSeconds, total,
            member ? QStringLiteral("会员转写")
                   : LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1")),
            *localRuntimeLabel,
            member ? QStringLiteral("会员润色")
                   : LXDefault(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini")));
        self->pendingMetricsRecord_ = *metrics;
        if (!polished.isEmpty())
            self->finishWithResult(polished, session, *metrics);
        else
            self->finishWithError(error, session, *metrics);
    };
    deps_.polishService->performForSession(session, text, operation, completion);
}
