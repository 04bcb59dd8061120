/*
 * Runs polish requests with a provider, model, style and temperature given for each call rather
 * than taken from the settings, and transcribes a test recording with local engine B. Both jobs
 * run on LXComparisonQueue. Each result is delivered on the main queue to a completion that may be
 * empty; polish results also carry the elapsed seconds. LXPolishWithComparisonConfiguration builds
 * its prompt the way LXPolish does but always uses the generic scene. Unlike LXPolish, it treats
 * an empty validated reply as an error.
 */
#include "providers/LXPolishComparison.h"

#include "platform/Text.h"
#include "platform/Time.h"
#include "providers/LXPolishClient.h"
#include "providers/LXPolishPayload.h"
#include "providers/LXPolishPromptAdditions.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXRecognizerPredicates.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

// Style identifiers take the form "preset:<level>" or "custom:<identifier>".
const QString kPresetPrefix = QStringLiteral("preset:");
const QString kCustomPrefix = QStringLiteral("custom:");
const QString kGenericScene = QStringLiteral("通用");

// Errors use the comparison domain with the provider error codes.
platform::Error comparisonError(qint64 code, const QString &message) {
    return platform::Error(LXPolishComparisonErrorDomain, code, message);
}

// The integer at the start of the text, after white space and an optional sign; 0 when
// there are no digits. Large values saturate: they are only clamped afterwards.
qint64 leadingInteger(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        value = std::min<qint64>(value * 10 + (text.at(i).unicode() - u'0'), 1'000'000'000);
    return negative ? -value : value;
}

// A user-defined provider's own address first; the shared polish address only serves the
// provider that is selected for polishing, so a key never goes to another provider's host.
QString comparisonBaseURL(const QString &provider) {
    if (!LXProviderIsCustom(provider))
        return LXProviderBaseURL(provider, QStringLiteral("chat"));
    const QString own = LXDefault(LXChatProviderDefaultsKeyFor(provider, LXProviderBaseURLField), QString());
    if (!own.isEmpty())
        return own;
    // The shared chat base URL is used only when this provider is the one selected in the
    // settings. Any other custom provider without its own address gets the empty text, which the
    // caller reports as a missing Base URL.
    if (provider == LXDefault(LXChatProviderDefaultsKey, QStringLiteral("")))
        return LXDefault(LXChatBaseURLDefaultsKey, QString());
    return {};
}

// The style's system prompt before the additions; null with the error when a custom style
// is gone.
QString styleSystemPrompt(const LXPolishComparisonStyle &style, platform::Error *error) {
    // Only a null identifier means a preset. An empty identifier from a bare "custom:" is looked
    // up like any other.
    if (style.customStyleIdentifier.isNull())
        return LXSystemPrompt(QStringLiteral("flow"), style.level);
    const std::optional<LXCustomPolishStyle> custom =
        LXCustomPolishStyleForIdentifier(style.customStyleIdentifier);
    const QString prompt = custom ? custom->value(QStringLiteral("prompt")).toString() : QString();
    // A style whose prompt is empty is treated like one that no longer exists.
    if (prompt.isEmpty()) {
        platform::setError(error, comparisonError(LXProviderErrorMissingItem,
                                                  QStringLiteral("所选自定义润色风格已不存在。")));
        return {};
    }
    // custom is set here, because an absent style leaves the prompt empty and returns above.
    return LXCustomSystemPromptWithExamples(prompt, custom->value(QStringLiteral("examples")));
}

} // namespace

LXPolishComparisonStyle LXPolishComparisonStyleForIdentifier(const QString &styleIdentifier) {
    LXPolishComparisonStyle style;
    // The "custom:" prefix is checked first and always gives the custom level.
    if (styleIdentifier.startsWith(kCustomPrefix)) {
        style.level = LXPolishStyleCustomLevel;
        style.customStyleIdentifier = styleIdentifier.mid(kCustomPrefix.size());
        return style;
    }
    // Example: "preset:2" gives level 2 and "preset:9" is clamped to 3. "preset:x" parses as 0 and
    // is clamped to 1, and an identifier with neither prefix is level 1.
    const QString number = styleIdentifier.startsWith(kPresetPrefix)
                               ? styleIdentifier.mid(kPresetPrefix.size())
                               : QStringLiteral("1");
    style.level = static_cast<int>(std::clamp<qint64>(leadingInteger(number), 1, 3));
    return style;
}

