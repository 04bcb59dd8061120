/*
 * Sends a recording to an OpenAI-compatible transcription endpoint as one multipart POST and reads
 * the transcript from the JSON reply. LXUploadForTranscription drives the whole path. It checks
 * that the file can be read, asks the transport plan whether to try Ogg Opus, and encodes into a
 * fresh temporary session folder. It then uploads through LXPostTranscriptionUpload and retries
 * once with the original WAV on a 415. Afterwards it removes the folder, records diagnostics and
 * parses the reply with LXTranscriptFromUploadReply. The outcome of an Ogg upload is reported to
 * LXAudioStrategy as a success or a rejection for the provider and model.
 */
#include "providers/LXOpenAICompatibleUpload.h"

#include "audio/LXAudioStrategy.h"
#include "audio/LXOpusEncoder.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "providers/LXHTTPHelpers.h"
#include "providers/LXMultipartBody.h"
#include "providers/LXProviderErrors.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Only this status triggers the WAV retry; any other failure is returned as it is.
constexpr qint64 kUnsupportedMediaType = 415;
const QString kRejectedReason = QStringLiteral("provider_rejected_opus");
const QString kEncoderFailedReason = QStringLiteral("opus_encoder_failed");

// The result of one upload: a reply body, or no body with the error filled in. The two are kept
// together so a second attempt can replace the first whole.
struct UploadAttempt {
    std::optional<QByteArray> body;
    platform::Error error;
};

UploadAttempt upload(const QString &filePath, const LXTranscriptionUploadForm &form) {
    UploadAttempt attempt;
    attempt.body = LXPostTranscriptionUpload(filePath, form, QStringLiteral("Brindlecove"), &attempt.error);
    return attempt;
}

// A diagnostic for falling back from Ogg Opus to WAV. Callers add the fields specific to the
// reason before recording it.
QVariantMap fallbackEvent(const LXTranscriptionUploadForm &form, const QString &reason) {
    return {
        {QStringLiteral("event"), QStringLiteral("transcribe_transport_fallback")},
        {QStringLiteral("provider"), form.provider},
        {QStringLiteral("model"), form.model},
        {QStringLiteral("requestedTransport"), LXAudioTransportOggOpus},
        {QStringLiteral("actualTransport"), LXAudioTransportPCMWAV},
        {QStringLiteral("fallbackUsed"), true},
        {QStringLiteral("fallbackReason"), reason},
    };
}

} // namespace

std::optional<QByteArray> LXPostTranscriptionUpload(const QString &filePath,
                                                    const LXTranscriptionUploadForm &form,
                                                    const QString &boundaryPrefix, platform::Error *error) {
    platform::http::Request request;
    request.method = "POST";
    request.url = LXEndpointURL(form.baseURL, QStringLiteral("/v1/audio/transcriptions"));
    request.timeoutSeconds = form.timeoutSeconds;
    // The key is sent only when set. A key that LXSetBearerAuthorization refuses ends the call
    // before any body is built.
    if (!form.key.isEmpty() && !LXSetBearerAuthorization(request, form.key, error))
        return std::nullopt;
    const QString boundary = LXNewMultipartBoundary(boundaryPrefix);
    request.setHeader("Content-Type", LXMultipartContentType(boundary));

    QByteArray body;
    // Fields are appended in a fixed order with the file last. The && chain stops at the first
    // refused name, and the append that failed has already set the error.
    bool ok = LXAppendField(body, boundary, QStringLiteral("model"), form.model, error) &&
              LXAppendField(body, boundary, QStringLiteral("language"), form.language, error) &&
              LXAppendField(body, boundary, QStringLiteral("response_format"), QStringLiteral("json"), error);
    if (ok && !form.prompt.isEmpty())
        ok = LXAppendField(body, boundary, QStringLiteral("prompt"), form.prompt, error);
    if (ok && !form.temperature.isEmpty())
        ok = LXAppendField(body, boundary, QStringLiteral("temperature"), form.temperature, error);
    if (ok)
        ok = LXAppendFile(body, boundary, QStringLiteral("file"), filePath, error);
    if (!ok)
        return std::nullopt;
    LXAppendClosingBoundary(body, boundary);
    return LXRunRequest(request, body, error);
}

QString LXTranscriptFromUploadReply(const QByteArray &body, platform::Error *error) {
    // document.object() is empty when the reply is not an object, so "text" is then undefined and
    // the check below catches both cases.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue text = document.object().value(QStringLiteral("text"));
    if (!document.isObject() || !text.isString()) {
        platform::setError(
            error,
            LXBrindlecoveError(LXProviderErrorServerFailure,
                               QStringLiteral("转写服务返回了无法识别的结果，录音已保留，可稍后重试。")));
        return {};
    }
    const QString transcript = platform::trimmed(text.toString());
    // Maps a null trim result to the empty text, so in this function a null return always comes
    // with an error.
    return transcript.isNull() ? QStringLiteral("") : transcript;
}

