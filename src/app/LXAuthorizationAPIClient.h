#pragma once

#include "platform/CancelToken.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

inline const QString LXAuthorizationAPIErrorDomain =
    QStringLiteral("com.quolmar.brindlecove.authorization-api");

// Besides these, a reply outside 2xx carries its HTTP status as the code, and a failed
// transfer its transfer code (see LXAuthorizationNetworkError).
enum LXAuthorizationAPIErrorCode : qint64 {
    // Neither https nor http to this machine; nothing was sent.
    LXAuthorizationAPIErrorURLNotAllowed = -1,
    // A 2xx reply whose body is empty or JSON of another kind than an object.
    LXAuthorizationAPIErrorInvalidReply = -2,
};

// Exactly one of the two is set.
struct LXAuthorizationAPIResult {
    std::optional<QJsonObject> reply;
    platform::Error error;
};

// A transfer failure as the status client reports it: the same code in the client's
// domain, "status" = "network_unavailable", the transfer error kept as the underlying one.
// Any other error is returned unchanged.
platform::Error LXAuthorizationNetworkError(const platform::Error &error);

// The client of the maker's app-status service: JSON over HTTPS (plain HTTP only to this
// machine, for local testing), 12 s for a whole exchange. Requests run on a background
// queue; every completion, an error found before sending included, runs later on the main
// thread. Destroying the client abandons its requests: their completions never run.
class LXAuthorizationAPIClient {
public:
    using Completion = std::function<void(const LXAuthorizationAPIResult &result)>;

    static constexpr double kRequestTimeoutSeconds = 12.0;

    explicit LXAuthorizationAPIClient(QUrl baseURL);
    ~LXAuthorizationAPIClient();
    LXAuthorizationAPIClient(const LXAuthorizationAPIClient &) = delete;
    LXAuthorizationAPIClient &operator=(const LXAuthorizationAPIClient &) = delete;

    const QUrl &baseURL() const { return baseURL_; }

    // GET "app-status" with the single query item "version".
    void fetchAppStatusForVersion(const QString &version, Completion completion);

    // The base address without the slashes at its ends, "/", then the path.
    QUrl URLForPath(const QString &path) const;
    static bool isAllowedURL(const QUrl &url);

    void performRequest(const QByteArray &method, const QUrl &url, const std::optional<QJsonObject> &jsonBody,
                        Completion completion);

private:
    QUrl baseURL_;
    // Cancelled by the destructor: a request in flight gives up and its completion is
    // dropped.
    std::shared_ptr<platform::CancelToken> lifetime_ = std::make_shared<platform::CancelToken>();
};
