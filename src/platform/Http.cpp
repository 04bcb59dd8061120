/*
 * Sends one HTTP/1.1 request over a socket of its own and follows same-origin redirects, turning
 * transfer failures into errors of the transport domain. send first checks the method and headers.
 * It sets one deadline for the whole call and then loops: each pass checks the URL and the cancel
 * token, builds the request with requestBytes and hands it to exchangeOnce. The pass then returns
 * the reply or takes the next address from sameOriginRedirect. A process-wide host table, guarded
 * by a mutex, lets tests point a host at a loopback server before the first pass.
 */
#include "platform/Http.h"

#include "platform/HttpConnection.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform::http {

namespace {

// As many as a browser follows; a server that goes on is answered with its last redirect.
constexpr int kMaxRedirects = 20;

// Guards redirects, since send may run on any thread while a test changes the table.
std::mutex redirectMutex;
// Keyed by lower-cased host; each value is a loopback base whose scheme, host and port replace the
// request's.
QHash<QString, QUrl> redirects;

} // namespace

// The host is looked up in lower case, so hosts differing only in letter case share one entry.
QUrl redirectedForTesting(const QUrl &url) {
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

namespace {

// Bytes below 0x20 (CR, LF and tab among them) and DEL count as control characters; bytes from
// 0x80 up pass, so UTF-8 values stay sendable.
bool hasControlCharacter(const QByteArray &value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

// A method or header name: printable, without separators that would change the line.
bool isToken(const QByteArray &value) {
    return !value.isEmpty() && !hasControlCharacter(value) && !value.contains(' ') && !value.contains(':') &&
           !value.contains('\t');
}

// These errors reach the capsule as they are, so they speak the user's language; the
// technical reason stays in the user info for diagnostics.
QString transportMessage(qint64 code) {
    // Any code without a case of its own, kUnknown included, gets the generic failure message.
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
    case kTooManyRedirects:
        return QStringLiteral("服务器重定向次数过多。");
    case kNotConnectedToInternet:
        return QStringLiteral("似乎已断开与互联网的连接。");
    case kBadServerResponse:
        return QStringLiteral("服务器的响应无效。");
    case kDataLengthExceedsMaximum:
        return QStringLiteral("服务器的响应过大，已停止接收。");
    case kSecureConnectionFailed:
        return QStringLiteral("无法建立与该服务器的安全连接。");
    default:
        return QStringLiteral("网络请求失败。");
    }
}

qint64 timeoutMilliseconds(const std::optional<double> &timeoutSeconds) {
    // A missing timeout uses kDefaultTimeoutSeconds, and so does NaN or infinity.
    const double seconds = timeoutSeconds.value_or(kDefaultTimeoutSeconds);
    if (!std::isfinite(seconds))
        return static_cast<qint64>(kDefaultTimeoutSeconds * 1000);
    // Clamped to 1..2147483647 ms and truncated: 90 s gives 90000 ms, while 0, a negative value or
    // 0.0004 s (0.4 ms) all give 1 ms.
    return static_cast<qint64>(std::clamp(seconds * 1000.0, 1.0, 2147483647.0));
}

bool isSupported(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

int effectivePort(const QUrl &url) {
    // Without an explicit port, https means 443 and http means 80.
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

QByteArray authority(const QUrl &url) {
    // An IPv6 literal holds colons, so it is bracketed for the Host header: ::1 becomes [::1].
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1 && url.port() != effectivePort(url.adjusted(QUrl::RemovePort)))
        host += ':' + QByteArray::number(url.port());
    return host;
}

bool isFramingHeader(const QByteArray &name) {
    // requestBytes writes these itself; a caller's copy is dropped, so the framing is never
    // duplicated or contradicted.
    for (const char *framing : {"Host", "Content-Length", "Transfer-Encoding", "Connection"}) {
        if (name.compare(framing, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The request says how long its body is: it has one, or its method expects one.
bool carriesBody(const QByteArray &method, const QByteArray &body) {
    // POST, PUT and PATCH without a body still send "Content-Length: 0", so the server does not
    // wait for a body; a GET without one sends no length.
    return !body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH";
}

// The connection carries this one request and closes after the reply ("Connection:
// close"), so no later request ever rides on a connection the server may already have
// dropped.
QByteArray requestBytes(const QByteArray &method, const QUrl &url,
                        const QList<std::pair<QByteArray, QByteArray>> &headers, const QByteArray &body) {
    // The request line carries the path and query only; an empty path becomes "/".
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\nHost: " + authority(url) + "\r\n";
    // Tracks whether the caller set a User-Agent under any letter case; only if none did is the
    // default added.
    bool userAgent = false;
    for (const auto &[name, value] : headers) {
        if (isFramingHeader(name))
            continue;
        userAgent = userAgent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        // Caller headers go out in their own order, after Host; send has already refused any that
        // could break a line.
        bytes += name + ": " + value + "\r\n";
    }
    if (!userAgent)
        bytes += "User-Agent: Brindlecove\r\n";
    if (carriesBody(method, body))
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    return bytes + body;
}

// The address a redirect reply points to when it may be followed: same scheme, host and
// port only. Empty otherwise.
QUrl sameOriginRedirect(const QUrl &from, const ConnectionOutcome &reply) {
    // Only these five statuses are followed; any other status, 300 and 304 included, comes back as
    // the reply.
    static const int redirectStatuses[] = {301, 302, 303, 307, 308};
    if (std::find(std::begin(redirectStatuses), std::end(redirectStatuses), reply.statusCode) ==
        std::end(redirectStatuses))
        return {};
    const QByteArray location = reply.header("Location");
    if (location.isEmpty())
        return {};
    // A relative Location resolves against the current address, and the fragment is dropped.
    const QUrl target = from.resolved(QUrl::fromEncoded(location)).adjusted(QUrl::RemoveFragment);
    if (!target.isValid() || target.scheme() != from.scheme() ||
        target.host().compare(from.host(), Qt::CaseInsensitive) != 0 ||
        effectivePort(target) != effectivePort(from))
        return {};
    return target;
}

} // namespace

QString transportErrorDomain() {
    return QStringLiteral("BrindlecoveURLLoading");
}

bool isSendableHeader(const QByteArray &name, const QByteArray &value) {
    return isToken(name) && !hasControlCharacter(value);
}

Error transportError(qint64 code, const QString &detail) {
    return Error(transportErrorDomain(), code, transportMessage(code), {{QStringLiteral("detail"), detail}});
}

void Request::setHeader(const QByteArray &name, const QByteArray &value) {
    // Replaces the first header whose name matches without case; if none matches, the header is
    // appended at the end.
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

// The first match wins; a null QByteArray when no header has that name.
QByteArray Request::header(const QByteArray &name) const {
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

std::optional<Response> send(const Request &request, const QByteArray &body, Error *error) {
    // The method and every header are checked before anything is connected, so one bad header
    // refuses the whole request.
    bool wellFormed = isToken(request.method);
    for (const auto &[name, value] : request.headers)
        wellFormed = wellFormed && isSendableHeader(name, value);
    if (!wellFormed) {
        setError(error, transportError(kBadRequest, QStringLiteral("The method or a request header holds a "
                                                                   "control character or separator.")));
        return std::nullopt;
    }

    // One deadline for the whole call: every redirect hop shares it, so a 60 s timeout bounds all
    // exchanges together, not each.
    const QDeadlineTimer deadline(timeoutMilliseconds(request.timeoutSeconds), Qt::PreciseTimer);
    // Applied once before the loop; later hops resolve against the rewritten address.
    QUrl url = redirectedForTesting(request.url);
    QByteArray method = request.method;
    QByteArray payload = body;
    bool bodyRepeated = false;
    for (int redirectCount = 0;; ++redirectCount) {
        // Checked on every pass, before the cancel token and before any connection.
        if (!isSupported(url)) {
            setError(error,
                     transportError(kUnsupportedURL, QStringLiteral("Only http and https addresses with "
                                                                    "a host can be requested.")));
            return std::nullopt;
        }
        // Catches a cancel between hops; during an exchange exchangeOnce watches the token itself.
        if (request.cancelToken && request.cancelToken->isCancelled()) {
            setError(error, transportError(kCancelled, QStringLiteral("The request was cancelled.")));
            return std::nullopt;
        }
        // HEAD is flagged so the parser expects no body whatever the headers announce.
        const ConnectionOutcome outcome =
            exchangeOnce(url, requestBytes(method, url, request.headers, payload), method == "HEAD",
                         {deadline, request.maxReplyBytes}, request.cancelToken);
        if (!outcome.replied) {
            setError(error, transportError(outcome.errorCode, outcome.detail));
            return std::nullopt;
        }
        const QUrl next = sameOriginRedirect(url, outcome);
        // redirectCount counts redirects already followed; once 20 have been followed, the 21st
        // reply is returned as it is, even if it is another redirect.
        if (next.isEmpty() || redirectCount == kMaxRedirects)
            return Response{outcome.statusCode, outcome.body};
        // The usual client behaviour: 303 always, and 301 or 302 after a POST, continue with
        // a GET without a body; every other redirect repeats the request as it was. A body
        // goes out twice at most, whatever the method and the code: each copy may be billed,
        // and a server that redirects it again loops.
        if ((outcome.statusCode == 303 && method != "HEAD") ||
            ((outcome.statusCode == 301 || outcome.statusCode == 302) && method == "POST")) {
            method = "GET";
            payload.clear();
        } else if (carriesBody(method, payload)) {
            if (bodyRepeated) {
                setError(error, transportError(kTooManyRedirects,
                                               QStringLiteral("The server redirected the request body "
                                                              "a second time.")));
                return std::nullopt;
            }
            bodyRepeated = true;
        }
        url = next;
    }
}

bool isLoopbackHost(const QString &host) {
    // "localhost" matches without case; anything else must parse as an IP literal, so a host name
    // that merely resolves to loopback does not count.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void setHostRedirectForTesting(const QString &host, const QUrl &loopbackBase) {
    const QString target = loopbackBase.host().toLower();
    if (target != QLatin1String("127.0.0.1") && target != QLatin1String("localhost"))
        return;
    std::lock_guard lock(redirectMutex);
    // A later call for the same host replaces its entry.
    redirects.insert(host.toLower(), loopbackBase);
}

void clearHostRedirectsForTesting() {
    std::lock_guard lock(redirectMutex);
    redirects.clear();
}

} // namespace platform::http
