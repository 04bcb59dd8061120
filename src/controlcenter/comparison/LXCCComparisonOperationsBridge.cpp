/*
 * Turns the action target's comparison capability into the three callbacks of
 * LXCCComparisonOperations. Each lambda captures the capability pointer and forwards its arguments
 * unchanged, moving the completion and progress callbacks along to the matching action.
 */
#include "controlcenter/comparison/LXCCComparisonOperationsBridge.h"

LXCCComparisonOperations LXCCComparisonOperationsForActionTarget(LXControlCenterActionTarget *target) {
    LXCCComparisonOperations operations;
    auto *actions = LXControlCenterCapability<LXControlCenterComparisonActions>(target);
    // Without the capability the struct is returned untouched, so every operation stays empty.
    if (!actions)
        return operations;
    // The pointer is captured by value, not owned. A call through any of these lambdas is only
    // valid while the target lives.
    operations.transcribePolishComparisonAudio =
        [actions](const QString &audioPath, LXPolishComparisonTranscriptCompletion completion) {
            actions->transcribePolishComparisonAudioURL(audioPath, std::move(completion));
        };
    operations.runPolishComparison = [actions](const QString &transcript, const QString &provider,
                                               const QString &model, const QString &styleIdentifier,
                                               double temperature, LXPolishComparisonCompletion completion) {
        actions->runPolishComparisonWithTranscript(transcript, provider, model, styleIdentifier, temperature,
                                                   std::move(completion));
    };
    operations.runRecognitionComparison = [actions](const QString &provider, const QString &audioPath,
                                                    LXRecognitionComparisonProgress progress,
                                                    LXRecognitionComparisonCompletion completion) {
        actions->runRecognitionComparisonWithProvider(provider, audioPath, std::move(progress),
                                                      std::move(completion));
    };
    return operations;
}
