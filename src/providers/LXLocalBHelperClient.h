#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

// The resident server of local engine B on the loopback interface: a multipart POST of the
// WAV to "/inference". Errors of its own are in the domain "BrindlecoveEngineB".

// 127.0.0.1 and "BRINDLECOVE_LOCAL_B_PORT" (8786 when unset or not a port).
quint16 LXLocalBHelperPort();

// The transcript in a reply: the "text" of a JSON object, the body itself as UTF-8 when it
// is not JSON, the empty text otherwise.
QString LXLocalBTranscriptFromHelperResponseData(const QByteArray &data);

// Transcribes a WAV file with the scene and the personal dictionary in the engine's prompt,
// unless "localBSendSceneContextEnabled" or "localBSendPersonalDictionaryEnabled" withhold
// them; the dictionary's corrections are applied to the result. An empty result is the
// error 1 "未检测到语音". Blocking.
QString LXLocalBTranscribe(const QString &audioPath, const QString &model, const QString &sceneLabel,
                           platform::Error *error);
