#pragma once

#include "platform/CancelToken.h"
#include "platform/Error.h"

#include <QString>

#include <memory>

// Turns one recorded WAV file into raw text with the transcription provider of the
// settings: local engine B, the Aliyun or Volcengine recognizers, or an OpenAI-compatible
// upload (also local engine A and user-defined providers). Blocking; only on the
// transcription work queue. Returns the trimmed transcript (empty: no speech), or null
// with an error. A key is only ever sent to its own provider's address. Cancelling the
// token (by default the calling thread's, which the transcription service sets to the
// session's) ends the upload at once with the transfer error kCancelled.
QString LXTranscribe(const QString &audioPath, const QString &sceneLabel, platform::Error *error,
                     std::shared_ptr<platform::CancelToken> cancelToken = platform::CancelToken::current());

// The base URL a transcription key may go to for that provider: "transcribeBaseURL" when
// set; "baseURL" (the polish provider's) only when the polish provider is the same one;
// otherwise the provider's built-in transcription address. The file dispatcher and the
// streaming start both ask here.
QString LXTranscriptionBaseURL(const QString &provider);

// The transcription prompt with the personal-dictionary reference paragraph and block
// appended when the dictionary has usable lines; otherwise the prompt unchanged.
QString LXTranscribePromptByAddingPersonalDictionary(const QString &prompt);
