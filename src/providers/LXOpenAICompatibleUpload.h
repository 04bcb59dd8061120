#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the OpenAI-compatible upload sends besides the recording.
struct LXTranscriptionUploadForm {
    QString provider;
    QString key; // no "Authorization" header when empty
    QString baseURL;
    QString model;
    QString language;
    QString prompt;                       // left out when empty
    QString temperature;                  // left out when empty
    std::optional<double> timeoutSeconds; // the transport's default when absent
};

// One POST of the file to "<base>/v1/audio/transcriptions" with the form's fields, under a
// boundary "<prefix>-<UUID>": the 2xx body, or nullopt with the error of LXRunRequest.
std::optional<QByteArray> LXPostTranscriptionUpload(const QString &filePath,
                                                    const LXTranscriptionUploadForm &form,
                                                    const QString &boundaryPrefix, platform::Error *error);
// The trimmed "text" of a 2xx reply (possibly empty); null with a 502 protocol error when
// the reply is not a JSON object with a text "text".
QString LXTranscriptFromUploadReply(const QByteArray &body, platform::Error *error);

// Uploads a recording to "<base>/v1/audio/transcriptions", as Ogg Opus when the transport
// plan allows and the encoder succeeds, else as the WAV itself; a 415 answer to Ogg costs
// one more upload of the WAV and puts the provider and model into the Opus cool-down.
// Records the transport diagnostics. Returns the trimmed "text" of the reply (empty: no
// speech), or null with an error. A 2xx reply that is not a JSON object with a text "text"
// is a protocol error (502): a broken gateway must not pass for silence. A recording that
// cannot be read is a 404 error and nothing is sent.
QString LXUploadForTranscription(const QString &audioPath, const LXTranscriptionUploadForm &form,
                                 platform::Error *error);
