/*
 * Runs one small real request per provider family to check the settings being edited, blocking the
 * caller throughout. LXTestTranscribeConnection canonicalizes and trims its inputs and answers the
 * local engines with a health probe or runtime check. Otherwise it validates key, base URL and
 * model, then dispatches to the realtime Aliyun, file Aliyun, Volcengine or OpenAI-compatible
 * upload path, each fed the silent PCM from LXAliyunSilentPCMData. The upload path also writes the
 * Opus capability record and diagnostic events through LXAudioStrategy, so the order of Ogg
 * attempt, 415 check, WAV retry and reply parsing decides what the record learns.
 * LXTestChatConnection posts a tiny chat completion and accepts any reply that holds a message.
 */
#include "providers/LXConnectionTests.h"

#include "audio/LXAudioStrategy.h"
#include "audio/LXOpusEncoder.h"
#include "audio/LXPCM16WAV.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "providers/LXAliyunFileTranscription.h"
#include "providers/LXAliyunOneShotTranscription.h"
#include "providers/LXHTTPHelpers.h"
#include "providers/LXOpenAICompatibleUpload.h"
#include "providers/LXPolishPayload.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXRealtimeFileTranscription.h"
#include "providers/LXRecognizerPredicates.h"
#include "providers/LXTranscriptionTransports.h"
#include "settings/LXProviderTable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// An 8-second cap on the health probe, well under the 20-second reply limit of the upload and chat
// tests, so a dead engine fails sooner.
constexpr double kLocalAHealthTimeoutSeconds = 8;
// Compared with the code the Ogg upload reports. Only this code counts as the service refusing
// Opus; any other Ogg upload failure ends the test without a WAV retry.
constexpr qint64 kUnsupportedMediaType = 415;
// Fallback reasons for the diagnostic events; the rejection reason is also handed to
// markOpusRejected with the capability record.
const QString kRejectedReason = QStringLiteral("provider_rejected_opus");
const QString kEncoderFailedReason = QStringLiteral("opus_encoder_failed");

// Sets a settings-test error and returns false, so each check can end with a single return
// fail(...).
bool fail(platform::Error *error, const QString &message, qint64 code) {
    platform::setError(error, LXSettingsTestError(message, code));
    return false;
}

// The streaming tests pass on any transcript, even an empty one, and on an end without an
// error; the error stays in the out-parameter either way.
bool streamingPassed(const std::optional<QString> &transcript, const platform::Error &failure,
                     platform::Error *error) {
    if (transcript || failure.domain.isEmpty())
        return true;
    platform::setError(error, failure);
    return false;
}

// Passes on any 2xx reply with a non-empty body; an empty 2xx body gives false with no error set.
// LXRunDataRequest reports a refused connection as the bare transport error, not as the
// engine-not-running message of LXRunRequest.
bool localEngineAHealthy(const QString &baseURL, platform::Error *error) {
    platform::http::Request request;
    request.url = LXEndpointURL(baseURL.isEmpty() ? QStringLiteral("http://127.0.0.1:8765") : baseURL,
                                QStringLiteral("/health"));
    request.timeoutSeconds = kLocalAHealthTimeoutSeconds;
    // Whatever holds the port answers, and it may not be the engine.
    request.maxReplyBytes = platform::http::kProbeMaxReplyBytes;
    const auto body = LXRunDataRequest(request, error);
    return body && !body->isEmpty();
}

bool aliyunRealtimePassed(const QString &key, const QString &baseURL, const QString &model,
                          platform::Error *error) {
    // The stream's error goes to a local so that streamingPassed can decide whether it reaches the
    // caller.
    platform::Error failure;
    const auto transcript =
        LXAliyunRealtimeTranscribePCM(LXAliyunSilentPCMData(), key, baseURL, model, &failure);
    return streamingPassed(transcript, failure, error);
}

