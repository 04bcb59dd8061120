/*
 * Runs one recording through the four hint variants of a recognition comparison for a single
 * provider. LXRunRecognitionComparison canonicalises the provider id, checks the file on
 * LXComparisonQueue and wraps progress so each call is posted to the main queue.
 * LXRecognitionComparisonResults reads the provider's settings once and loops over the variants,
 * timing each one. transcribeVariant picks the route for each variant by exact provider id: Aliyun
 * realtime replay, local engine B through the caller's callback, or Volcengine realtime replay.
 * Every failure becomes a message inside its own result, so the run always yields one result per
 * variant unless the file is missing.
 */
#include "providers/LXRecognitionComparison.h"

#include "platform/Text.h"
#include "platform/Time.h"
#include "providers/LXProviderEndpoints.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXRealtimeFileTranscription.h"
#include "providers/LXRecognizerPredicates.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXProviderTable.h"
#include "settings/LXRecognitionHints.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <algorithm>

namespace {

// Compared with == against the provider id, so the id must already be canonical;
// LXRunRecognitionComparison canonicalises it before any variant runs.
const QString kAliyunQwen = QStringLiteral("aliyun-qwen");
const QString kVolcengineDoubao = QStringLiteral("volcengine-doubao");
const QString kLocalB = QStringLiteral("lx-local-b");

// Gives this file's own errors the comparison domain, so they are kept apart from errors raised by
// the transports.
platform::Error comparisonError(qint64 code, const QString &message) {
    return platform::Error(LXRecognitionComparisonErrorDomain, code, message);
}

// The provider's stored transcription settings, read once per run.
struct ProviderSettings {
    QString model;
    QString baseURL;
    QString key;
};

// Each stored field that is empty (missing or "") falls back to the provider table. The key
// becomes "" when no credential is stored.
ProviderSettings storedSettings(const QString &provider) {
    ProviderSettings settings;
    settings.model = LXDefault(LXTranscribeProviderDefaultsKeyFor(provider, LXProviderModelField), QString());
    if (settings.model.isEmpty())
        settings.model = LXProviderTranscribeModel(provider);
    settings.baseURL =
        LXDefault(LXTranscribeProviderDefaultsKeyFor(provider, LXProviderBaseURLField), QString());
    if (settings.baseURL.isEmpty())
        settings.baseURL = LXProviderBaseURL(provider, QStringLiteral("transcribe"));
    settings.key = platform::orEmpty(LXProviderCredential(provider, LXProviderCredentialPurposeTranscribe));
    return settings;
}

// One variant's transcript, or none with the error. `finalWait` is set by the streaming
// recognizers once they reach their finish.
std::optional<QString> transcribeVariant(const QString &provider, const ProviderSettings &settings,
                                         const QString &audioPath, const QString &sceneLabel,
                                         const LXRecognitionComparisonVariant &variant,
                                         const LXLocalBTranscriptionWithOptions &localB, double *finalWait,
                                         platform::Error *error) {
    // Streaming variants are always replayed in real time, so each one takes at least as long as
    // the recording.
    constexpr bool paced = true;
    if (provider == kAliyunQwen) {
        // A missing key fails only this variant. The caller's loop still runs the next one, so
        // every variant reports the same error.
        if (settings.key.isEmpty()) {
            platform::setError(error,
                               comparisonError(LXProviderErrorMissingKey,
                                               QStringLiteral("请先在模型选择中填写通义千问 API Key。")));
            return std::nullopt;
        }
        // Only realtime models can replay a file here. The stored model is checked as it is,
        // without trimming.
        if (!LXAliyunTranscribeModelUsesRealtime(settings.model)) {
            platform::setError(error, comparisonError(LXProviderErrorUnusableInput,
                                                      QStringLiteral("同音频测试仅支持通义千问实时模型。")));
            return std::nullopt;
        }
        // The variant's two switches decide whether the scene and the dictionary go into the
        // recognition context.
        const QString context = LXAliyunRealtimeRecognitionContextWithOptions(
            sceneLabel, variant.includeScene, variant.includeDictionary);
        return LXAliyunRealtimeTranscribeWithContext(audioPath, settings.key, settings.baseURL,
                                                     settings.model, context, paced, finalWait, error);
    }
    // A null string from the callback means failure, with the error set by the callback. An empty
    // but non-null string is a success with no text. finalWait stays -1, so the elapsed time is
    // used instead.
    if (provider == kLocalB) {
        const QString text = localB(audioPath, settings.model, sceneLabel, variant.includeScene,
                                    variant.includeDictionary, error);
        if (text.isNull())
            return std::nullopt;
        return text;
    }
    if (provider == kVolcengineDoubao) {
        // Accepts either a new-style key, or a legacy token together with a configured App ID. The
        // stored key is passed as the access token.
        if (settings.key.isEmpty() || LXVolcengineLegacyAppIDMissing(settings.key)) {
            platform::setError(
                error, comparisonError(
                           LXProviderErrorMissingKey,
                           QStringLiteral("请先在模型选择中配置豆包 API Key，或 APP ID 与 Access Token。")));
            return std::nullopt;
        }
        const LXRecognitionHints hints = LXVolcengineRealtimeRecognitionHintsWithOptions(
            sceneLabel, variant.includeScene, variant.includeDictionary);
        return LXVolcengineRealtimeTranscribe(audioPath, LXVolcengineConfiguredAppID(), settings.key,
                                              settings.baseURL, settings.model, hints.hotwords(),
                                              hints.correctionWords(), paced, finalWait, error);
    }
    // A provider matched by none of the branches gets this error in every variant.
    platform::setError(
        error, comparisonError(LXProviderErrorUnusableInput, QStringLiteral("该渠道不支持此对比测试。")));
    return std::nullopt;
}

} // namespace

