#pragma once

#include "platform/Error.h"

#include <QString>

// What the OpenAI-compatible upload sends besides the recording.
struct LXTranscriptionUploadForm {
    QString provider;
    QString key; // no "Authorization" header when empty
    QString baseURL;
    QString model;
    QString language;
    QString prompt;      // left out when empty
    QString temperature; // left out when empty
};

// Uploads a recording to "<base>/v1/audio/transcriptions", as Ogg Opus when the transport
// plan allows and the encoder succeeds, else as the WAV itself; a 415 answer to Ogg costs
// one more upload of the WAV and puts the provider and model into the Opus cool-down.
// Records the transport diagnostics. Returns the trimmed "text" of the reply (empty: no
// speech), or null with an error. A 2xx reply that is not a JSON object with a text "text"
// is a protocol error (502): a broken gateway must not pass for silence. A recording that
// cannot be read is a 404 error and nothing is sent.
QString LXUploadForTranscription(const QString &audioPath, const LXTranscriptionUploadForm &form,
                                 platform::Error *error);
