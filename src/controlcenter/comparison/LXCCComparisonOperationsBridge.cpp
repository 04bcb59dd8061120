#include "controlcenter/comparison/LXCCComparisonOperationsBridge.h"

LXCCComparisonOperations LXCCComparisonOperationsForActionTarget(LXControlCenterActionTarget *target) {
    LXCCComparisonOperations operations;
    auto *actions = LXControlCenterCapability<LXControlCenterComparisonActions>(target);
    if (!actions)
        return operations;
    operations.transcribePolishComparisonAudio =
        [actions](const QString &audioPath, LXCCComparisonOperations::TranscriptCompletion completion) {
            actions->transcribePolishComparisonAudioURL(audioPath, std::move(completion));
        };
    operations.runPolishComparison = [actions](const QString &transcript, const QString &provider,
                                               const QString &model, const QString &styleIdentifier,
                                               double temperature,
                                               LXCCComparisonOperations::PolishCompletion completion) {
        actions->runPolishComparisonWithTranscript(transcript, provider, model, styleIdentifier, temperature,
                                                   std::move(completion));
    };
    operations.runRecognitionComparison =
        [actions](const QString &provider, const QString &audioPath,
                  LXCCComparisonOperations::RecognitionProgress progress,
                  LXCCComparisonOperations::RecognitionCompletion completion) {
            actions->runRecognitionComparisonWithProvider(
                provider, audioPath, std::move(progress),
                [completion = std::move(completion)](const QList<LXRecognitionComparisonResult> &results,
                                                     const std::optional<platform::Error> &error) {
                    if (!completion)
                        return;
                    QList<QVariantMap> records;
                    for (const LXRecognitionComparisonResult &result : results)
                        records.append(LXCCRecognitionComparisonRecord(result));
                    completion(records, error);
                });
        };
    return operations;
}

QVariantMap LXCCRecognitionComparisonRecord(const LXRecognitionComparisonResult &result) {
    return {
        {QStringLiteral("identifier"), result.identifier}, {QStringLiteral("title"), result.title},
        {QStringLiteral("seconds"), result.seconds},       {QStringLiteral("transcript"), result.transcript},
        {QStringLiteral("error"), result.error},           {QStringLiteral("scene"), result.scene}};
}