// A function-local static, built once even under concurrent first calls, so the returned reference
// stays valid for the whole program.
const QList<LXRecognitionComparisonVariant> &LXRecognitionComparisonVariants() {
    static const QList<LXRecognitionComparisonVariant> variants{
        {QStringLiteral("none"), QStringLiteral("无提示"), false, false},
        {QStringLiteral("scene"), QStringLiteral("仅场景"), true, false},
        {QStringLiteral("dictionary"), QStringLiteral("仅个人词典"), false, true},
        {QStringLiteral("both"), QStringLiteral("场景 + 个人词典"), true, true},
    };
    return variants;
}

QList<LXRecognitionComparisonResult>
LXRecognitionComparisonResults(const QString &provider, const QString &audioPath, const QString &sceneLabel,
                               const LXLocalBTranscriptionWithOptions &localB,
                               const LXRecognitionComparisonProgress &progress) {
    // Read once before the loop, so a settings change during the run does not reach the later
    // variants.
    const ProviderSettings settings = storedSettings(provider);
    const QString sceneTerm = platform::orEmpty(LXRecognitionSceneTerm(sceneLabel));
    const QList<LXRecognitionComparisonVariant> &variants = LXRecognitionComparisonVariants();
    QList<LXRecognitionComparisonResult> results;
    for (qsizetype i = 0; i < variants.size(); ++i) {
        const LXRecognitionComparisonVariant &variant = variants.at(i);
        if (progress)
            progress(variant.identifier, variant.title, static_cast<int>(i + 1),
                     static_cast<int>(variants.size()));

        // The elapsed time covers the whole call, including connecting and replaying.
        const double start = platform::monotonicSeconds();
        // -1 marks "not measured". For example, a 10 s paced replay has about 10 s of elapsed
        // time, but if finalWait comes back as 0.8 the result shows 0.8.
        double finalWait = -1;
        // A fresh error for each variant, so one failure never carries over into the next result.
        platform::Error error;
        const std::optional<QString> transcript =
            transcribeVariant(provider, settings, audioPath, sceneLabel, variant, localB, &finalWait, &error);
        const double elapsed = platform::monotonicSeconds() - start;

        LXRecognitionComparisonResult result;
        result.identifier = variant.identifier;
        result.title = variant.title;
        // Clamped to 0 so a measured or elapsed value never goes negative.
        result.seconds = std::max(0.0, finalWait >= 0 ? finalWait : elapsed);
        // A failed variant gets "" rather than a null string.
        result.transcript =
            transcript ? platform::orEmpty(platform::trimmed(*transcript)) : QStringLiteral("");
        // Whether the error is reported is decided by LXComparisonFailure. A null message becomes
        // "".
        const std::optional<platform::Error> failure = LXComparisonFailure(error);
        result.error = failure ? platform::orEmpty(failure->message) : QStringLiteral("");
        result.scene = sceneTerm;
        results.append(result);
    }
    return results;
}

void LXRunRecognitionComparison(const QString &provider, const QString &audioPath, const QString &sceneLabel,
                                LXLocalBTranscriptionWithOptions localB,
                                LXRecognitionComparisonProgress progress,
                                LXRecognitionComparisonCompletion completion) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    // Uses isBlank, so a label of only whitespace also becomes "通用".
    const QString label = platform::isBlank(sceneLabel) ? QStringLiteral("通用") : sceneLabel;
    // Everything is captured by value and the work runs on LXComparisonQueue. It must not run on
    // the main thread, because the streaming recognizers deliver their answers there.
    LXComparisonQueue().async([canonical, audioPath, label, localB = std::move(localB),
                               progress = std::move(progress), completion = std::move(completion)] {
        // A missing file ends the run before any progress call, with an empty list and the error.
        if (!LXComparisonAudioFileExists(audioPath)) {
            platform::MainQueue::async([completion] {
                if (completion)
                    completion({}, comparisonError(LXProviderErrorMissingItem,
                                                   QStringLiteral("测试音频不存在，请重新录音。")));
            });
            return;
        }
        // Re-posts each progress call to the main queue with copies of its arguments, since the
        // loop calls it on the worker.
        const auto postProgress = [progress](const QString &identifier, const QString &title, int index,
                                             int count) {
            platform::MainQueue::async(
                [progress, identifier, title, index, count] { progress(identifier, title, index, count); });
        };
        // When no progress callback was given, an empty one is passed, so the loop skips it.
        const QList<LXRecognitionComparisonResult> results = LXRecognitionComparisonResults(
            canonical, audioPath, label, localB,
            progress ? LXRecognitionComparisonProgress(postProgress) : LXRecognitionComparisonProgress());
        // Queued after every progress post, so the completion follows them on the main queue.
        platform::MainQueue::async([completion, results] {
            if (completion)
                completion(results, std::nullopt);
        });
    });
}
