/*
 * Builds the map of registered default values once per process and hands it to the standard
 * defaults domain; the single-key accessors read from the same cached map. The base URL and model
 * entries of each listed transcription and chat provider come from the provider table, so a change
 * to the table changes these defaults. The chat settings follow one provider, and its chat base
 * URL fills both the general and the chat base URL keys.
 */
#include "app/LXRegisteredDefaults.h"

#include "account/LXMembershipServiceURL.h"
#include "audio/LXSystemVolumeController.h"
#include "platform/Defaults.h"
#include "settings/LXProviderTable.h"
#include "settings/LXRecordingSoundOptions.h"

#include <QVariantList>

namespace {

// X11 never sees the Fn key of a PC keyboard, so the registered shortcut is a modifier that
// every keyboard here has and that rarely starts anything on its own.
const QString kRegisteredShortcut = QStringLiteral("right-control");

// Service names passed to LXProviderBaseURL to pick a provider's transcription or chat base URL.
const QString kTranscribe = QStringLiteral("transcribe");
const QString kChat = QStringLiteral("chat");

// Adds two entries for the provider: its base URL and its model, each under the per-provider
// transcription key for that field.
void addTranscribeProvider(QVariantMap &values, const QString &provider) {
    values.insert(LXTranscribeProviderDefaultsKeyFor(provider, LXProviderBaseURLField),
                  LXProviderBaseURL(provider, kTranscribe));
    values.insert(LXTranscribeProviderDefaultsKeyFor(provider, LXProviderModelField),
                  LXProviderTranscribeModel(provider));
}

void addChatProvider(QVariantMap &values, const QString &provider) {
    values.insert(LXChatProviderDefaultsKeyFor(provider, LXProviderBaseURLField),
                  LXProviderBaseURL(provider, kChat));
    values.insert(LXChatProviderDefaultsKeyFor(provider, LXProviderModelField),
                  LXProviderChatModel(provider));
}

QVariantMap buildRegisteredDefaultValues() {
    const QString chatProvider = QStringLiteral("aliyun-qwen");
    // Computed once and stored under both LXBaseURLDefaultsKey and LXChatBaseURLDefaultsKey, so
    // the two defaults always agree.
    const QString chatBaseURL = LXProviderBaseURL(chatProvider, kChat);
    QVariantMap values;

    values.insert(LXBaseURLDefaultsKey, chatBaseURL);
    values.insert(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech"));
    values.insert(LXChatProviderDefaultsKey, chatProvider);
    values.insert(LXChatBaseURLDefaultsKey, chatBaseURL);
    values.insert(LXTranscribeBaseURLDefaultsKey, QStringLiteral(""));
    values.insert(LXTranscribeModelDefaultsKey, LXMacOSSpeechModelName);
    values.insert(LXPolishModelDefaultsKey, LXProviderChatModel(chatProvider));
    values.insert(LXModeDefaultsKey, QStringLiteral("flow"));

    // Each provider listed here gets registered values, so a read of its per-provider key finds
    // the table's value; a provider missing from these lists has no registered entry, and a read
    // of its key returns an invalid value.
    for (const char *provider :
         {"openai", "groq", "aliyun-qwen", "volcengine-doubao", "mimo", "lx-local-a", "lx-local-b"})
        addTranscribeProvider(values, QString::fromLatin1(provider));
    // aliyun-qwen and mimo appear in both lists and get entries from both key builders.
    for (const char *provider :
         {"aliyun-qwen", "deepseek", "mimo", "siliconflow", "openrouter", "volcengine-ark"})
        addChatProvider(values, QString::fromLatin1(provider));

    values.insert(LXLanguageDefaultsKey, QStringLiteral("zh"));
    values.insert(LXTranscribePromptDefaultsKey,
                  QStringLiteral("这是一段中文口述，可能包含 Codex、ChatGPT、API、模型名和编程术语。"));
    // A text, as older builds stored it; readers that want a number convert it.
    values.insert(LXTranscribeTemperatureDefaultsKey, QStringLiteral("0"));

    // Registered as an int, unlike the temperature above, which is registered as text.
    values.insert(LXPolishLevelDefaultsKey, 1);
    values.insert(LXCustomPolishPromptDefaultsKey, QStringLiteral(""));
    values.insert(LXPersonalDictionaryKey, QStringLiteral(""));
    values.insert(LXPasteAfterCopyDefaultsKey, false);
    values.insert(LXRawTranscriptOnlyDefaultsKey, false);

    values.insert(LXShortcutPreferenceKey, kRegisteredShortcut);
    values.insert(LXCustomShortcutsPreferenceKey, QVariantList());
    values.insert(LXRecordingSoundModeDefaultsKey, QStringLiteral("start-stop"));
    values.insert(LXRecordingStartSoundEnabledDefaultsKey, true);
    values.insert(LXRecordingStopSoundEnabledDefaultsKey, true);
    values.insert(LXRecordingSoundSelectionDefaultsKey, LXRecordingSoundDefaultIdentifier);
    values.insert(LXShowApplicationInDockDefaultsKey, true);
    // Registered as true, so a user who never touched the switch gets a login item whenever the
    // stored setting is applied.
    values.insert(LXLaunchAtLoginEnabledDefaultsKey, true);
    values.insert(LXInterfaceAppearanceModeDefaultsKey, QStringLiteral("system"));
    values.insert(LXSystemVolumeDuckingEnabledDefaultsKey, false);
    values.insert(LXAliyunStreamingTranscriptionEnabledDefaultsKey, true);
    values.insert(LXVolcengineStreamingTranscriptionEnabledDefaultsKey, true);
    values.insert(LXAliyunSendSceneContextEnabledDefaultsKey, true);
    values.insert(LXAliyunSendPersonalDictionaryEnabledDefaultsKey, true);
    values.insert(LXLocalBSendSceneContextEnabledDefaultsKey, true);
    values.insert(LXLocalBSendPersonalDictionaryEnabledDefaultsKey, true);
    values.insert(LXVolcengineSendSceneContextEnabledDefaultsKey, true);
    values.insert(LXVolcengineSendPersonalDictionaryEnabledDefaultsKey, true);

    values.insert(LXMembershipActiveModeDefaultsKey, QStringLiteral("free"));
    values.insert(LXMembershipAPIBaseURLDefaultsKey, LXMembershipBuiltInAPIBaseURL());
    return values;
}

} // namespace

QVariantMap LXRegisteredDefaultValues() {
    // The function-local static is built on the first call, and its initialization is thread-safe;
    // each call returns a copy, which is cheap because QVariantMap is implicitly shared.
    static const QVariantMap values = buildRegisteredDefaultValues();
    return values;
}

void LXRegisterDefaults() {
    // Must run before code reads a setting that it expects to have a default; values the user has
    // stored still take precedence.
    platform::Defaults::standard().registerDefaults(LXRegisteredDefaultValues());
}

QVariant LXRegisteredDefaultValue(const QString &key) {
    return LXRegisteredDefaultValues().value(key);
}

QString LXRegisteredDefaultString(const QString &key) {
    const QVariant value = LXRegisteredDefaultValue(key);
    // Only a value whose type is exactly QString converts. For example, the polish level's
    // registered 1 gives the empty text, not "1".
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("");
}
