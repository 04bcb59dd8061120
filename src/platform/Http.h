#pragma once

#include "platform/CancelToken.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace platform::http {

// Domain of transfer failures (no reply at all). Codes follow the URL-loading numbering the
// rest of the program compares against.
QString transportErrorDomain();

enum TransportErrorCode : qint64 {
    kUnknown = -1,
    kCancelled = -999,
    kBadRequest = -1000,
    kTimedOut = -1001,
    kUnsupportedURL = -1002,
    kCannotFindHost = -1003,
    kCannotConnectToHost = -1004,
    kNetworkConnectionLost = -1005,
    kTooManyRedirects = -1007,
    kNotConnectedToInternet = -1009,
    kBadServerResponse = -1011,
    kDataLengthExceedsMaximum = -1103,
    kSecureConnectionFailed = -1200,
};

// An error of transportErrorDomain() with the code's user message; the technical detail
// goes into the user info under "detail".
Error transportError(qint64 code, const QString &detail);

// A header name without separators or control characters and a value without control
// characters: nothing that could end the line and start another header.
bool isSendableHeader(const QByteArray &name, const QByteArray &value);

// "localhost" or a loopback address (127.0.0.0/8, ::1): traffic that never leaves this
// machine, the only place where a plain "http" or "ws" address may carry secrets.
bool isLoopbackHost(const QString &host);

// Used when a request sets no timeout of its own.
inline constexpr double kDefaultTimeoutSeconds = 60.0;

// The most bytes a reply may take as it arrives (status line, headers and body): room for
// any JSON answer a service gives, far below what would strain the machine.
inline constexpr qint64 kDefaultMaxReplyBytes = 16 * 1024 * 1024;
// For probes of ports whose owner is not known yet: a health answer and its headers.
inline constexpr qint64 kProbeMaxReplyBytes = 16 * 1024;

struct Request {
    QByteArray method = "GET";
    QUrl url;
    // In the order they are sent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Bounds the whole exchange, from connecting to the last byte of the reply.
    std::optional<double> timeoutSeconds;
    // A larger reply, announced or arriving, ends the exchange (kDataLengthExceedsMaximum)
    // without keeping more than this.
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
    // Ends the exchange early (kCancelled) when cancelled. By default the token of the
    // cancel scope of the thread that builds the request: work run for a dictation gives
    // up with it.
    std::shared_ptr<CancelToken> cancelToken = CancelToken::current();

    // Replaces a header of the same name (compared without case).
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
};

struct Response {
    int statusCode = 0;
    QByteArray body;
};

// Sends the request with the body and blocks the calling thread until the reply has
// arrived, the transfer failed, the request's timeout ran out or its token was cancelled.
// Any HTTP status is a reply (407 included); only a transfer failure yields nullopt and an
// error of transportErrorDomain(). The request goes out at most once, on a connection of
// its own: a connection that drops is reported, never answered by sending the request
// again, since a provider may bill every copy it receives. Redirects are followed only
// within the same scheme, host and port, so headers such as an API key never travel to
// another server. A 303 (and a 301 or 302 after a POST) continues with a GET without a
// body; every other redirect repeats the request as it was, and a request body goes out
// twice at most, whatever the method and the code: the redirect that would send it a
// third time ends the request (kTooManyRedirects). Header values with control characters
// are refused (kBadRequest) before anything is sent. Runs on any thread that may block.
std::optional<Response> send(const Request &request, const QByteArray &body, Error *error = nullptr);

// Test seam: requests for `host` go to the scheme, host and port of `loopbackBase` (which
// must be a 127.0.0.1 or localhost URL) with their path and query unchanged. The product
// never sets it.
void setHostRedirectForTesting(const QString &host, const QUrl &loopbackBase);
void clearHostRedirectsForTesting();
// The URL with the test redirect of its host applied; unchanged when there is none.
QUrl redirectedForTesting(const QUrl &url);
// The most reply bytes any one exchange of this process held between two reads, for tests
// that check the cap holds against a server that never stops sending.
qint64 peakReplyBytesHeldForTesting();
void resetPeakReplyBytesHeldForTesting();

} // namespace platform::http
