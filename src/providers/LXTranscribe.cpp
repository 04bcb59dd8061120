/*
 * Transcribes a recorded file with the stored transcription provider and returns "" with the error
 * set when it fails. LXTranscribe first checks credentials and refuses the on-device recognizer.
 * It then routes the file through the current transports to local engine B, Aliyun realtime replay
 * or file transcription, or Volcengine replay. Any other provider gets an OpenAI-compatible upload
 * form. The order of the checks matters: providers without a key skip the header check, and only
 * the upload route needs a base URL.
 */
#include "providers/LXTranscribe.h"

#include "platform/Text.h"
#include "providers/LXHTTPHelpers.h"
#include "providers/LXOpenAICompatibleUpload.h"
#include "providers/LXPolishPromptAdditions.h"
#include "providers/LXProviderEndpoints.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXRecognizerPredicates.h"
#include "providers/LXTranscriptionTransports.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

namespace {

// Used when no transcription prompt is stored.
const QString kDefaultPrompt =
    QStringLiteral("这是一段中文口述，可能包含 Codex、ChatGPT、API、模型名和编程术语。");

} // namespace

// "baseURL" holds the polish provider's address: it may only serve transcription when
// both purposes use the same provider, or a key would travel to another provider.
QString LXTranscriptionBaseURL(const QString &provider) {
    // A transcription base URL of its own always wins.
    const QString own = LXDefault(LXTranscribeBaseURLDefaultsKey, QString());
    if (!own.isEmpty())
        return own;
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    const QString chatProvider = LXDefault(LXChatProviderDefaultsKey, QStringLiteral("comfly"));
    const QString shared = LXDefault(LXBaseURLDefaultsKey, QString());
    // The shared address is used only when the chat provider and the transcription provider
    // canonicalise to the same id. Otherwise the provider table's transcription address is
    // returned.
    if (!shared.isEmpty() && LXCanonicalTranscribeProviderIdentifier(chatProvider) == canonical)
        return shared;
    return LXProviderBaseURL(canonical, QStringLiteral("transcribe"));
}

QString LXTranscribePromptByAddingPersonalDictionary(const QString &prompt) {
    const QString block = LXPersonalDictionaryBlock();
    // With no dictionary entries, the prompt is returned unchanged, with null turned into "".
    if (block.isEmpty())
        return prompt.isNull() ? QStringLiteral("") : prompt;
    // The dictionary block follows the prompt after a blank line. An empty prompt is replaced by a
    // generic sentence first.
    return QStringLiteral(
               "%1\n\n个人词典参考（只用于提高语音识别准确率，不要把未说出的词硬加进结果；包含「错误写法 -> "
               "正确写法」时，若语音明显对应，请优先输出正确写法）：\n%2")
        .arg(prompt.isEmpty() ? QStringLiteral("这是一段中文或中英混合口述。") : prompt, block);
}

QString LXTranscribe(const QString &audioPath, const QString &sceneLabel, platform::Error *error,
                     std::shared_ptr<platform::CancelToken> cancelToken) {
    // The scope lasts until return, so it covers every transport call below.
    const platform::CancelScope cancelScope(std::move(cancelToken));
    const QString provider = LXCanonicalTranscribeProviderIdentifier(
        LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech")));
    const QString key = LXProviderCredential(provider, LXProviderCredentialPurposeTranscribe);
    const QString baseURL = LXTranscriptionBaseURL(provider);
    const QString model = LXDefault(LXTranscribeModelDefaultsKey, LXProviderTranscribeModel(provider));
    const LXTranscriptionTransports transports = LXCurrentTranscriptionTransports();

    const bool volcengine = LXProviderIsVolcengineDoubao(provider);
    // Providers that need no key skip the first test. Volcengine also fails with a legacy token
    // and no App ID.
    if ((LXTranscribeProviderNeedsAPIKey(provider) && key.isEmpty()) ||
        (volcengine && LXVolcengineLegacyAppIDMissing(key))) {
        platform::setError(
            error, LXBrindlecoveError(
                       LXProviderErrorMissingKey,
                       volcengine ? QStringLiteral("请填写豆包新版 API Key，或旧版 APP ID 和 Access Token。")
                                  : QStringLiteral("请先在设置里填写转写 API Key。")));
        return {};
    }
    // The on-device recognizer gets this far because it needs no key.
    if (provider == QLatin1String("apple-speech")) {
        // The on-device recognizer works on live audio only; uploading the recording
        // somewhere instead would send it to a service the user never chose.
        platform::setError(
            error,
            LXBrindlecoveError(
                LXProviderErrorUnusableInput,
                QStringLiteral(
                    "当前转写服务为本机语音识别，无法转写录音文件。请在设置中选择其他转写服务后重试。")));
        return {};
    }
    // Local engine B is tried before the header check because it uses no key.
    if (LXProviderIsLocalB(provider))
        return transports.localEngineB(audioPath, model, sceneLabel, error);
    // Every other recognizer carries the key in a header, the streaming ones included.
    if (!LXAPIKeyIsUsableInHeader(key, error))
        return {};
    if (LXProviderIsAliyunQwen(provider)) {
        // Trims the base URL, falling back to the provider table's address.
        const QString base =
            LXAliyunTrimmedBaseURL(baseURL, LXProviderBaseURL(provider, QStringLiteral("transcribe")));
        // A model stored as blanks is no model: it goes to file transcription, which names
        // the problem, rather than silently to the realtime default.
        const QString aliyunModel = platform::trimmed(model);
        if (LXAliyunTranscribeModelUsesRealtime(aliyunModel))
            return transports.aliyunRealtimeReplay(audioPath, key, base, aliyunModel,
                                                   LXAliyunRealtimeRecognitionContext(sceneLabel), error);
        return transports.aliyunFileTranscription(audioPath, key, base, aliyunModel, error);
    }
    // Volcengine gets the base URL and model as stored, without trimming.
    if (volcengine) {
        const LXRecognitionHints hints = LXVolcengineRealtimeRecognitionHints(sceneLabel);
        return transports.volcengineReplay(audioPath, LXVolcengineConfiguredAppID(), key, baseURL, model,
                                           hints.hotwords(), hints.correctionWords(), error);
    }

    // Only the upload route needs a base URL, so it is checked here, after the other routes.
    if (platform::isBlank(baseURL)) {
        platform::setError(error,
                           LXBrindlecoveError(LXProviderErrorUnusableInput,
                                              QStringLiteral("请先在设置里填写转写服务的 API 地址。")));
        return {};
    }
    // Local engine A must pass its listener check before anything is uploaded.
    if (LXProviderIsLocalA(provider) && !transports.localEngineAListenerCheck(error))
        return {};
    LXTranscriptionUploadForm form;
    form.provider = provider;
    form.key = key;
    form.baseURL = platform::trimmed(baseURL);
    // A null model is sent as "".
    form.model = model.isNull() ? QStringLiteral("") : model;
    form.language = LXDefault(LXLanguageDefaultsKey, QStringLiteral("zh"));
    form.prompt = LXTranscribePromptByAddingPersonalDictionary(
        LXDefault(LXTranscribePromptDefaultsKey, kDefaultPrompt));
    // The temperature is sent as text, "0" by default.
    form.temperature = LXDefault(LXTranscribeTemperatureDefaultsKey, QStringLiteral("0"));
    return LXUploadForTranscription(audioPath, form, error);
}
