/*
 * Talks JSON over HTTP to the authorization service. performRequest refuses any URL other than
 * HTTPS, or plain HTTP to a loopback host. It sends the request on the utility queue with the
 * client's cancel token and turns the reply into either a JSON object or an error. The result is
 * then posted to the main thread. The destructor cancels that token, and each posted completion
 * checks it first, so none runs once the client is destroyed.
 */
#include "app/LXAuthorizationAPIClient.h"

#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/Queues.h"
#include "platform/Text.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Compared case-insensitively; QUrl::host() gives an IPv6 address without brackets, so "::1"
// matches.
bool isLoopbackHost(const QString &host) {
    const QString lower = host.toLower();
    return lower == QLatin1String("127.0.0.1") || lower == QLatin1String("localhost") ||
           lower == QLatin1String("::1");
}

// A null status leaves the key out of userInfo, while an empty but non-null one is stored.
platform::Error clientError(qint64 code, const QString &message, const QString &status = QString()) {
    QVariantMap userInfo;
    if (!status.isNull())
        userInfo.insert(QStringLiteral("status"), status);
    return platform::Error(LXAuthorizationAPIErrorDomain, code, message, userInfo);
}

// What a reply means; runs on the request's queue.
LXAuthorizationAPIResult interpretReply(const platform::http::Response &response) {
    std::optional<QJsonObject> object;
    std::optional<platform::Error> readerError;
    if (!response.body.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            readerError =
                platform::Error(platform::json::kErrorDomain, parseError.error, parseError.errorString());
        else if (document.isObject())
            object = document.object();
    }
    // Any non-2xx status is an error even with a valid body. The service's message and status are
    // used when present, otherwise fixed defaults, and the HTTP status becomes the code. For
    // example, a 403 with {"status":"revoked"} and no message gives code 403, status "revoked" and
    // the generic message.
    if (response.statusCode < 200 || response.statusCode > 299) {
        const QJsonObject fields = object.value_or(QJsonObject());
        const QString message = platform::json::string(fields.value(QStringLiteral("message")))
                                    .value_or(QStringLiteral("授权服务请求失败。"));
        const QString status = platform::json::string(fields.value(QStringLiteral("status")))
                                   .value_or(QStringLiteral("http_error"));
        return {std::nullopt, clientError(response.statusCode, message, status)};
    }
    // A 2xx reply succeeds only with a JSON object. A parse failure reports the parser's error,
    // and an empty body or an array gives the invalid-reply error.
    if (object)
        return {object, {}};
    if (readerError)
        return {std::nullopt, *readerError};
    return {std::nullopt,
            clientError(LXAuthorizationAPIErrorInvalidReply, QStringLiteral("授权服务返回了无效数据。"))};
}

// Hands the result to the main thread later, unless the client is gone by then.
void deliver(const std::shared_ptr<platform::CancelToken> &lifetime,
             LXAuthorizationAPIClient::Completion completion, LXAuthorizationAPIResult result) {
    // Without a completion nothing is posted.
    if (!completion)
        return;
    platform::MainQueue::async([lifetime, completion = std::move(completion), result = std::move(result)] {
        // Checked on the main thread, so a client destroyed after the transfer but before this
        // runs gets no callback.
        if (!lifetime->isCancelled())
            completion(result);
    });
}

} // namespace

platform::Error LXAuthorizationNetworkError(const platform::Error &error) {
    // Only transport failures are rewrapped, as network_unavailable with the transport code and
    // the original error kept underneath; HTTP-status and parse errors pass through unchanged.
    if (error.domain != platform::http::transportErrorDomain())
        return error;
    return clientError(error.code, QStringLiteral("暂时无法连接授权服务，请稍后重试。"),
                       QStringLiteral("network_unavailable"))
        .withUnderlying(error);
}

LXAuthorizationAPIClient::LXAuthorizationAPIClient(QUrl baseURL) : baseURL_(std::move(baseURL)) {}

LXAuthorizationAPIClient::~LXAuthorizationAPIClient() {
    lifetime_->cancel();
}

QUrl LXAuthorizationAPIClient::URLForPath(const QString &path) const {
    const QString base = platform::strippedOf(QString::fromUtf8(baseURL_.toEncoded()), u'/');
    return QUrl(QStringLiteral("%1/%2").arg(base, path));
}

bool LXAuthorizationAPIClient::isAllowedURL(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

void LXAuthorizationAPIClient::fetchAppStatusForVersion(const QString &version, Completion completion) {
    QUrl url = URLForPath(QStringLiteral("app-status"));
    // Every reserved character is encoded, so a version can never add a query item.
    url.setQuery(QStringLiteral("version=") + QString::fromLatin1(QUrl::toPercentEncoding(version)));
    performRequest("GET", url, std::nullopt, std::move(completion));
}

void LXAuthorizationAPIClient::performRequest(const QByteArray &method, const QUrl &url,
                                              const std::optional<QJsonObject> &jsonBody,
                                              Completion completion) {
    // A refused URL never reaches the network, yet it still answers on the main thread through
    // deliver, like every other outcome.
    if (!isAllowedURL(url)) {
        deliver(lifetime_, std::move(completion),
                {std::nullopt, clientError(LXAuthorizationAPIErrorURLNotAllowed,
                                           QStringLiteral("授权服务必须使用 HTTPS，本机测试除外。"))});
        return;
    }
    platform::http::Request request;
    request.method = method;
    request.url = url;
    request.timeoutSeconds = kRequestTimeoutSeconds;
    request.cancelToken = lifetime_;
    request.setHeader("Accept", "application/json");
    QByteArray body;
    // Only a request with a body gets a Content-Type, so a GET sends none.
    if (jsonBody) {
        body = QJsonDocument(*jsonBody).toJson(QJsonDocument::Compact);
        request.setHeader("Content-Type", "application/json");
    }
    platform::WorkQueue::utility().async(
        [lifetime = lifetime_, request, body, completion = std::move(completion)]() mutable {
            platform::Error transferError;
            // A null response means the transfer itself failed; its error is mapped to the network
            // message.
            const auto response = platform::http::send(request, body, &transferError);
            deliver(lifetime, std::move(completion),
                    response
                        ? interpretReply(*response)
                        : LXAuthorizationAPIResult{std::nullopt, LXAuthorizationNetworkError(transferError)});
        });
}
