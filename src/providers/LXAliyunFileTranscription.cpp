#include "providers/LXAliyunFileTranscription.h"

#include "platform/CancelToken.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "providers/LXHTTPHelpers.h"
#include "providers/LXMultipartBody.h"
#include "providers/LXProviderEndpoints.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXTrimTranscript.h"
#include "settings/LXProviderTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <chrono>
#include <thread>

const QString LXAliyunErrorDomain = QStringLiteral("BrindlecoveAliyun");

namespace {

// The policy request always goes to one of these three region addresses, chosen by
// LXAliyunUploadBaseURL, even when the configured base URL is a proxy.
const QString kDefaultAPIAddress = QStringLiteral("https://dashscope.aliyuncs.com");
const QString kInternationalAPIAddress = QStringLiteral("https://dashscope-intl.aliyuncs.com");
const QString kUSAPIAddress = QStringLiteral("https://dashscope-us.aliyuncs.com");
const QString kDefaultModel = QStringLiteral("fun-asr");
const QString kPrivateACL = QStringLiteral("private");
// The poll loop sleeps 90 × 0.8 s = 72 s at most, and each poll's own request can add up to 20 s
// on top of that.
constexpr int kMaximumPolls = 90;
constexpr auto kPollPause = std::chrono::milliseconds(800);

// Builds a request with only method, URL and timeout set; callers add their own headers
// afterwards.
platform::http::Request request(const QByteArray &method, const QUrl &url, double timeoutSeconds) {
    platform::http::Request request;
    request.method = method;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

// An address named by a reply may carry the voice or be read as the transcript: only a
// secure one, or plain http on this machine (the tests' fakes), is followed.
bool isFollowableReplyURL(const QUrl &url) {
    // Requiring a host rejects relative strings such as "/result.json", which QUrl treats as valid
    // URLs.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && platform::http::isLoopbackHost(url.host()));
}

// Missing, null, array and object values give an empty string, and numbers come back as text, so a
// numeric task_id still works.
QString text(const QJsonObject &object, const QString &key) {
    return LXAliyunStringValue(object.value(key)).value_or(QString());
}

// Records an error only when bytes were present but were not JSON. An absent body or a non-object
// reply leaves the error untouched, so when a caller passes the same error object for both, the
// transport error from the request survives.
std::optional<QJsonObject> parsedReply(const std::optional<QByteArray> &body, platform::Error *error) {
    platform::Error parseError;
    auto object = LXAliyunJSONDictionary(body, &parseError);
    if (!object && !parseError.domain.isEmpty())
        platform::setError(error, parseError);
    return object;
}

std::optional<QString> fetchTranscript(const QString &transcriptionURL, platform::Error *error) {
    // StrictMode leaves a malformed string invalid instead of repairing it, so
    // isFollowableReplyURL refuses it.
    const QUrl url(transcriptionURL, QUrl::StrictMode);
    if (!isFollowableReplyURL(url)) {
        platform::setError(
            error, LXAliyunError(QStringLiteral("阿里 fun-asr 返回的转写结果地址不安全，已拒绝读取。"),
                                 LXProviderErrorServerFailure));
        return std::nullopt;
    }
    platform::Error fetchError;
    const auto body = LXRunDataRequest(request("GET", url, 30), &fetchError);
    if (!body) {
        // Passed on as it is: a 5xx or a lost connection stays passing, so the recording is
        // kept for a retry instead of being taken for silence.
        platform::setError(error, fetchError);
        return std::nullopt;
    }
    platform::Error parseError;
    // A reply that is not JSON, or not a JSON object, is reported as a server failure and never as
    // an empty transcript.
    const auto document = LXAliyunJSONDictionary(body, &parseError);
    if (!document) {
        platform::setError(error, LXAliyunError(QStringLiteral("阿里 fun-asr 转写结果无法解析。"),
                                                LXProviderErrorServerFailure));
        return std::nullopt;
    }
    // An empty result here means the service heard nothing, as opposed to the failures above.
    return LXAliyunTextFromTranscriptionJSON(*document);
}

} // namespace

platform::Error LXAliyunError(const QString &message, qint64 code) {
    return platform::Error(LXAliyunErrorDomain, code,
                           message.isEmpty() ? QStringLiteral("通义千问请求失败") : message);
}

QByteArray LXAliyunJSONData(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An absent body returns nullopt with no error, which lets callers keep the request error that
// explains the absence.
std::optional<QJsonObject> LXAliyunJSONDictionary(const std::optional<QByteArray> &bytes,
                                                  platform::Error *error) {
    if (!bytes)
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        platform::setError(
            error, platform::Error(platform::json::kErrorDomain, parseError.error, parseError.errorString()));
        return std::nullopt;
    }
    // Arrays and scalars are not errors, so callers see them as a reply with no usable fields.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> LXAliyunStringValue(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

QString LXAliyunUploadBaseURL(const QString &baseURL) {
    // The host is lowercased before matching, so "DashScope-Intl" counts. Matching is by
    // substring, and an empty or unrelated host falls through to the default address.
    const QString host = QUrl(LXAliyunTrimmedBaseURL(baseURL, kDefaultAPIAddress)).host().toLower();
    if (host.contains(QLatin1String("dashscope-intl")))
        return kInternationalAPIAddress;
    if (host.contains(QLatin1String("dashscope-us")))
        return kUSAPIAddress;
    return kDefaultAPIAddress;
}

std::optional<QString> LXAliyunTemporaryOSSURLForFile(const QString &audioPath, const QString &apiKey,
                                                      const QString &baseURL, const QString &model,
                                                      platform::Error *error) {
    QUrl policyURL = LXEndpointURL(LXAliyunUploadBaseURL(baseURL), QStringLiteral("/api/v1/uploads"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("getPolicy"));
    // An empty model falls back to the same default that the submission uses, so the policy and
    // the task name the same model.
    query.addQueryItem(QStringLiteral("model"), model.isEmpty() ? kDefaultModel : model);
    policyURL.setQuery(query);
    auto policyRequest = request("GET", policyURL, 20);
    // A rejected key stops the upload before any request is sent.
    if (!LXSetBearerAuthorization(policyRequest, apiKey, error))
        return std::nullopt;
    policyRequest.setHeader("Content-Type", "application/json");
    platform::Error requestError;
    const auto reply = parsedReply(LXRunDataRequest(policyRequest, &requestError), &requestError);
    const QJsonValue data = reply ? reply->value(QLatin1String("data")) : QJsonValue();
    // A failed request gives no reply and therefore no data object, so this one check covers
    // transport errors, unparsable replies and replies without "data".
    if (!data.isObject()) {
        // The underlying transport or parse error is preferred when there is one; otherwise the
        // generic policy failure is reported.
        platform::setError(error, !requestError.domain.isEmpty()
                                      ? requestError
                                      : LXAliyunError(QStringLiteral("阿里临时文件上传凭证获取失败。"),
                                                      LXProviderErrorServerFailure));
        return std::nullopt;
    }
    const QJsonObject policy = data.toObject();
    const QString uploadHost = text(policy, QStringLiteral("upload_host"));
    const QString uploadDirectory = text(policy, QStringLiteral("upload_dir"));
    if (uploadHost.isEmpty() || uploadDirectory.isEmpty()) {
        platform::setError(
            error, LXAliyunError(QStringLiteral("阿里临时文件上传凭证缺少 upload_host 或 upload_dir。"),
                                 LXProviderErrorServerFailure));
        return std::nullopt;
    }
    // upload_host is used as the whole POST URL, so it must be an absolute URL with a scheme.
    const QUrl uploadURL(uploadHost, QUrl::StrictMode);
    if (!isFollowableReplyURL(uploadURL)) {
        platform::setError(error, LXAliyunError(QStringLiteral("阿里临时文件上传地址不安全，录音未上传。"),
                                                LXProviderErrorServerFailure));
        return std::nullopt;
    }
    const QString acl = text(policy, QStringLiteral("x_oss_object_acl"));
    // An absent ACL is accepted because the form always sends "private"; only an explicit
    // different value is refused.
    if (!acl.isEmpty() && acl != kPrivateACL) {
        platform::setError(
            error,
            LXAliyunError(QStringLiteral("阿里临时文件上传凭证要求公开录音（%1），录音未上传。").arg(acl),
                          LXProviderErrorServerFailure));
        return std::nullopt;
    }

    QFile file(audioPath);
    // An unreadable recording is reported as a missing item rather than a server failure, so
    // callers can tell it apart from service errors.
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setError(error, LXBrindlecoveError(LXProviderErrorMissingItem,
                                                     QStringLiteral("录音文件不存在或无法读取。")));
        return std::nullopt;
    }
    // The whole recording is read into memory and copied into the form body.
    const QByteArray audio = file.readAll();
    QString fileName = QFileInfo(audioPath).fileName();
    if (fileName.isEmpty())
        fileName = QStringLiteral("brindlecove.wav");
    // For upload_dir "d" and file "a.wav" the key is "d/<uuid>-a.wav". A fresh UUID on every call
    // keeps repeated uploads of the same name from sharing a key.
    const QString objectKey =
        QStringLiteral("%1/%2-%3").arg(uploadDirectory, platform::newUuidString(), fileName);

    const QString boundary = LXNewMultipartBoundary(QStringLiteral("Brindlecove-Aliyun-Upload"));
    // Policy fields that are missing are sent as empty strings, and the service decides whether to
    // accept them.
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("OSSAccessKeyId"), text(policy, QStringLiteral("oss_access_key_id"))},
        {QStringLiteral("Signature"), text(policy, QStringLiteral("signature"))},
        {QStringLiteral("policy"), text(policy, QStringLiteral("policy"))},
        {QStringLiteral("x-oss-object-acl"), kPrivateACL},
        {QStringLiteral("x-oss-forbid-overwrite"), text(policy, QStringLiteral("x_oss_forbid_overwrite"))},
        {QStringLiteral("key"), objectKey},
        {QStringLiteral("success_action_status"), QStringLiteral("200")},
    };
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!LXAppendField(body, boundary, name, value, error))
            return std::nullopt;
    }
    // The file part follows all the other fields, and only then is the closing boundary written.
    if (!LXAppendDataFile(body, boundary, QStringLiteral("file"), fileName,
                          LXAudioContentTypeForURL(fileName), audio, error))
        return std::nullopt;
    LXAppendClosingBoundary(body, boundary);
    auto uploadRequest = request("POST", uploadURL, 60);
    uploadRequest.setHeader("Content-Type", LXMultipartContentType(boundary));
    // Only success or failure of the upload matters here; the reply body is not read.
    if (!LXRunRequest(uploadRequest, body, error))
        return std::nullopt;
    // The submission below refers to the upload by this key and sets the OssResourceResolve header
    // alongside it.
    return QStringLiteral("oss://") + objectKey;
}

