/*
 * `performRequest` normalizes the path and moves the work onto a concurrent work queue. There,
 * `send` builds the HTTP request from the client's state, ties its cancellation to both the
 * client's life token and the request's own token, and sends it synchronously on that queue
 * thread. `handleReply` turns the response into a completion: a 2xx status gives the parsed
 * object, anything else gives an error built from the reply's "status" and "message". When a
 * refreshable request has its token rejected, `refreshAccessToken` runs first, and the original
 * request is sent once more with refresh turned off.
 */
#include "account/LXMembershipErrors.h"
#include "account/LXMembershipManager.h"
#include "account/LXMembershipServiceURL.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/Runtime.h"

#include <QJsonDocument>

#include <vector>

// An empty `response` means the transport failed, and `transportError` says why.
struct LXMembershipManager::Reply {
    std::optional<platform::http::Response> response;
    platform::Error transportError;
};

namespace {

// The only requests that speak for the signed-in user. Sign-in, registration and
// recovery go out without the bearer token, so a token never reaches a request that has
// no use for it.
bool needsSignedInUser(const QString &path) {
    return path.startsWith(QLatin1String("me/")) || path.startsWith(QLatin1String("member/")) ||
           path == QLatin1String("auth/logout");
}

QString relativePath(const QString &path) {
    // Strips one leading slash, so "/me/devices" becomes "me/devices" and resolves under the base
    // folder.
    return path.startsWith(u'/') ? path.mid(1) : path;
}

// Concurrent, so several requests, including a token refresh and its repeated request, can be in
// flight at once.
platform::WorkQueue &requestQueue() {
    return platform::Runtime::current().queue(QStringLiteral("com.quolmar.brindlecove.membership"),
                                              platform::WorkQueue::Kind::Concurrent);
}

} // namespace

void LXMembershipManager::performRequest(LXMembershipRequest request, LXMembershipCompletion completion) {
    // Normalized before queueing, so the prefix checks in `send` and `handleReply` see the path
    // without a slash.
    request.path = relativePath(request.path);
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    requestQueue().async([weak, request = std::move(request), completion = std::move(completion)] {
        send(weak, request, completion);
    });
}

void LXMembershipManager::send(const std::weak_ptr<LXMembershipManager> &weak, LXMembershipRequest request,
                               LXMembershipCompletion completion) {
    platform::http::Request http;
    QByteArray body;
    const auto token = std::make_shared<platform::CancelToken>();
    std::vector<platform::CancelToken::Subscription> cancellations;
    {
        // The strong reference lasts only while the request is built. It is released before the
        // blocking send, so a request waiting on the network does not keep the client alive.
        const std::shared_ptr<LXMembershipManager> self = weak.lock();
        if (!self)
            return;
        http.method = request.method;
        http.url = self->URLForPath(request.path);
        // The URL is checked before any header is set, so a refused URL never receives the token.
        if (!LXMembershipIsPermittedServiceURL(http.url)) {
            completion(std::nullopt,
                       LXMembershipError(LXMembershipStatusNetworkError, LXMembershipNetworkErrorMessage,
                                         platform::http::kUnsupportedURL));
            return;
        }
        http.timeoutSeconds = self->timeouts_.requestSeconds;
        {
            std::lock_guard lock(self->mutex_);
            // The bearer token goes out only when signed in, holding a token, and calling a
            // signed-in path.
            if (self->loggedIn_ && !self->accessToken_.isEmpty() && needsSignedInUser(request.path))
                http.setHeader("Authorization", "Bearer " + self->accessToken_.toUtf8());
            http.setHeader("X-Brindlecove-Device-ID", self->deviceIdentifier_.toUtf8());
        }
        if (!request.taskSessionID.isEmpty())
            http.setHeader("X-Brindlecove-Task-Session", request.taskSessionID.toUtf8());
        // JSON takes precedence when both bodies are set.
        if (request.json) {
            body = QJsonDocument(*request.json).toJson(QJsonDocument::Compact);
            http.setHeader("Content-Type", "application/json");
        } else if (request.body) {
            body = *request.body;
            http.setHeader("Content-Type", request.contentType.isEmpty()
                                               ? QByteArray("application/octet-stream")
                                               : request.contentType);
        }
        // Either the client ending or the request's own token cancels this one request.
        const auto cancel = [token] { token->cancel(); };
        cancellations.push_back(platform::CancelToken::onCancel(self->life_, cancel));
        if (request.cancelToken)
            cancellations.push_back(platform::CancelToken::onCancel(request.cancelToken, cancel));
    }
    http.cancelToken = token;
    Reply reply;
    reply.response = platform::http::send(http, body, &reply.transportError);
    cancellations.clear();

    const std::shared_ptr<LXMembershipManager> self = weak.lock();
    // If the client ended during the send, the reply is dropped and the completion never runs.
    if (!self || self->life_->isCancelled())
        return;
    self->handleReply(request, reply, completion);
}