// Only that the temporary upload worked and the task was accepted; the task is not awaited.
bool aliyunFileTaskAccepted(const QString &key, const QString &baseURL, const QString &model,
                            platform::Error *error) {
    // A UUID in the name keeps concurrent tests from sharing one temporary WAV. The file is
    // removed once the submission returns, whether or not the task was accepted.
    const QString path =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("brindlecove-aliyun-test-%1.wav").arg(platform::newUuidString()));
    if (!LXWritePCM16WAV(LXAliyunSilentPCMData(), QUrl::fromLocalFile(path), error))
        return false;
    const auto accepted = LXAliyunFunASRTranscribe(path, key, baseURL, model, false, error);
    QFile::remove(path);
    return accepted.has_value();
}

bool volcenginePassed(const QString &key, const QString &baseURL, const QString &model,
                      platform::Error *error) {
    // The App ID is the saved one: an edited but unsaved field is not what a dictation uses.
    if (LXVolcengineLegacyAppIDMissing(key))
        return fail(error, QStringLiteral("使用旧版 Access Token 时还需要填写同一语音应用的 APP ID。"),
                    LXProviderErrorMissingKey);
    // Same silent PCM and the same streamingPassed verdict as the Aliyun realtime test, sent with
    // the saved App ID.
    platform::Error failure;
    const auto transcript = LXVolcengineRealtimeTranscribePCM(
        LXAliyunSilentPCMData(), LXVolcengineConfiguredAppID(), key, baseURL, model, {}, {}, &failure);
    return streamingPassed(transcript, failure, error);
}

// Fields shared by both diagnostic events of the upload test; the requested transport is always
// Ogg Opus because uploadPassed always tries Ogg first.
QVariantMap uploadEvent(const QString &event, const LXTranscriptionUploadForm &form) {
    return {{QStringLiteral("event"), event},
            {QStringLiteral("provider"), platform::orEmpty(form.provider)},
            {QStringLiteral("model"), form.model},
            {QStringLiteral("requestedTransport"), LXAudioTransportOggOpus}};
}

// Ogg first whatever the transport plan says, so that a passing test teaches the plan what
// the service accepts; the WAV when the encoder fails or the service answers 415.
bool uploadPassed(const LXTranscriptionUploadForm &form, platform::Error *error) {
    // Both files live in one per-test folder, so the single removeTemporarySessionDirectory call
    // near the end clears the WAV and the Ogg together.
    const QString folder = LXAudioStrategy::createTemporarySessionDirectory(
        QStringLiteral("connection-test-%1").arg(platform::newUuidString()));
    if (folder.isEmpty())
        return fail(error, QStringLiteral("无法创建连接测试临时目录。"), LXProviderErrorLocalFailure);
    const QString wavPath = QDir(folder).filePath(QStringLiteral("brindlecove-test.wav"));
    const QString oggPath = QDir(folder).filePath(QStringLiteral("brindlecove-test.ogg"));

    // failure collects the error reported if the test fails, and reply stays empty until an upload
    // returns a body. If writing the WAV fails, its error stays here, no upload runs, and the test
    // fails with it.
    platform::Error failure;
    std::optional<QByteArray> reply;
    bool encoded = false;
    bool rejected = false;
    if (LXWritePCM16WAV(LXAliyunSilentPCMData(), QUrl::fromLocalFile(wavPath), &failure)) {
        platform::Error encoderError;
        // The encoder reads the WAV just written and writes the Ogg, tagging it with the provider
        // and model.
        encoded = LXOpusEncoder::encodeAudio(wavPath, oggPath,
                                             {{QStringLiteral("PROVIDER"), platform::orEmpty(form.provider)},
                                              {QStringLiteral("MODEL"), form.model}},
                                             nullptr, &encoderError);
        if (encoded) {
            reply = LXPostTranscriptionUpload(oggPath, form, QStringLiteral("Brindlecove-Test"), &failure);
            // Only a failed Ogg upload with code 415 counts as rejection. The capability record is
            // marked and the 415 error dropped, so the WAV attempt alone decides the outcome.
            rejected = !reply && failure.code == kUnsupportedMediaType;
            if (rejected) {
                LXAudioStrategy::markOpusRejected(form.provider, form.model, kRejectedReason);
                failure = {};
            }
        } else {
            // The encoder error becomes the candidate failure and is logged as a fallback event
            // with its code before the WAV is tried.
            failure = encoderError;
            QVariantMap event = uploadEvent(QStringLiteral("connection_test_transport_fallback"), form);
            event.insert(QStringLiteral("actualTransport"), LXAudioTransportPCMWAV);
            event.insert(QStringLiteral("fallbackReason"), kEncoderFailedReason);
            event.insert(QStringLiteral("errorCode"), encoderError.code);
            LXAudioStrategy::recordDiagnostic(event);
        }
        if (!encoded || rejected) {
            // A fresh error object lets the retry tell a real failure (non-empty domain) or a
            // success (reply present) from an untouched out-parameter. Only then does it replace
            // failure, so an encoder error survives a retry that leaves neither.
            platform::Error uploadError;
            reply =
                LXPostTranscriptionUpload(wavPath, form, QStringLiteral("Brindlecove-Test"), &uploadError);
            if (!uploadError.domain.isEmpty() || reply)
                failure = uploadError;
        }
    }
    // The reply must be what a real transcription accepts: a web page answering 200 at a
    // wrong address is no working recognizer, and must not teach the Opus record either.
    const bool passed = reply && !LXTranscriptFromUploadReply(*reply, &failure).isNull();
    // Success is recorded only for an Ogg upload that passed on its own; a pass through the WAV
    // fallback says nothing about Opus.
    if (passed && encoded && !rejected)
        LXAudioStrategy::markOpusSuccess(form.provider, form.model);

    // The closing event names the transport that gave the answer and why, with an empty
    // fallbackReason when Ogg was used. The folder-removal result goes into the same event, so
    // cleanup runs on every path past folder creation.
    const bool wav = !encoded || rejected;
    QVariantMap event = uploadEvent(QStringLiteral("connection_test_audio_transport"), form);
    event.insert(QStringLiteral("actualTransport"), wav ? LXAudioTransportPCMWAV : LXAudioTransportOggOpus);
    event.insert(QStringLiteral("fallbackUsed"), wav);
    event.insert(QStringLiteral("fallbackReason"), rejected   ? kRejectedReason
                                                   : !encoded ? kEncoderFailedReason
                                                              : QStringLiteral(""));
    event.insert(QStringLiteral("tempCleanupResult"),
                 LXAudioStrategy::removeTemporarySessionDirectory(folder));
    LXAudioStrategy::recordDiagnostic(event);

    // The collected error reaches the caller only on failure; a pass leaves the out-parameter
    // alone.
    if (!passed)
        platform::setError(error, failure);
    return passed;
}

} // namespace

