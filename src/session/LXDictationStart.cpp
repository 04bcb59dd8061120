/*
 * Reads the dictation settings and stored credentials and turns them into a start decision.
 * LXCurrentDictationStartInputs gathers the chosen providers, their keys and the recognizer flags,
 * and LXDecideDictationStart then checks those keys and picks the capture path. A member session
 * skips every key check and always records to a file.
 */
#include "session/LXDictationStart.h"

#include "platform/Defaults.h"
#include "providers/LXRecognizerPredicates.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

// An empty optional from the defaults falls back, whether the key is absent or its value is not a
// boolean.
bool LXBoolDefault(const QString &key, bool fallback) {
    return platform::Defaults::standard().boolean(key).value_or(fallback);
}

bool LXShouldUseRealtimeStreaming() {
    const QString provider = LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech"));
    const QString model = LXDefault(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1"));
    // When the Volcengine predicate accepts the provider and model, only its switch decides, and
    // that switch is on by default.
    if (LXVolcengineRealtimeStreamingShouldActivate(provider, model))
        return LXBoolDefault(LXVolcengineStreamingTranscriptionEnabledDefaultsKey, true);
    // Otherwise the Aliyun switch, which is off by default, goes to the Aliyun predicate together
    // with the provider and model.
    const bool aliyunSwitch = platform::Defaults::standard()
                                  .boolean(LXAliyunStreamingTranscriptionEnabledDefaultsKey)
                                  .value_or(false);
    return LXAliyunRealtimeStreamingShouldActivate(aliyunSwitch, provider, model);
}

LXDictationStartDecision LXDecideDictationStart(const LXDictationStartInputs &in) {
    LXDictationStartDecision decision;
    if (!in.memberSession) {
        const bool volcengine = LXProviderIsVolcengineDoubao(in.transcribeProvider);
        const bool transcribeKeyMissing =
            LXTranscribeProviderNeedsAPIKey(in.transcribeProvider) && in.transcribeKey.isEmpty();
        const bool legacyAppIDMissing = volcengine && LXVolcengineLegacyAppIDMissing(in.transcribeKey);
        // Raw mode never polishes, so it needs no chat key.
        const bool chatKeyMissing = !in.rawMode && in.chatKey.isEmpty();
        // Recognizer key problems are checked before the chat key. With both keys missing, the
        // refusal names the recognizer key and missingKey keeps its default, TranscribeAPIKey.
        if (transcribeKeyMissing || legacyAppIDMissing) {
            decision.refusalMessage =
                volcengine ? QStringLiteral("请填写豆包新版 API Key，或旧版 APP ID 和 Access Token。")
                           : QStringLiteral("请先填写 API Key。");
            return decision;
        }
        // Only the polish key is missing: say so, rather than blaming the recognizer's key.
        if (chatKeyMissing) {
            decision.refusalMessage = QStringLiteral("请先填写润色模型的 API Key。");
            decision.missingKey = LXModelsPageField::ChatAPIKey;
            return decision;
        }
    }
    // On-device takes precedence over streaming. For example, when both flags are true the path is
    // OnDevice; when neither is true it stays at the default, File.
    if (in.memberSession)
        decision.path = LXDictationCapturePath::File;
    else if (in.usesOnDeviceRecognizer)
        decision.path = LXDictationCapturePath::OnDevice;
    else if (in.streaming)
        decision.path = LXDictationCapturePath::Streaming;
    return decision;
}

LXDictationStartInputs LXCurrentDictationStartInputs(bool memberSession, bool rawMode) {
    LXDictationStartInputs in;
    in.memberSession = memberSession;
    in.transcribeProvider = LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech"));
    in.chatProvider = LXDefault(LXChatProviderDefaultsKey, QStringLiteral("comfly"));
    in.rawMode = rawMode;
    // Credentials are only read for non-member sessions, and the chat key only outside raw mode.
    // Otherwise they stay empty, which is what the checks in LXDecideDictationStart expect.
    if (!memberSession) {
        in.transcribeKey = LXProviderCredential(in.transcribeProvider, LXProviderCredentialPurposeTranscribe);
        if (!rawMode)
            in.chatKey = LXProviderCredential(in.chatProvider, LXProviderCredentialPurposeChat);
    }
    in.usesOnDeviceRecognizer = LXUsesAppleSpeech();
    in.streaming = LXShouldUseRealtimeStreaming();
    return in;
}