QString LXPolishWithComparisonConfiguration(const QString &transcript, const QString &provider,
                                            const QString &model, const QString &styleIdentifier,
                                            platform::Error *error, double temperature) {
    const QString source = platform::orEmpty(platform::trimmed(transcript));
    // The provider is trimmed and lower-cased before the credential and address lookups, so " Foo
    // " and "foo" find the same key.
    const QString providerID = platform::orEmpty(platform::trimmed(provider)).toLower();
    const QString modelID = platform::orEmpty(platform::trimmed(model));
    if (source.isEmpty() || providerID.isEmpty() || modelID.isEmpty()) {
        platform::setError(error, comparisonError(LXProviderErrorUnusableInput,
                                                  QStringLiteral("原始转写、渠道或模型不能为空。")));
        return {};
    }

    // The checks run in a fixed order: input, key, base URL, then style. Each stops at its own
    // error before any request is made.
    const QString key = LXProviderCredential(providerID, LXProviderCredentialPurposeChat);
    if (key.isEmpty()) {
        platform::setError(error,
                           comparisonError(LXProviderErrorMissingKey,
                                           QStringLiteral("请先在模型选择中填写该润色渠道的 API Key。")));
        return {};
    }
    const QString baseURL = comparisonBaseURL(providerID);
    if (baseURL.isEmpty()) {
        platform::setError(error,
                           comparisonError(LXProviderErrorUnusableInput,
                                           QStringLiteral("请先在模型选择中填写该润色渠道的 Base URL。")));
        return {};
    }

    const LXPolishComparisonStyle style = LXPolishComparisonStyleForIdentifier(styleIdentifier);
    const QString stylePrompt = styleSystemPrompt(style, error);
    if (stylePrompt.isNull())
        return {};
    // The generic scene is always used here; the custom flag follows from whether the identifier
    // named a custom style.
    QString systemPrompt = LXSystemPromptByAddingApplicationContext(stylePrompt, kGenericScene, style.level,
                                                                    !style.customStyleIdentifier.isNull());
    systemPrompt = LXSystemPromptByAddingPersonalDictionary(systemPrompt);
    if (LXUsesAppleSpeech())
        systemPrompt = LXAppleSpeechGuardPrompt(systemPrompt);

    const QJsonObject payload = LXPolishPayloadWithTemperature(providerID, modelID, systemPrompt,
                                                               LXPolishUserContent(source), temperature);
    const auto body = LXRunPolishRequest(providerID, baseURL, key, payload, error);
    if (!body)
        return {};

    // A reply that is not a chat completion counts as one without text.
    const QString content = LXChatReplyContent(QJsonDocument::fromJson(*body).object());
    const QString validated = LXValidatedPolishResult(LXTextByRemovingThinkBlocks(content), source);
    // An empty validated text is a failure with a server-failure error, yet the empty text, not
    // null, is returned with it.
    if (validated.isEmpty()) {
        platform::setError(
            error, comparisonError(LXProviderErrorServerFailure, QStringLiteral("润色模型未返回可用文字。")));
        return QStringLiteral("");
    }
    return validated;
}

void LXTranscribePolishComparisonAudio(const QString &audioPath, LXLocalBTranscriptionWithOptions localB,
                                       LXPolishComparisonTranscriptCompletion completion) {
    LXComparisonQueue().async([audioPath, localB = std::move(localB), completion = std::move(completion)] {
        std::optional<platform::Error> failure;
        QString transcript;
        // The file's existence is checked on the queue, just before engine B is called.
        if (!LXComparisonAudioFileExists(audioPath)) {
            failure =
                comparisonError(LXProviderErrorMissingItem, QStringLiteral("测试录音不存在，请重新录制。"));
        } else {
            platform::Error error;
            // Engine B is given the first model and the generic scene, with both flags false. Its
            // error is turned into an optional failure by LXComparisonFailure.
            transcript = localB(audioPath, LXLocalBModelID1, kGenericScene, false, false, &error);
            failure = LXComparisonFailure(error);
        }
        // The transcript is trimmed and made non-null even on failure, so the completion always
        // receives a string.
        transcript = platform::orEmpty(platform::trimmed(transcript));
        platform::MainQueue::async([completion, transcript, failure] {
            if (completion)
                completion(transcript, failure);
        });
    });
}

void LXRunPolishComparison(const QString &transcript, const QString &provider, const QString &model,
                           const QString &styleIdentifier, double temperature,
                           LXPolishComparisonCompletion completion) {
    // A null style falls back to preset 1, and the temperature is clamped before the work is
    // queued.
    const QString style = styleIdentifier.isNull() ? QStringLiteral("preset:1") : styleIdentifier;
    const double clamped = LXClampedPolishTemperature(temperature);
    LXComparisonQueue().async([transcript = platform::orEmpty(transcript),
                               provider = platform::orEmpty(provider), model = platform::orEmpty(model),
                               style, clamped, completion = std::move(completion)] {
        const double start = platform::monotonicSeconds();
        platform::Error error;
        const QString text =
            LXPolishWithComparisonConfiguration(transcript, provider, model, style, &error, clamped);
        // The time covers only the polish call and is floored at zero.
        const double seconds = std::max(0.0, platform::monotonicSeconds() - start);
        platform::MainQueue::async(
            [completion, text = platform::orEmpty(text), seconds, failure = LXComparisonFailure(error)] {
                if (completion)
                    completion(text, seconds, failure);
            });
    });
}