QString LXUploadForTranscription(const QString &audioPath, const LXTranscriptionUploadForm &form,
                                 platform::Error *error) {
    // An unreadable recording would go out as an empty file part, and a service answering
    // it with an empty text would make a lost recording look like silence.
    if (QFile file(audioPath); !file.open(QIODevice::ReadOnly)) {
        platform::setError(error, LXBrindlecoveError(LXProviderErrorMissingItem,
                                                     QStringLiteral("录音文件不存在或无法读取。")));
        return {};
    }
    // The plan is worked out on each call from the provider, the model and whether the encoder is
    // available. Only its actualTransport decides whether encoding is tried here.
    const LXAudioTransportPlan plan =
        LXAudioStrategy::plan(form.provider, form.model, false, LXOpusEncoder::isAvailable());
    QString uploadPath = audioPath;
    QString folder;
    bool oggSent = false;
    bool encoderFailed = false;
    if (plan.actualTransport == LXAudioTransportOggOpus) {
        folder = LXAudioStrategy::createTemporarySessionDirectory(platform::newUuidString());
        platform::Error encoderError;
        const QString oggPath = QDir(folder).filePath(QStringLiteral("transcription-upload.ogg"));
        // A folder that could not be created counts as an encoder failure too. In that case
        // encoderError is never filled, so its default code goes into the event.
        if (!folder.isEmpty() && LXOpusEncoder::encodeAudio(audioPath, oggPath,
                                                            {{QStringLiteral("PROVIDER"), form.provider},
                                                             {QStringLiteral("MODEL"), form.model}},
                                                            nullptr, &encoderError)) {
            uploadPath = oggPath;
            oggSent = true;
        } else {
            encoderFailed = true;
            QVariantMap event = fallbackEvent(form, kEncoderFailedReason);
            event.insert(QStringLiteral("errorCode"), encoderError.code);
            LXAudioStrategy::recordDiagnostic(event);
        }
    }

    UploadAttempt attempt = upload(uploadPath, form);
    bool rejected = false;
    // Only an Ogg upload that failed with 415 is retried, and only once, with the original WAV.
    // The rejection is marked for the provider and model, and the second attempt's result replaces
    // the first.
    if (oggSent && !attempt.body && attempt.error.code == kUnsupportedMediaType) {
        rejected = true;
        LXAudioStrategy::markOpusRejected(form.provider, form.model, kRejectedReason);
        attempt = upload(audioPath, form);
        QVariantMap event = fallbackEvent(form, kRejectedReason);
        event.insert(QStringLiteral("fallbackStage"), QStringLiteral("transcribe_transport"));
        event.insert(QStringLiteral("httpStatus"), kUnsupportedMediaType);
        event.insert(QStringLiteral("transportAttemptCount"), 2);
        LXAudioStrategy::recordDiagnostic(event);
    } else if (oggSent && attempt.body) {
        LXAudioStrategy::markOpusSuccess(form.provider, form.model);
    }

    // Cleanup runs before the reply is inspected, so the temporary folder is removed whether the
    // upload succeeded or not. With no folder, the diagnostic reports not_created.
    const QVariantMap cleanup = folder.isEmpty()
                                    ? QVariantMap{{QStringLiteral("result"), QStringLiteral("not_created")}}
                                    : LXAudioStrategy::removeTemporarySessionDirectory(folder);
    // Example: the plan chose Ogg, the encoder succeeded and the server answered 415. Then
    // rejected is true, actualTransport is PCM WAV and fallbackReason is provider_rejected_opus,
    // even though the plan itself used no fallback.
    const bool fallbackUsed = rejected || encoderFailed || plan.fallbackUsed;
    LXAudioStrategy::recordDiagnostic({
        {QStringLiteral("event"), QStringLiteral("audio_transport_complete")},
        {QStringLiteral("provider"), form.provider},
        {QStringLiteral("model"), form.model},
        {QStringLiteral("requestedTransport"), plan.requestedTransport},
        {QStringLiteral("actualTransport"),
         oggSent && !rejected ? LXAudioTransportOggOpus : LXAudioTransportPCMWAV},
        {QStringLiteral("fallbackUsed"), fallbackUsed ? 1 : 0},
        {QStringLiteral("fallbackReason"), rejected        ? kRejectedReason
                                           : encoderFailed ? kEncoderFailedReason
                                                           : plan.fallbackReason},
        {QStringLiteral("audioArchiveFormat"), plan.archiveFormat},
        {QStringLiteral("opusCapabilityState"), plan.opusCapabilityState},
        {QStringLiteral("tempCleanupResult"), cleanup},
    });

    // The upload's own error is passed on unchanged; the recording file is left in place.
    if (!attempt.body) {
        platform::setError(error, attempt.error);
        return {};
    }
    return LXTranscriptFromUploadReply(*attempt.body, error);
}
