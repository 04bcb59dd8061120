/*
 * Declares the keys of the standard-domain settings as inline QString constants, grouped by area,
 * plus two helpers that build per-provider keys from a provider and a field. Readers such as
 * LXRecordingSoundSelectedIdentifier look values up by these exact strings. Changing a literal
 * therefore leaves any value stored under the old spelling unread rather than moving it. Being
 * inline, each constant is one object shared by every translation unit that includes this header.
 */
#pragma once

#include <QString>

// The names of the settings in the standard domain, declared once so that a reader, a
// writer and the registration can never disagree on a spelling. Values and fallbacks stay
// with the code that reads them; the registered values are the application's.

// Provider and model selection.
inline const QString LXBaseURLDefaultsKey = QStringLiteral("baseURL");
inline const QString LXTranscribeProviderDefaultsKey = QStringLiteral("transcribeProvider");
inline const QString LXChatProviderDefaultsKey = QStringLiteral("chatProvider");
inline const QString LXChatBaseURLDefaultsKey = QStringLiteral("chatBaseURL");
inline const QString LXTranscribeBaseURLDefaultsKey = QStringLiteral("transcribeBaseURL");
inline const QString LXTranscribeModelDefaultsKey = QStringLiteral("transcribeModel");
inline const QString LXPolishModelDefaultsKey = QStringLiteral("polishModel");
inline const QString LXModeDefaultsKey = QStringLiteral("mode");

// Per-provider values: "transcribeProvider.<provider>.<field>" and
// "chatProvider.<provider>.<field>". The provider is used as given.
inline const QString LXProviderBaseURLField = QStringLiteral("baseURL");
// Fields are the last key segment. LXProviderBaseURLField has the same text as
// LXBaseURLDefaultsKey, but the two never clash, because a per-provider key always carries a
// prefix.
inline const QString LXProviderModelField = QStringLiteral("model");
inline const QString LXProviderAppIDField = QStringLiteral("appID");
// QString::arg with two arguments fills %1 and %2 in one pass, so a provider containing "%2" is
// kept literally. For example, provider "custom" with LXProviderModelField gives
// "transcribeProvider.custom.model".
inline QString LXTranscribeProviderDefaultsKeyFor(const QString &provider, const QString &field) {
    return QStringLiteral("transcribeProvider.%1.%2").arg(provider, field);
}
// Has the same shape under the chatProvider prefix: "custom" with LXProviderAppIDField gives
// "chatProvider.custom.appID". The two prefixes keep a provider's transcription and chat values
// apart.
inline QString LXChatProviderDefaultsKeyFor(const QString &provider, const QString &field) {
    return QStringLiteral("chatProvider.%1.%2").arg(provider, field);
}

// Recognition request parameters.
inline const QString LXLanguageDefaultsKey = QStringLiteral("language");
inline const QString LXTranscribePromptDefaultsKey = QStringLiteral("transcribePrompt");
inline const QString LXTranscribeTemperatureDefaultsKey = QStringLiteral("transcribeTemperature");

// Polishing, dictionary and output.
inline const QString LXPolishLevelDefaultsKey = QStringLiteral("polishLevel");
inline const QString LXCustomPolishPromptDefaultsKey = QStringLiteral("customPolishPrompt");
inline const QString LXPersonalDictionaryKey = QStringLiteral("personalDictionary");
inline const QString LXPasteAfterCopyDefaultsKey = QStringLiteral("pasteAfterCopy");
inline const QString LXRawTranscriptOnlyDefaultsKey = QStringLiteral("rawTranscriptOnly");

// Shortcut, sounds and behaviour.
inline const QString LXShortcutPreferenceKey = QStringLiteral("shortcut");
inline const QString LXCustomShortcutsPreferenceKey = QStringLiteral("customRecordingShortcuts");
inline const QString LXRecordingSoundModeDefaultsKey = QStringLiteral("recordingSoundMode");
inline const QString LXRecordingStartSoundEnabledDefaultsKey = QStringLiteral("recordingStartSoundEnabled");
inline const QString LXRecordingStopSoundEnabledDefaultsKey = QStringLiteral("recordingStopSoundEnabled");
// Holds a sound-set identifier. LXRecordingSoundSelectedIdentifier resolves a missing, empty or
// unknown stored value to the default set "system-tink-pop", so a stale identifier needs no
// migration.
inline const QString LXRecordingSoundSelectionDefaultsKey = QStringLiteral("recordingSoundSelection");
inline const QString LXShowApplicationInDockDefaultsKey = QStringLiteral("showApplicationInDock");
inline const QString LXLaunchAtLoginEnabledDefaultsKey = QStringLiteral("launchAtLoginEnabled");
inline const QString LXInterfaceAppearanceModeDefaultsKey = QStringLiteral("interfaceAppearanceMode");
// The output-ducking switch is declared with the volume controller (audio/).
inline const QString LXAliyunStreamingTranscriptionEnabledDefaultsKey =
    QStringLiteral("aliyunStreamingTranscriptionEnabled");
inline const QString LXVolcengineStreamingTranscriptionEnabledDefaultsKey =
    QStringLiteral("volcengineStreamingTranscriptionEnabled");
inline const QString LXAliyunSendSceneContextEnabledDefaultsKey =
    QStringLiteral("aliyunSendSceneContextEnabled");
inline const QString LXAliyunSendPersonalDictionaryEnabledDefaultsKey =
    QStringLiteral("aliyunSendPersonalDictionaryEnabled");
inline const QString LXLocalBSendSceneContextEnabledDefaultsKey =
    QStringLiteral("localBSendSceneContextEnabled");
inline const QString LXLocalBSendPersonalDictionaryEnabledDefaultsKey =
    QStringLiteral("localBSendPersonalDictionaryEnabled");
inline const QString LXVolcengineSendSceneContextEnabledDefaultsKey =
    QStringLiteral("volcengineSendSceneContextEnabled");
inline const QString LXVolcengineSendPersonalDictionaryEnabledDefaultsKey =
    QStringLiteral("volcengineSendPersonalDictionaryEnabled");

// Account client.
inline const QString LXMembershipActiveModeDefaultsKey = QStringLiteral("brindlecoveActiveMode");
inline const QString LXMembershipAPIBaseURLDefaultsKey = QStringLiteral("membershipAPIBaseURL");
// Written by the account client, never registered.
inline const QString LXMembershipEmailDefaultsKey = QStringLiteral("membershipEmail");
// With no registered value, LXDefault returns the caller's fallback for these keys until the
// account client writes them.
inline const QString LXMembershipStatusDefaultsKey = QStringLiteral("membershipStatus");
inline const QString LXMembershipExpiresAtDefaultsKey = QStringLiteral("membershipExpiresAt");

// One-shot launch work: never registered, absent means not done yet.
inline const QString LXDidMigratePreferencesFromLocalAppDefaultsKey =
    QStringLiteral("didMigratePreferencesFromLocalBrindlecoveAppV1");
// Because absence means not done, giving a flag a new name (such as a new V suffix) makes its work
// run once more on every installation that already ran it.
inline const QString LXDidClearBundledPersonalDictionaryDefaultsKey =
    QStringLiteral("didClearBundledPersonalDictionaryV1");
inline const QString LXDidClearBundledCustomPolishPromptDefaultsKey =
    QStringLiteral("didClearBundledCustomPolishPromptV1");
inline const QString LXDidShowAccessibilityGuideDefaultsKey =
    QStringLiteral("didShowAccessibilityGuideForComQuolmarBrindlecoveV1");
