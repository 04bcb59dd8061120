#pragma once

#include <QString>

// Stateless answers that every caller shares, so one answer holds everywhere. They read
// at most one user default and may be called from any thread. A null text counts as empty.

// Whether a dictation streams to the DashScope recognizer: the switch is on, the provider
// (trimmed, any case) is "aliyun-qwen" and the model names "realtime".
bool LXAliyunRealtimeStreamingShouldActivate(bool enabled, const QString &provider, const QString &model);
// The provider (trimmed, any case) is "volcengine-doubao" and the trimmed model is not empty.
bool LXVolcengineRealtimeStreamingShouldActivate(const QString &provider, const QString &model);
// The stored "transcribeProvider" ("apple-speech" when missing or empty), lower-cased but
// not trimmed, is "apple-speech".
bool LXUsesAppleSpeech();
// The model name, lower-cased and not trimmed, contains "realtime".
bool LXAliyunTranscribeModelUsesRealtime(const QString &model);

// A new-style Volcengine key: trimmed, a canonical 8-4-4-4-12 hexadecimal UUID.
bool LXVolcengineCredentialLooksLikeCurrentAPIKey(const QString &credential);
// The trimmed "transcribeProvider.volcengine-doubao.appID".
QString LXVolcengineConfiguredAppID();
// A legacy token (anything but a new-style key) with no App ID configured.
bool LXVolcengineLegacyAppIDMissing(const QString &credential);

// Whether a transcription provider needs an API key: every provider except the on-device
// recognizer and the two local engines.
bool LXTranscribeProviderNeedsAPIKey(const QString &provider);
// The identifier, lower-cased and not trimmed, is "volcengine-doubao".
bool LXProviderIsVolcengineDoubao(const QString &provider);
