/*
 * Moves a finished recording's audio into recovery staging and the history archive, and gathers
 * the session's audio metrics. finalizeNormalizedAudioForSession writes the capture processor's
 * WAV, stages a recovery copy when that succeeds, and refreshes the metrics.
 * archiveRecordingIfEnabledAtURL links or copies the audio into a per-session temporary directory
 * on the calling thread, then archives it on the utility work queue. updateAudioMetricsForSession
 * merges capture, volume, transport-plan and Volcengine snapshot values into the session's history
 * context.
 */
#include "session/LXDictationSessionController.h"

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXAudioStrategy.h"
#include "audio/LXOpusEncoder.h"
#include "audio/LXRecordingArchive.h"
#include "audio/LXSystemVolumeController.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXPipelineHistoryContext.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Queues.h"
#include "providers/LXVolcengineRealtimeTranscriber.h"
#include "session/LXDictationStart.h"
#include "session/LXStreamingDictation.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

const QString kHistorySaveAudioFilesKey = QStringLiteral("historySaveAudioFiles");

bool recordingsAreKept(const LXHistoryStore &store) {
    return store.isHistoryEnabled() &&
           platform::Defaults::standard().boolean(kHistorySaveAudioFilesKey).value_or(false);
}

QString descriptionOr(const platform::Error &error, const QString &fallback) {
    return error.message.isEmpty() ? fallback : error.message;
}

} // namespace

bool LXDictationSessionController::finalizeNormalizedAudioForSession(const LXPipelineSession &session,
                                                                     platform::Error *error) {
    // With no processor or no path nothing was recorded to file, and that counts as success.
    if (!audioCaptureProcessor_ || audioPath_.isEmpty())
        return true;
    const bool finalized = audioCaptureProcessor_->finalizeToWAV(QUrl::fromLocalFile(audioPath_), error);
    // Recovery audio is staged only from a WAV that was finalised, but the metrics are refreshed
    // either way.
    if (finalized)
        stageRecoveryAudioForSession(session);
    updateAudioMetricsForSession(session);
    return finalized;
}

// The copy a failed dictation is transcribed again from; the session WAV itself goes once
// it has been transcribed. Failing to stage only costs the retry.
void LXDictationSessionController::stageRecoveryAudioForSession(const LXPipelineSession &session) {
    // Skips null sessions and paths that do not name an existing regular file, so a failed
    // finalise stages nothing.
    if (session.isNull() || audioPath_.isEmpty() || !QFileInfo(audioPath_).isFile())
        return;
    platform::Error error;
    if (!deps_.recoveryTaskStore->stageAudio(audioPath_, session.identifierString(), &error))
        platform::log(QStringLiteral("Brindlecove recovery audio staging skipped: %1")
                          .arg(descriptionOr(error, QStringLiteral("unavailable"))));
}

