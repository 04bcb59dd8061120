/*
 * Holds one session's labels, texts, timings and audio figures, and makes independent copies of
 * them for building a history record. copy() passes the labels back through the constructor, which
 * turns null labels into empty texts, then assigns the remaining fields directly.
 */
#include "pipeline/LXPipelineHistoryContext.h"
#include "platform/Text.h"

namespace {} // namespace

// Labels pass through platform::orEmpty, while targetApp is stored as given, so a null target
// application stays null.
LXPipelineHistoryContext::LXPipelineHistoryContext(const QString &transcribeProvider,
                                                   const QString &transcribeModel,
                                                   const QString &polishProvider, const QString &polishModel,
                                                   const QString &polishLevel, const QString &targetApp)
    : transcribeProvider(platform::orEmpty(transcribeProvider)),
      transcribeModel(platform::orEmpty(transcribeModel)), polishProvider(platform::orEmpty(polishProvider)),
      polishModel(platform::orEmpty(polishModel)), polishLevel(platform::orEmpty(polishLevel)),
      targetApp(targetApp) {}

std::shared_ptr<LXPipelineHistoryContext> LXPipelineHistoryContext::copy() const {
    // The copy is a separate object, so a later assignment to either one does not show in the
    // other.
    auto copy = std::make_shared<LXPipelineHistoryContext>(
        transcribeProvider, transcribeModel, polishProvider, polishModel, polishLevel, targetApp);
    copy->rawTranscript = rawTranscript;
    copy->finalText = finalText;
    copy->recordingSeconds = recordingSeconds;
    copy->transcribeSeconds = transcribeSeconds;
    copy->polishSeconds = polishSeconds;
    copy->insertionStatus = insertionStatus;
    copy->polishFallbackUsed = polishFallbackUsed;
    copy->polishFallbackErrorMessage = polishFallbackErrorMessage;
    copy->speechDetected = speechDetected;
    copy->audioMetrics = audioMetrics;
    return copy;
}
