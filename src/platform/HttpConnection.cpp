/*
 * Carries one raw HTTP request over a fresh TCP or TLS socket and collects the reply, blocking the
 * caller in a local event loop. exchangeOnce builds a Connection, whose run wires the socket,
 * timer and cancel signals, starts connecting and spins the loop. The request bytes are written
 * once, when the socket connects or finishes its TLS handshake. Arriving bytes feed a
 * ResponseParser. Every ending goes through take or fail, which set done_ and quit the loop, so
 * the first outcome stands and later signals are ignored.
 */
#include "platform/HttpConnection.h"

#include "platform/Http.h"
#include "platform/HttpResponseParser.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace platform::http {

namespace {

// Bytes taken from the connection per read: a reply arriving faster than it is read waits
// in the connection instead of piling up in memory.
constexpr qint64 kReadChunkBytes = 64 * 1024;

// Atomic because exchanges on several threads may record their peaks at once.
std::atomic<qint64> peakReplyBytesHeld = 0;

void notePeakReplyBytesHeld(qint64 bytes) {
    // compare_exchange_weak reloads peak when it fails, so the loop retries only while bytes still
    // exceeds the latest peak and stops once a larger value is stored.
    qint64 peak = peakReplyBytesHeld.load();
    while (bytes > peak && !peakReplyBytesHeld.compare_exchange_weak(peak, bytes)) {
    }
}

} // namespace

qint64 peakReplyBytesHeldForTesting() {
    return peakReplyBytesHeld.load();
}

void resetPeakReplyBytesHeldForTesting() {
    peakReplyBytesHeld = 0;
}

// Proxy failures map like their direct counterparts; any error not listed gives kUnknown.
qint64 socketErrorCode(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
        return kCannotConnectToHost;
    case QAbstractSocket::HostNotFoundError:
        return kCannotFindHost;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return kNetworkConnectionLost;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return kTimedOut;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return kSecureConnectionFailed;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return kNotConnectedToInternet;
    default:
        return kUnknown;
    }
}

namespace {

// One request on one socket, driven by the socket's signals in a local event loop.
class Connection : public QObject {
public:
    Connection(bool replyToHead, const ExchangeLimits &limits)
        : parser_(replyToHead, limits.maxReplyBytes), deadline_(limits.deadline),
          maxReplyBytes_(limits.maxReplyBytes) {}

    ConnectionOutcome run(const QUrl &url, const QByteArray &requestBytes,
                          const std::shared_ptr<CancelToken> &cancelToken) {
        const bool tls = url.scheme() == QLatin1String("https");
        // The unique_ptr owns the socket for the length of run; the socket is created without a
        // parent.
        const std::unique_ptr<QTcpSocket> socket =
            tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        socket_ = socket.get();
        // The socket buffers at most 64 KiB, or the cap when that is smaller (16 KiB under
        // kProbeMaxReplyBytes). The floor is 1 because a size of 0 would mean an unlimited buffer
        // in Qt.
        socket_->setReadBufferSize(std::clamp<qint64>(maxReplyBytes_, 1, kReadChunkBytes));
        connect(socket_, &QAbstractSocket::readyRead, this, &Connection::read);
        connect(socket_, &QAbstractSocket::disconnected, this, &Connection::ended);
        connect(socket_, &QAbstractSocket::errorOccurred, this, &Connection::socketFailed);

        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &Connection::checkDeadline);
        // Armed before connecting, so a connect that hangs still ends at the deadline.
        armTimer();

        // The cancel may come from any thread; the socket is only touched on this one.
        const CancelToken::Subscription subscription = CancelToken::onCancel(cancelToken, [this] {
            // The queued call runs fail on this thread, through the loop that run is spinning.
            QMetaObject::invokeMethod(
                this, [this] { fail(kCancelled, QStringLiteral("The request was cancelled.")); },
                Qt::QueuedConnection);
        });

        const QString host = url.host(QUrl::FullyEncoded);
        // Captures a copy of the bytes; connected only to connected or encrypted, so the request
        // is written once per connection.
        const auto send = [this, requestBytes] { socket_->write(requestBytes); };
        if (tls) {
            auto *secure = static_cast<QSslSocket *>(socket_);
            connect(secure, &QSslSocket::encrypted, this, send);
            secure->connectToHostEncrypted(host, static_cast<quint16>(url.port(443)));
        } else {
            connect(socket_, &QAbstractSocket::connected, this, send);
            socket_->connectToHost(host, static_cast<quint16>(url.port(80)));
        }
        // A failure signalled during connectToHost may already have ended the exchange; exec would
        // then wait with nothing left to quit it.
        if (!done_)
            loop_.exec();

