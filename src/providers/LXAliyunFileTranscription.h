#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// DashScope file transcription for models that do not stream ("fun-asr"): the recording goes
// into the provider's temporary storage (a policy request, then a form upload), a task that
// names the stored file is submitted and polled (at most 90 polls, 0.8 s apart) and the
// transcript document is fetched. Every call blocks its thread for the whole exchange.
//
// The upload host and the transcript URL come from the service's replies: they are followed
// only when "https" (or "http" to a loopback host); anything else is a 502 and nothing is
// read or sent. The upload's object ACL comes from the policy too, and only "private" is
// ever sent: a policy asking for another one is refused, since it could publish the voice.

// "BrindlecoveAliyun": this client, the one-shot duplex transcription and the replays.
extern const QString LXAliyunErrorDomain;
// An error of that domain; an empty message becomes "通义千问请求失败".
platform::Error LXAliyunError(const QString &message, qint64 code);

// The region's API address for the policy request: the international or US address when the
// base URL's host says "dashscope-intl" or "dashscope-us", else the default one, a proxy too.
QString LXAliyunUploadBaseURL(const QString &baseURL);

// The "oss://" URL of the uploaded file, or nullopt with the error.
std::optional<QString> LXAliyunTemporaryOSSURLForFile(const QString &audioPath, const QString &apiKey,
                                                      const QString &baseURL, const QString &model,
                                                      platform::Error *error);

// With `wait` the trimmed transcript (possibly empty); without it an empty text as soon as
// the task is accepted. A transcript document that cannot be fetched or read is an error,
// never an empty transcript: that would pass for silence and lose the recording.
std::optional<QString> LXAliyunFunASRTranscribe(const QString &audioPath, const QString &apiKey,
                                                const QString &baseURL, const QString &model, bool wait,
                                                platform::Error *error);

// The text of a result document: "text", else "output"."text", else the "text" of every
// element of "transcripts" joined without separator; trimmed, possibly empty.
QString LXAliyunTextFromTranscriptionJSON(const QJsonObject &object);

// Compact JSON of the object.
QByteArray LXAliyunJSONData(const QJsonObject &object);
// The top-level object; nullopt without error when the bytes are absent or not an object,
// nullopt with the parser's error when they are not JSON.
std::optional<QJsonObject> LXAliyunJSONDictionary(const std::optional<QByteArray> &bytes,
                                                  platform::Error *error);
// A text as it is, a number as its text form, anything else nullopt.
std::optional<QString> LXAliyunStringValue(const QJsonValue &value);
