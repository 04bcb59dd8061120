#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>

// Transcription of one recording by local engine B: converted to 16 kHz mono 16-bit WAV
// when it is not a WAV already, checked for speech, sent to the resident server when that
// answers and is the one this program started, else run once through the command-line
// tool. Every function blocks; they are called from work queues only.

// How engine B produced the last result: "", "helper 常驻 · Metal" or "cli 兼容 · Metal".
// Any thread may read and write it.
QString LXLocalBLastRuntimeMode();
void LXSetLocalBLastRuntimeMode(const QString &mode);

// With the settings "localBSendSceneContextEnabled" and "localBSendPersonalDictionaryEnabled"
// (on when unset).
QString LXLocalBTranscribe(const QString &audioPath, const QString &model, const QString &sceneLabel,
                           platform::Error *error);
QString LXLocalBTranscribeWithOptions(const QString &audioPath, const QString &model,
                                      const QString &sceneLabel, bool includeScene, bool includeDictionary,
                                      platform::Error *error);

QString LXLocalBInitialPromptWithOptions(const QString &sceneLabel, bool includeScene,
                                         bool includeDictionary);

// A new private WAV "brindlecove-engine-b-<UUID>.wav" in the temporary root; the caller
// removes it.
QString LXLocalBWAVURLFromAudioURL(const QString &audioPath, platform::Error *error);

// The cleaned transcript of the resident server; nullopt when it does not answer its
// health probe or the request fails. A listener on the port that is not the server this
// program started gets nothing: nullopt with error 409.
std::optional<QString> LXLocalBTranscribeViaHelper(const QString &wavPath, const QString &prompt,
                                                   platform::Error *error);

// The dispatcher's engine-B transport is this transcription from now on (and the connection
// test asks LXLocalBRuntimeAvailable), and a recording goes to engine A's port only while
// the helper this program started listens there.
void LXInstallLocalEngineTranscription();