        // Signals are cut before abort, so the disconnect that abort causes never reaches ended or
        // socketFailed with a settled outcome.
        timer_.stop();
        socket_->disconnect(this);
        socket_->abort();
        notePeakReplyBytesHeld(parser_.peakBytesHeld());
        return outcome_;
    }

private:
    void armTimer() {
        // At least 1 ms: an already expired deadline (0 remaining) still fires once, and
        // checkDeadline then ends the exchange.
        timer_.start(std::chrono::milliseconds(std::max<qint64>(1, deadline_.remainingTime())));
    }

    // A timer may come back a little early; the deadline itself decides.
    void checkDeadline() {
        if (deadline_.hasExpired())
            timedOut();
        else
            armTimer();
    }

    void timedOut() { fail(kTimedOut, QStringLiteral("The request timed out.")); }

    // A reply that keeps arriving must not keep the exchange past its deadline: the timer
    // may only get its turn between reads.
    void read() {
        // Takes everything buffered (at most the read buffer size) and hands any final parser
        // state to take; the deadline is checked after each read.
        take(parser_.feed(socket_->readAll()));
        if (deadline_.hasExpired())
            timedOut();
    }

    // disconnected can still arrive after an outcome was set; it is ignored then.
    void ended() {
        if (done_)
            return;
        // Bytes still buffered when the peer closed are parsed first; if they complete or fail the
        // reply, that state stands.
        if (socket_->bytesAvailable() > 0 &&
            parser_.feed(socket_->readAll()) != ResponseParser::State::Reading)
            return take(parser_.state());
        // finish completes only a reply whose body runs until the stream closes; any other reply
        // still reading is cut short.
        if (parser_.finish() != ResponseParser::State::Reading)
            return take(parser_.state());
        // A status code of 0 means not even a status line arrived.
        fail(kNetworkConnectionLost,
             parser_.statusCode() == 0
                 ? QStringLiteral("The server closed the connection without a reply.")
                 : QStringLiteral("The connection closed before the whole reply arrived."));
    }

    void socketFailed(QAbstractSocket::SocketError error) {
        // A peer that closes is the normal end of a reply read until close, so it goes through
        // ended instead of failing at once.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return ended();
        fail(socketErrorCode(error), socket_->errorString());
    }

    // Reading changes nothing; Malformed and TooLarge become transfer errors; Complete copies the
    // parsed reply into the outcome.
    void take(ResponseParser::State state) {
        if (done_ || state == ResponseParser::State::Reading)
            return;
        if (state == ResponseParser::State::Malformed)
            return fail(kBadServerResponse, QStringLiteral("The server's reply is not valid HTTP."));
        if (state == ResponseParser::State::TooLarge)
            return fail(kDataLengthExceedsMaximum,
                        QStringLiteral("The reply is larger than the %1 bytes this request accepts.")
                            .arg(maxReplyBytes_));
        outcome_.replied = true;
        outcome_.statusCode = parser_.statusCode();
        outcome_.headers = parser_.headers();
        outcome_.body = parser_.body();
        finish();
    }

    // The first outcome wins: a timeout or cancel queued behind a finished reply is dropped.
    void fail(qint64 code, const QString &detail) {
        if (done_)
            return;
        outcome_.errorCode = code;
        outcome_.detail = detail;
        finish();
    }

    void finish() {
        done_ = true;
        loop_.quit();
    }

    ResponseParser parser_;
    QDeadlineTimer deadline_;
    qint64 maxReplyBytes_;
    QTcpSocket *socket_ = nullptr;
    QTimer timer_;
    QEventLoop loop_;
    bool done_ = false;
    ConnectionOutcome outcome_;
};

} // namespace

QByteArray ConnectionOutcome::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ConnectionOutcome exchangeOnce(const QUrl &url, const QByteArray &requestBytes, bool replyToHead,
                               const ExchangeLimits &limits,
                               const std::shared_ptr<CancelToken> &cancelToken) {
    Connection connection(replyToHead, limits);
    return connection.run(url, requestBytes, cancelToken);
}

} // namespace platform::http
