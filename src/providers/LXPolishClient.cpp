/*
 * Builds and runs the single chat-completions request that polishes a dictated transcript.
 * LXPolish reads the provider, key, model and style level from the settings, builds the system
 * prompt with LXPolishSystemPrompt, and sends the payload with LXRunPolishRequest. It then strips
 * think blocks from the reply and validates the text against the transcript. The cancel scope
 * created first holds the token until the call returns.
 */
#include "providers/LXPolishClient.h"

#include "platform/Log.h"
#include "providers/LXHTTPHelpers.h"
#include "providers/LXPolishPayload.h"
#include "providers/LXPolishPromptAdditions.h"
#include "providers/LXProviderEndpoints.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXRecognizerPredicates.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr double kPolishTimeoutSeconds = 18;

QString chatBaseURL(const QString &provider) {
    // A base URL edited in the settings belongs to the user-defined provider; a built-in
    // provider's key only ever goes to its own address.
    if (LXProviderIsCustom(provider))
        return LXDefaultCascade({LXChatBaseURLDefaultsKey, LXBaseURLDefaultsKey}, QStringLiteral(""));
    return LXProviderBaseURL(provider, QStringLiteral("chat"));
}

} // namespace

QString LXPolishSystemPrompt(int level, const QString &sceneLabel) {
    // The custom level skips the preset for the level and takes the selected custom prompt and
    // examples. The same flag is passed to the application-context step.
    const bool customStyle = level == LXPolishStyleCustomLevel;
    const QString stylePrompt = customStyle
                                    ? LXCustomSystemPromptWithExamples(LXSelectedCustomPolishPrompt(),
                                                                       LXSelectedCustomPolishExamples())
                                    : LXSystemPrompt(QStringLiteral("flow"), level);
    // Only a null label becomes the generic scene; an empty, non-null label is passed on as it is.
    const QString label = sceneLabel.isNull() ? QStringLiteral("通用") : sceneLabel;
    QString prompt = LXSystemPromptByAddingApplicationContext(stylePrompt, label, level, customStyle);
    prompt = LXSystemPromptByAddingPersonalDictionary(prompt);
    // The guard is applied last, to the full prompt including the scene and dictionary additions.
    return LXUsesAppleSpeech() ? LXAppleSpeechGuardPrompt(prompt) : prompt;
}

std::optional<QByteArray> LXRunPolishRequest(const QString &provider, const QString &baseURL,
                                             const QString &key, const QJsonObject &payload,
                                             platform::Error *error) {
    platform::http::Request request;
    request.method = "POST";
    request.url = LXEndpointURL(baseURL, LXChatCompletionsPathForProvider(provider));
    request.timeoutSeconds = kPolishTimeoutSeconds;
    // Unlike the transcription upload, a key is always set here. A refusal returns before any
    // request is sent.
    if (!LXSetBearerAuthorization(request, key, error))
        return std::nullopt;
    request.setHeader("Content-Type", "application/json");
    return LXRunRequest(request, QJsonDocument(payload).toJson(QJsonDocument::Compact), error);
}

QString LXPolish(const QString &transcript, const QString &sceneLabel, platform::Error *error,
                 std::shared_ptr<platform::CancelToken> cancelToken) {
    const platform::CancelScope cancelScope(std::move(cancelToken));
    const QString provider = LXDefault(LXChatProviderDefaultsKey, QStringLiteral("comfly"));
    const QString key = LXProviderCredential(provider, LXProviderCredentialPurposeChat);
    const QString baseURL = chatBaseURL(provider);
    const QString model = LXDefault(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini"));
    const int level = LXStoredPolishStyleLevel();

    // The missing key is caught before the prompt and payload are built, so no request is
    // attempted.
    if (key.isEmpty()) {
        platform::setError(error, LXBrindlecoveError(LXProviderErrorMissingKey,
                                                     QStringLiteral("请先在设置里填写润色 API Key。")));
        return {};
    }

    const QJsonObject payload = LXPolishPayload(provider, model, LXPolishSystemPrompt(level, sceneLabel),
                                                LXPolishUserContent(transcript));
    const auto body = LXRunPolishRequest(provider, baseURL, key, payload, error);
    if (!body)
        return {};

    // A body that LXChatReplyObject cannot read gives the empty text rather than null, with
    // whatever error that call set.
    const std::optional<QJsonObject> reply = LXChatReplyObject(*body, error);
    if (!reply)
        return QStringLiteral("");

    const QString cleaned = LXTextByRemovingThinkBlocks(LXChatReplyContent(*reply));
    bool adjusted = false;
    // adjusted reports that the validator changed or rejected the model's text. It is only logged,
    // and no second request is made.
    const QString result = LXValidatedPolishResult(cleaned, transcript, &adjusted);
    if (adjusted)
        platform::log(QStringLiteral("[Brindlecove] Sanitized or rejected an assistant-style polish response "
                                     "without another API request."));
    return result.isNull() ? QStringLiteral("") : result;
}