bool LXTestTranscribeConnection(const QString &provider, const QString &apiKey, const QString &baseURL,
                                const QString &model, platform::Error *error,
                                const LXConnectionTestLimits &limits) {
    // Every later branch sees the canonical identifier, the trimmed base URL and model, and the
    // key as normalized for that provider.
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    const QString base = platform::trimmed(platform::orEmpty(baseURL));
    const QString trimmedModel = platform::trimmed(platform::orEmpty(model));
    const QString key = LXNormalizedProviderAPIKey(canonical, apiKey);

    // This identifier passes at once, with no request and before any key, base URL or model check.
    if (canonical == QLatin1String("apple-speech"))
        return true;
    // Local engines are handled before the key, base URL and model rules, so they pass without a
    // key. Engine A probes the trimmed base URL; engine B falls back to LXLocalBModelID1 when no
    // model is given.
    if (LXProviderIsLocalA(canonical))
        return localEngineAHealthy(base, error);
    if (LXProviderIsLocalB(canonical))
        return LXCurrentTranscriptionTransports().localEngineBRuntimeCheck(
            trimmedModel.isEmpty() ? LXLocalBModelID1 : trimmedModel, error);

    const bool volcengine = LXProviderIsVolcengineDoubao(canonical);
    // Remote providers need a usable key, a base URL and a model, checked in that order; the first
    // one missing decides the message.
    if (!LXProviderAPIKeyLooksUsable(canonical, key))
        return fail(error,
                    volcengine ? QStringLiteral("请先填写豆包新版 API Key，或旧版语音应用的 Access Token。")
                               : QStringLiteral("请先填写有效的转写 Key。"),
                    LXProviderErrorMissingKey);
    if (base.isEmpty())
        return fail(error, QStringLiteral("请先填写转写 Base URL。"), LXProviderErrorUnusableInput);
    if (trimmedModel.isEmpty())
        return fail(error, QStringLiteral("请先填写转写模型。"), LXProviderErrorUnusableInput);

    // Aliyun splits by model: realtime models stream silence, while the others only submit a file
    // task.
    if (LXProviderIsAliyunQwen(canonical))
        return LXAliyunTranscribeModelUsesRealtime(trimmedModel)
                   ? aliyunRealtimePassed(key, base, trimmedModel, error)
                   : aliyunFileTaskAccepted(key, base, trimmedModel, error);
    if (volcengine)
        return volcenginePassed(key, base, trimmedModel, error);

    // Every other provider goes through the OpenAI-compatible upload with a fixed language and
    // prompt. Only the reply wait comes from limits.
    LXTranscriptionUploadForm form;
    form.provider = canonical;
    form.key = key;
    form.baseURL = base;
    form.model = trimmedModel;
    form.language = QStringLiteral("zh");
    form.prompt = QStringLiteral("Brindlecove connection test.");
    form.timeoutSeconds = limits.replyTimeoutSeconds;
    return uploadPassed(form, error);
}

