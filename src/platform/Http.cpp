#include "platform/Http.h"

#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadStorage>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform::http {

namespace {

std::mutex redirectMutex;
QHash<QString, QUrl> redirects;

QNetworkAccessManager &threadManager() {
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager);
    return *managers.localData();
}

QUrl redirected(const QUrl &url) {
    std::lock_guard lock(redirectMutex);
    const auto found = redirects.constFind(url.host().toLower());
    if (found == redirects.constEnd())
        return url;
    QUrl target = url;
    target.setScheme(found->scheme());
    target.setHost(found->host());
    target.setPort(found->port());
    return target;
}

bool hasControlCharacter(const QByteArray &value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

qint64 transportCode(QNetworkReply::NetworkError error, bool timedOut) {
    if (timedOut)
        return kTimedOut;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return kCannotConnectToHost;
    case QNetworkReply::HostNotFoundError:
        return kCannotFindHost;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return kNetworkConnectionLost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return kTimedOut;
    case QNetworkReply::OperationCanceledError:
        return kCancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return kSecureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return kNotConnectedToInternet;
    case QNetworkReply::ProtocolUnknownError:
        return kUnsupportedURL;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
        return kBadServerResponse;
    default:
        return kUnknown;
    }
}

// These errors reach the capsule as they are, so they speak the user's language; Qt's own
// English text stays in the user info for diagnostics.
QString transportMessage(qint64 code) {
    switch (code) {
    case kCancelled:
        return QStringLiteral("网络请求已取消。");
    case kBadRequest:
        return QStringLiteral("请求头含有无效字符，请求未发送。");
    case kTimedOut:
        return QStringLiteral("请求超时。");
    case kUnsupportedURL:
        return QStringLiteral("不支持的网址。");
    case kCannotFindHost:
        return QStringLiteral("未能找到使用指定主机名的服务器。");
    case kCannotConnectToHost:
        return QStringLiteral("未能连接到服务器。");
    case kNetworkConnectionLost:
        return QStringLiteral("网络连接已中断。");
    case kNotConnectedToInternet:
        return QStringLiteral("似乎已断开与互联网的连接。");
    case kBadServerResponse:
        return QStringLiteral("服务器的响应无效。");
    case kSecureConnectionFailed:
        return QStringLiteral("无法建立与该服务器的安全连接。");
    default:
        return QStringLiteral("网络请求失败。");
    }
}

Error transportError(qint64 code, const QString &detail) {
    return Error(transportErrorDomain(), code, transportMessage(code), {{QStringLiteral("detail"), detail}});
}

// Qt can report a status and still fail the transfer: the connection broke off before the
// promised body arrived. Such a body is incomplete and must not pass for a reply. Errors of
// the network and proxy layers mean exactly that; a refused redirect comes with the
// redirect reply itself, which stays a reply.
bool transferBrokeOff(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError)
        return false;
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

QString transportErrorDomain() {
    return QStringLiteral("BrindlecoveURLLoading");
}

void Request::setHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray Request::header(const QByteArray &name) const {
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

std::optional<Response> send(const Request &request, const QByteArray &body, Error *error) {
    for (const auto &[name, value] : request.headers) {
        if (hasControlCharacter(name) || hasControlCharacter(value)) {
            setError(error, transportError(kBadRequest, QStringLiteral("A request header holds a control "
                                                                       "character.")));
            return std::nullopt;
        }
    }

    QNetworkRequest networkRequest(redirected(request.url));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QNetworkReply *reply = threadManager().sendCustomRequest(networkRequest, request.method, body);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    const double seconds = request.timeoutSeconds.value_or(kDefaultTimeoutSeconds);
    const double milliseconds = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 1.0, 2147483647.0)
                                                       : kDefaultTimeoutSeconds * 1000.0;
    deadline.start(static_cast<int>(milliseconds));
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<Response> result;
    if (!timedOut && status.isValid() && !transferBrokeOff(reply->error())) {
        result = Response{status.toInt(), reply->readAll()};
    } else {
        const QString detail = timedOut ? QStringLiteral("The request timed out.") : reply->errorString();
        setError(error, transportError(transportCode(reply->error(), timedOut), detail));
    }
    delete reply;
    return result;
}

void setHostRedirectForTesting(const QString &host, const QUrl &loopbackBase) {
    const QString target = loopbackBase.host().toLower();
    if (target != QLatin1String("127.0.0.1") && target != QLatin1String("localhost"))
        return;
    std::lock_guard lock(redirectMutex);
    redirects.insert(host.toLower(), loopbackBase);
}

void clearHostRedirectsForTesting() {
    std::lock_guard lock(redirectMutex);
    redirects.clear();
}

} // namespace platform::http