void LXMembershipManager::handleReply(const LXMembershipRequest &request, const Reply &reply,
                                      const LXMembershipCompletion &completion) {
    if (!reply.response) {
        completion(std::nullopt, LXMembershipError(LXMembershipStatusNetworkError,
                                                   LXMembershipNetworkErrorMessage, reply.transportError.code)
                                     .withUnderlying(reply.transportError));
        return;
    }
    const int status = reply.response->statusCode;
    const std::optional<QJsonObject> object =
        reply.response->body.isEmpty() ? std::nullopt : platform::json::parseObject(reply.response->body);
    if (status >= 200 && status <= 299) {
        // A success without a JSON object still yields an empty object, so callers can dereference
        // the result.
        completion(object.value_or(QJsonObject()), std::nullopt);
        return;
    }

    const QJsonValue statusValue = object ? object->value(QStringLiteral("status")) : QJsonValue();
    const QJsonValue messageValue = object ? object->value(QStringLiteral("message")) : QJsonValue();
    // Without a "status" or "message" string, a generic status and a message carrying the HTTP
    // code are used.
    QString word = statusValue.isString() ? statusValue.toString() : LXMembershipStatusRequestFailed;
    QString message = messageValue.isString() ? messageValue.toString()
                                              : QStringLiteral("会员服务请求失败（HTTP %1）").arg(status);
    // A 404 on "auth/email/login-code" becomes service-unavailable, while a 404 on "me/devices"
    // keeps the reply's own status.
    if (status == 404 && request.path.startsWith(QLatin1String("auth/"))) {
        word = LXMembershipStatusServiceUnavailable;
        message = LXMembershipServiceUnavailableMessage;
    }
    const platform::Error error = LXMembershipError(word, message, status);

    // The repeated copy has refresh turned off, so a second rejection reaches the caller instead
    // of looping. If renewal fails, the caller gets the original rejection.
    if (request.allowRefresh &&
        (word == LXMembershipStatusTokenInvalid || word == LXMembershipStatusTokenExpired)) {
        std::weak_ptr<LXMembershipManager> weak = weak_from_this();
        refreshAccessToken([weak, request, completion, error](bool renewed) {
            const std::shared_ptr<LXMembershipManager> self = weak.lock();
            if (!self)
                return;
            if (renewed) {
                LXMembershipRequest again = request;
                again.allowRefresh = false;
                self->performRequest(std::move(again), completion);
                return;
            }
            self->handleAuthorizationError(error);
            completion(std::nullopt, error);
        });
        return;
    }
    // A revocation is acted on here for requests not retried; a refreshable one reaches
    // `handleDeviceRevoked` through `handleAuthorizationError` when its refresh fails.
    if (word == LXMembershipStatusDeviceRevoked)
        handleDeviceRevoked();
    completion(std::nullopt, error);
}

void LXMembershipManager::refreshAccessToken(std::function<void(bool renewed)> completion) {
    QString refresh;
    {
        std::lock_guard lock(mutex_);
        refresh = refreshToken_;
    }
    // Without a refresh token the renewal fails at once, without sending a request.
    if (refresh.isEmpty()) {
        completion(false);
        return;
    }
    LXMembershipRequest request;
    request.path = QStringLiteral("auth/token/refresh");
    // The path is not a signed-in one, so no bearer token is attached, and refresh stays off, so a
    // rejected refresh does not recurse.
    request.json = QJsonObject{{QStringLiteral("refresh_token"), refresh},
                               {QStringLiteral("device_id"), deviceIdentifier()}};
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request),
                   [weak, completion = std::move(completion)](const std::optional<QJsonObject> &result,
                                                              const std::optional<platform::Error> &error) {
                       const std::shared_ptr<LXMembershipManager> self = weak.lock();
                       if (!self)
                           return;
                       // The token counts as renewed only if the reply succeeded and the new
                       // tokens were stored.
                       completion(!error && result && self->applyAuthenticationResponse(*result));
                   });
}