bool LXTestChatConnection(const QString &provider, const QString &apiKey, const QString &baseURL,
                          const QString &model, platform::Error *error,
                          const LXConnectionTestLimits &limits) {
    // The lower-cased identifier chooses the custom-provider branch, the chat path and the
    // low-latency options. The built-in base URL lookup gets the identifier as passed.
    const QString lowered = platform::orEmpty(provider).toLower();
    // A built-in provider's key only ever goes to its own address.
    const QString base =
        platform::trimmed(LXProviderIsCustom(lowered) ? platform::orEmpty(baseURL)
                                                      : LXProviderBaseURL(provider, QStringLiteral("chat")));
    const QString trimmedModel = platform::trimmed(platform::orEmpty(model));
    const QString key = platform::trimmed(platform::orEmpty(apiKey));
    if (key.isEmpty())
        return fail(error, QStringLiteral("请先填写润色 Key。"), LXProviderErrorMissingKey);
    if (base.isEmpty())
        return fail(error, QStringLiteral("请先填写润色 Base URL。"), LXProviderErrorUnusableInput);
    if (trimmedModel.isEmpty())
        return fail(error, QStringLiteral("请先填写润色模型。"), LXProviderErrorUnusableInput);

    platform::http::Request request;
    request.method = "POST";
    request.url = LXEndpointURL(base, LXChatCompletionsPathForProvider(lowered));
    request.timeoutSeconds = limits.replyTimeoutSeconds;
    if (!LXSetBearerAuthorization(request, key, error))
        return false;
    request.setHeader("Content-Type", "application/json");
    const QJsonArray messages{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                          {QStringLiteral("content"),
                                           QStringLiteral("You are a connection test. Reply with OK only.")}},
                              QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                          {QStringLiteral("content"), QStringLiteral("OK")}}};
    // Temperature 0 and an 8-token cap keep the reply tiny. The provider's low-latency options are
    // merged into this same object before it is serialized.
    QJsonObject payload{{QStringLiteral("model"), trimmedModel},
                        {QStringLiteral("temperature"), 0},
                        {QStringLiteral("max_tokens"), 8},
                        {QStringLiteral("messages"), messages}};
    LXApplyProviderLowLatencyOptions(payload, lowered);

    // LXRunRequest turns a non-2xx status into the status-reason error, and a refused loopback
    // connection on port 8765 into the local engine A message.
    const auto body = LXRunRequest(request, QJsonDocument(payload).toJson(QJsonDocument::Compact), error);
    if (!body)
        return false;
    // Any text passes, "OK" or not; what must come back is a chat completion with a message.
    const auto reply = LXChatReplyObject(*body, error);
    if (!reply)
        return false;
    // A parsed reply without a message is reported as a server failure that points at the base
    // URL. This catches a wrong address that still answers JSON.
    if (!LXChatReplyMessage(*reply)) {
        platform::setError(
            error, LXBrindlecoveError(LXProviderErrorServerFailure,
                                      QStringLiteral("润色服务的回复不是对话补全结果，请检查 Base URL。")));
        return false;
    }
    return true;
}