void LXDictationSessionController::archiveRecordingIfEnabledAtURL(const QString &audioPath,
                                                                  const LXPipelineSession &session) {
    if (!recordingsAreKept(*deps_.historyStore) || audioPath.isEmpty() || session.isNull())
        return;
    // The processor's streaming archive file, when it reports one, is used in place of the given
    // path.
    const QString live = audioCaptureProcessor_ ? audioCaptureProcessor_->streamingArchivePath() : QString();
    const QString source = live.isEmpty() ? audioPath : live;
    // A relative source is dropped without a log entry.
    if (!QFileInfo(source).isAbsolute())
        return;
    const QString identifier = session.identifierString();
    // Each session gets its own staging directory named after its identifier; an empty result
    // means none could be made.
    const QString staging =
        LXAudioStrategy::createTemporarySessionDirectory(QStringLiteral("history-%1").arg(identifier));
    if (staging.isEmpty())
        return;
    // Keeps the source's suffix, or "audio" when there is none. For example, a file x.wav becomes
    // archive-source.wav.
    const QString extension =
        QFileInfo(source).suffix().isEmpty() ? QStringLiteral("audio") : QFileInfo(source).suffix();
    const QString destination = QDir(staging).filePath(QStringLiteral("archive-source.%1").arg(extension));
    // A link costs nothing and keeps the data although the dictation deletes its WAV
    // right after the transcription; a copy where a link cannot be made.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile file(source);
        // When the copy fails as well, the staging directory is removed so nothing is left behind.
        if (!file.copy(destination)) {
            platform::log(QStringLiteral("Brindlecove recording staging failed: %1")
                              .arg(file.errorString().isEmpty() ? QStringLiteral("unknown error")
                                                                : file.errorString()));
            LXAudioStrategy::removeTemporarySessionDirectory(staging);
            return;
        }
    }
    const auto found = historyContextForSession(session);
    // The context is taken through copy() before the hop, so the task holds its own pointer; it is
    // null when the session has no context.
    const std::shared_ptr<LXPipelineHistoryContext> context = found ? found->copy() : nullptr;
    LXHistoryStore *store = deps_.historyStore;
    // The task captures the store as a raw pointer, so the store has to outlive the queued work.
    platform::WorkQueue::utility().async([store, staging, context, identifier, destination] {
        // The setting is checked again off the calling thread, so if saving was switched off in
        // the meantime the staged copy is dropped.
        if (!recordingsAreKept(*store)) {
            LXAudioStrategy::removeTemporarySessionDirectory(staging);
            return;
        }
        const QString provider = context ? context->transcribeProvider : QString();
        const QString model = context ? context->transcribeModel : QString();
        // The metadata always carries HISTORY_ID; PROVIDER and MODEL are added only when they are
        // non-empty.
        QVariantMap metadata{{QStringLiteral("HISTORY_ID"), identifier}};
        if (!provider.isEmpty())
            metadata.insert(QStringLiteral("PROVIDER"), provider);
        if (!model.isEmpty())
            metadata.insert(QStringLiteral("MODEL"), model);
        QVariantMap diagnostics;
        platform::Error error;
        const QString archived =
            LXRecordingArchive::archiveRecording(destination, identifier, metadata, &diagnostics, &error);
        // The staging directory is removed whether or not archiving succeeded, and the cleanup
        // result is reported in the diagnostic.
        const QVariantMap cleanup = LXAudioStrategy::removeTemporarySessionDirectory(staging);
        // A null path means the archive failed, and no diagnostic event is then recorded.
        if (archived.isNull()) {
            platform::log(QStringLiteral("Brindlecove recording archive failed: %1")
                              .arg(descriptionOr(error, QStringLiteral("unknown error"))));
            return;
        }
        diagnostics.insert(QStringLiteral("event"), QStringLiteral("history_audio_archived"));
        // A null provider or model becomes an empty string, so the diagnostic always carries both
        // keys.
        diagnostics.insert(QStringLiteral("provider"), provider.isNull() ? QStringLiteral("") : provider);
        diagnostics.insert(QStringLiteral("model"), model.isNull() ? QStringLiteral("") : model);
        diagnostics.insert(QStringLiteral("historyID"), identifier);
        diagnostics.insert(QStringLiteral("tempCleanupResult"), cleanup);
        LXAudioStrategy::recordDiagnostic(diagnostics);
    });
}

