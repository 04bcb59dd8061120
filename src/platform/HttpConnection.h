#pragma once

#include "platform/CancelToken.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <utility>

namespace platform::http {

// What became of one request on one connection.
struct ConnectionOutcome {
    bool replied = false; // a whole reply arrived; otherwise errorCode and detail say why not
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 errorCode = 0;
    QString detail;

    QByteArray header(const QByteArray &name) const;
};

struct ExchangeLimits {
    QDeadlineTimer deadline;
    qint64 maxReplyBytes;
};

// The URL-loading code of a socket failure (kUnknown for the ones without a counterpart).
qint64 socketErrorCode(QAbstractSocket::SocketError error);

// Opens a fresh connection to the URL's host (TLS for "https"), writes the request bytes
// once and reads one reply, blocking the calling thread in a local event loop. Nothing is
// ever written a second time: a connection that fails is a transfer failure, never a
// reason to send again. Ends early at the deadline (kTimedOut), however fast or slowly the
// reply goes on arriving, when the token is cancelled (kCancelled) or when the reply grows
// past its cap (kDataLengthExceedsMaximum).
ConnectionOutcome exchangeOnce(const QUrl &url, const QByteArray &requestBytes, bool replyToHead,
                               const ExchangeLimits &limits, const std::shared_ptr<CancelToken> &cancelToken);

} // namespace platform::http
