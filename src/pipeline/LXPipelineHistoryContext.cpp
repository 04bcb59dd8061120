#include "pipeline/LXPipelineHistoryContext.h"

namespace {
QString textOrEmpty(const QString &text) {
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

LXPipelineHistoryContext::LXPipelineHistoryContext(const QString &transcribeProvider,
                                                   const QString &transcribeModel,
                                                   const QString &polishProvider, const QString &polishModel,
                                                   const QString &polishLevel, const QString &targetApp)
    : transcribeProvider(textOrEmpty(transcribeProvider)), transcribeModel(textOrEmpty(transcribeModel)),
      polishProvider(textOrEmpty(polishProvider)), polishModel(textOrEmpty(polishModel)),
      polishLevel(textOrEmpty(polishLevel)), targetApp(targetApp) {}

std::shared_ptr<LXPipelineHistoryContext> LXPipelineHistoryContext::copy() const {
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