namespace {

// The Volcengine recognizer's own account of how the audio travelled replaces the plan's; a
// value of another kind than expected is left out.
void mergeVolcengineTransportMetrics(const QVariantMap &snapshot, QVariantMap &metrics) {
    const QVariant format = snapshot.value(QStringLiteral("audioTransportFormat"));
    if (format.typeId() == QMetaType::QString)
        metrics.insert(QStringLiteral("audioTransportFormat"), format);
    const QVariant sentSeconds = snapshot.value(QStringLiteral("actualSentAudioSeconds"));
    // Converts seconds to milliseconds: 1.25 s sent becomes 1250.
    if (platform::json::isNumber(sentSeconds))
        metrics.insert(QStringLiteral("sentAudioDurationMs"), sentSeconds.toDouble() * 1000);
    const QVariant fallbackUsed = snapshot.value(QStringLiteral("transportFallbackUsed"));
    // A number is accepted as well and turned into a bool, so 0 reads false and any nonzero value
    // reads true.
    if (fallbackUsed.typeId() == QMetaType::Bool || platform::json::isNumber(fallbackUsed))
        metrics.insert(QStringLiteral("fallbackUsed"), fallbackUsed.toBool());
    const QVariant fallbackReason = snapshot.value(QStringLiteral("transportFallbackReason"));
    if (fallbackReason.typeId() == QMetaType::QString && !fallbackReason.toString().isEmpty())
        metrics.insert(QStringLiteral("fallbackReason"), fallbackReason);
}

} // namespace

void LXDictationSessionController::updateAudioMetricsForSession(const LXPipelineSession &session) {
    const auto context = historyContextForSession(session);
    // Metrics are gathered only when developer diagnostics are on and the session has a history
    // context.
    if (!LXDeveloperDiagnosticsEnabled() || !context)
        return;
    QVariantMap metrics = context->audioMetrics;
    // Inserting a whole map overwrites keys of the same name, so capture values are overwritten by
    // volume values, and both by the transport values that follow.
    if (audioCaptureProcessor_)
        metrics.insert(audioCaptureProcessor_->diagnostics());
    if (systemVolumeController_)
        metrics.insert(systemVolumeController_->diagnostics());
    const QString provider = LXCanonicalTranscribeProviderIdentifier(
        LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")));
    const QString model = LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral(""));
    // Realtime is assumed only for the two streaming providers, and only while realtime streaming
    // is enabled; an unset provider counts as apple-speech.
    const bool realtime = LXShouldUseRealtimeStreaming() && (provider == QStringLiteral("aliyun-qwen") ||
                                                             provider == QStringLiteral("volcengine-doubao"));
    const LXAudioTransportPlan plan =
        LXAudioStrategy::plan(provider, model, realtime, LXOpusEncoder::isAvailable());
    // An empty planned transport is reported as pcm.
    metrics.insert(QStringLiteral("audioTransportFormat"),
                   plan.actualTransport.isEmpty() ? QStringLiteral("pcm") : plan.actualTransport);
    // The live Volcengine transcriber's own report replaces the planned format and fallback
    // values, and it adds the sent duration.
    if (streaming_ && streaming_->volcengine)
        mergeVolcengineTransportMetrics(streaming_->volcengine->diagnosticSnapshot(), metrics);
    // The archive format and the fallback keys fall back to the plan only when no earlier source
    // set them.
    if (!metrics.contains(QStringLiteral("archiveFormat")))
        metrics.insert(QStringLiteral("archiveFormat"),
                       plan.archiveFormat.isEmpty() ? LXAudioArchiveOggOpus : plan.archiveFormat);
    if (!metrics.contains(QStringLiteral("fallbackUsed")))
        metrics.insert(QStringLiteral("fallbackUsed"), plan.fallbackUsed);
    if (!metrics.contains(QStringLiteral("fallbackReason")) && !plan.fallbackReason.isEmpty())
        metrics.insert(QStringLiteral("fallbackReason"), plan.fallbackReason);
    if (recordingStopUptime_ > 0)
        metrics.insert(QStringLiteral("totalStopToTextMs"),
                       std::max(0.0, (uptime() - recordingStopUptime_) * 1000));
    if (context->transcribeSeconds > 0) {
        // Local providers and any provider whose identifier contains "apple" count as model time;
        // all others count as network time.
        const bool onDevice = LXProviderIsLocalA(provider) || LXProviderIsLocalB(provider) ||
                              provider.contains(QStringLiteral("apple"));
        metrics.insert(onDevice ? QStringLiteral("asrModelMs") : QStringLiteral("asrNetworkMs"),
                       context->transcribeSeconds * 1000);
    }
    context->audioMetrics = metrics;
}