// Sources are tried in order and the first non-empty text wins. For example,
// {"transcripts":[{"text":"ab"},{"text":"cd"}]} yields "abcd", and a "transcripts" value that is
// not an array yields "".
QString LXAliyunTextFromTranscriptionJSON(const QJsonObject &object) {
    if (const QString top = text(object, QStringLiteral("text")); !top.isEmpty())
        return LXTrimTranscript(top);
    if (const QJsonValue output = object.value(QLatin1String("output")); output.isObject()) {
        if (const QString inner = text(output.toObject(), QStringLiteral("text")); !inner.isEmpty())
            return LXTrimTranscript(inner);
    }
    QString joined;
    for (const QJsonValue &element : object.value(QLatin1String("transcripts")).toArray()) {
        if (element.isObject())
            joined += text(element.toObject(), QStringLiteral("text"));
    }
    return LXTrimTranscript(joined);
}

std::optional<QString> LXAliyunFunASRTranscribe(const QString &audioPath, const QString &apiKey,
                                                const QString &baseURL, const QString &model, bool wait,
                                                platform::Error *error) {
    // An empty base URL falls back to the provider table's transcribe address. The upload step
    // then maps this base to a region address of its own.
    const QString base = LXAliyunTrimmedBaseURL(
        baseURL, LXProviderBaseURL(QStringLiteral("aliyun-qwen"), QStringLiteral("transcribe")));
    const auto fileURL = LXAliyunTemporaryOSSURLForFile(audioPath, apiKey, base, model, error);
    if (!fileURL)
        return std::nullopt;

    const QJsonObject submission{
        {QStringLiteral("model"), model.isEmpty() ? kDefaultModel : model},
        {QStringLiteral("input"), QJsonObject{{QStringLiteral("file_urls"), QJsonArray{*fileURL}}}},
        {QStringLiteral("parameters"), QJsonObject()},
    };
    auto submitRequest =
        request("POST", LXEndpointURL(base, QStringLiteral("/api/v1/services/audio/asr/transcription")), 30);
    // The key has already passed the authorization check in the upload step, so the result is not
    // checked again here.
    LXSetBearerAuthorization(submitRequest, apiKey, nullptr);
    submitRequest.setHeader("Content-Type", "application/json");
    // With the async header the service answers with a task_id straight away instead of holding
    // the connection until the transcription is done.
    submitRequest.setHeader("X-DashScope-Async", "enable");
    submitRequest.setHeader("X-DashScope-OssResourceResolve", "enable");
    platform::Error requestError;
    const auto submitted =
        parsedReply(LXRunRequest(submitRequest, LXAliyunJSONData(submission), &requestError), &requestError);
    const QString taskIdentifier =
        submitted ? text(submitted->value(QLatin1String("output")).toObject(), QStringLiteral("task_id"))
                  : QString();
    // A missing task_id is reported with the request or parse error when there is one, otherwise
    // with the generic message.
    if (taskIdentifier.isEmpty()) {
        platform::setError(error, !requestError.domain.isEmpty()
                                      ? requestError
                                      : LXAliyunError(QStringLiteral("阿里 fun-asr 没有返回 task_id。"),
                                                      LXProviderErrorServerFailure));
        return std::nullopt;
    }
    // Without wait the caller gets an empty text once the task is accepted, and the transcript is
    // never collected.
    if (!wait)
        return QStringLiteral("");

    const QUrl pollURL = LXEndpointURL(base, QStringLiteral("/api/v1/tasks/") + taskIdentifier);
    for (int poll = 0; poll < kMaximumPolls; ++poll) {
        // The pause comes before every poll, including the first, because the task was only just
        // submitted.
        std::this_thread::sleep_for(kPollPause);
        // A dictation given up meanwhile stops here rather than after 90 refused polls.
        if (const auto token = platform::CancelToken::current(); token && token->isCancelled()) {
            platform::setError(error, platform::http::transportError(platform::http::kCancelled, {}));
            return std::nullopt;
        }
        auto pollRequest = request("GET", pollURL, 20);
        LXSetBearerAuthorization(pollRequest, apiKey, nullptr);
        platform::Error pollError;
        // A failed poll or an unreadable reply leaves the status empty and the loop goes on
        // polling, so one transient error does not end the wait; pollError itself is dropped.
        const auto reply = parsedReply(LXRunDataRequest(pollRequest, &pollError), &pollError);
        const QJsonObject output = reply ? reply->value(QLatin1String("output")).toObject() : QJsonObject();
        const QString status = text(output, QStringLiteral("task_status"));
        if (status == QLatin1String("FAILED") || status == QLatin1String("CANCELED")) {
            platform::setError(error, LXAliyunError(QStringLiteral("阿里 fun-asr 任务失败：%1").arg(status),
                                                    LXProviderErrorServerFailure));
            return std::nullopt;
        }
        // Any other status, such as an empty one or one still in progress, uses up one of the 90
        // polls.
        if (status != QLatin1String("SUCCEEDED"))
            continue;
        const QJsonArray results = output.value(QLatin1String("results")).toArray();
        // Only one file was submitted, so only the first result is read; an empty results array
        // reads as an empty object.
        const QJsonObject first = results.isEmpty() ? QJsonObject() : results.first().toObject();
        if (text(first, QStringLiteral("subtask_status")) == QLatin1String("FAILED")) {
            const QString message = text(first, QStringLiteral("message"));
            platform::setError(
                error,
                LXAliyunError(message.isEmpty() ? QStringLiteral("阿里 fun-asr 子任务失败。") : message,
                              LXProviderErrorServerFailure));
            return std::nullopt;
        }
        const QString transcriptionURL = text(first, QStringLiteral("transcription_url"));
        // With no transcription_url, the transcript is looked for inline in "output" using the
        // same rules as a fetched document.
        if (transcriptionURL.isEmpty())
            return LXAliyunTextFromTranscriptionJSON(output);
        return fetchTranscript(transcriptionURL, error);
    }
    // Reached only after all 90 polls end without a final status, and reported as a timeout rather
    // than a server failure.
    platform::setError(error,
                       LXAliyunError(QStringLiteral("阿里 fun-asr 转写等待超时。"), LXProviderErrorTimedOut));
    return std::nullopt;
}
