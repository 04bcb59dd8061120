#include "platform/WebSocket.h"

#include "platform/Http.h"
#include "platform/HttpConnection.h"
#include "platform/Queues.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <deque>

namespace platform::websocket {

namespace {

using namespace platform::http;

// The most a frame header takes besides its payload.
constexpr qint64 kMaxFrameHeaderBytes = 14;

int timerMilliseconds(double seconds) {
    if (!std::isfinite(seconds))
        return 2147483647;
    return static_cast<int>(std::clamp(seconds * 1000.0, 1.0, 2147483647.0));
}

// The test seam of the HTTP layer names loopback targets with "http" or "https"; a socket
// keeps its own pair of schemes.
QUrl redirected(const QUrl &url) {
    QUrl target = redirectedForTesting(url);
    if (target.scheme() == QLatin1String("http"))
        target.setScheme(QStringLiteral("ws"));
    else if (target.scheme() == QLatin1String("https"))
        target.setScheme(QStringLiteral("wss"));
    return target;
}

// Qt reports an upgrade that was answered with anything but 101 only in its error text.
std::optional<int> refusedUpgradeStatus(const QString &errorText) {
    static const QRegularExpression status(QStringLiteral("status code:? *(\\d{3})"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = status.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

struct SocketDeleter {
    void operator()(QWebSocket *socket) const {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
};

} // namespace

bool isPermittedURL(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("wss") || (scheme == QLatin1String("ws") && isLoopbackHost(url.host()));
}

// Everything below runs on the main thread.
struct Task::State : std::enable_shared_from_this<Task::State> {
    struct WrittenSend {
        qint64 endMark;
        SendCompletion completion;
    };

    Request request;
    std::unique_ptr<QWebSocket, SocketDeleter> socket;
    bool resumed = false;
    bool open = false;
    std::optional<Error> failure;
    // Sends asked for before the upgrade succeeded.
    std::deque<std::pair<Message, SendCompletion>> unsent;
    // Sends handed to the socket whose bytes are not all written yet; endMark counts every
    // byte the connection was given up to the end of the message.
    std::deque<WrittenSend> writing;
    qint64 bytesWritten = 0;
    std::deque<Message> received;
    qint64 receivedBytes = 0;
    ReceiveCompletion waitingReceive;

    void resume() {
        if (resumed || failure)
            return;
        resumed = true;
        const QUrl url = redirected(request.url);
        if (!isPermittedURL(url)) {
            Error refused =
                transportError(kUnsupportedURL, QStringLiteral("Only wss addresses, or ws addresses of "
                                                               "this machine, can be opened."));
            // The user sees this one: it says what to change in the address.
            refused.message =
                QStringLiteral("语音识别服务只能通过 wss 加密地址连接，不会以明文发送密钥和录音。");
            return fail(refused);
        }
        for (const auto &[name, value] : request.headers) {
            if (!isSendableHeader(name, value))
                return fail(transportError(kBadRequest, QStringLiteral("An upgrade header holds a control "
                                                                       "character or separator.")));
        }
        socket.reset(new QWebSocket);
        QWebSocket *raw = socket.get();
        // Qt refuses a frame by its announced length before reading it, and a message as its
        // frames add up; it waits for a frame's whole payload in the read buffer, so the
        // buffer holds one largest frame and no more.
        const auto maxMessageBytes = quint64(std::max<qint64>(1, request.maxMessageBytes));
        raw->setMaxAllowedIncomingFrameSize(maxMessageBytes);
        raw->setMaxAllowedIncomingMessageSize(maxMessageBytes);
        raw->setReadBufferSize(qint64(maxMessageBytes) + kMaxFrameHeaderBytes);
        QObject::connect(raw, &QWebSocket::connected, raw, [this] { opened(); });
        QObject::connect(raw, &QWebSocket::disconnected, raw, [this] { closedByPeer(); });
        QObject::connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), raw,
                         [this](QAbstractSocket::SocketError error) { socketFailed(error); });
        QObject::connect(raw, &QWebSocket::bytesWritten, raw, [this](qint64 count) {
            bytesWritten += count;
            completeWrittenSends();
        });
        QObject::connect(raw, &QWebSocket::textMessageReceived, raw,
                         [this](const QString &text) { arrived(Message::text(text)); });
        QObject::connect(raw, &QWebSocket::binaryMessageReceived, raw,
                         [this](const QByteArray &data) { arrived(Message::binary(data)); });
        // A closing socket may outlive this state by a moment; its timers must not reach it.
        const std::weak_ptr<State> weak = weak_from_this();
        QTimer::singleShot(timerMilliseconds(request.requestTimeoutSeconds), raw, [weak] {
            const auto state = weak.lock();
            if (state && !state->open)
                state->fail(transportError(kTimedOut,
                                           QStringLiteral("The server did not accept the upgrade in time.")));
        });
        QTimer::singleShot(timerMilliseconds(request.resourceTimeoutSeconds), raw, [weak] {
            if (const auto state = weak.lock())
                state->fail(
                    transportError(kTimedOut, QStringLiteral("The socket outlived its resource timeout.")));
        });

        QNetworkRequest upgrade(url);
        for (const auto &[name, value] : request.headers)
            upgrade.setRawHeader(name, value);
        raw->open(upgrade);
    }

    void opened() {
        open = true;
        while (!unsent.empty() && !failure) {
            auto [message, completion] = std::move(unsent.front());
            unsent.pop_front();
            write(message, std::move(completion));
        }
    }

    void send(const Message &message, SendCompletion completion) {
        if (failure)
            return deliver(std::move(completion), *failure);
        if (open)
            write(message, std::move(completion));
        else
            unsent.emplace_back(message, std::move(completion));
    }

    // Qt frames the message into the connection's buffer at once and flushes it from the
    // event loop, so the buffer's length right after the call marks the message's end.
    void write(const Message &message, SendCompletion completion) {
        const qint64 sent = message.isText() ? socket->sendTextMessage(QString::fromUtf8(message.data))
                                             : socket->sendBinaryMessage(message.data);
        if (sent < 0) {
            deliver(
                std::move(completion),
                transportError(kNetworkConnectionLost, QStringLiteral("The message could not be written.")));
            return;
        }
        writing.push_back({bytesWritten + socket->bytesToWrite(), std::move(completion)});
        completeWrittenSends();
    }

    void completeWrittenSends() {
        while (!writing.empty() && writing.front().endMark <= bytesWritten) {
            deliver(std::move(writing.front().completion), std::nullopt);
            writing.pop_front();
        }
    }

    void receive(ReceiveCompletion completion) {
        if (waitingReceive) {
            MainQueue::async([completion = std::move(completion)] {
                if (completion)
                    completion(std::nullopt,
                               transportError(kBadRequest, QStringLiteral("A receive is already waiting.")));
            });
            return;
        }
        waitingReceive = std::move(completion);
        answerReceive();
    }

    void arrived(const Message &message) {
        if (failure)
            return;
        if (qsizetype(received.size()) >= request.maxQueuedMessages ||
            receivedBytes + message.data.size() > request.maxQueuedBytes) {
            return closeWith(QWebSocketProtocol::CloseCodePolicyViolated,
                             transportError(kDataLengthExceedsMaximum,
                                            QStringLiteral("More than %1 messages or %2 bytes arrived that "
                                                           "were not asked for (closed with 1008).")
                                                .arg(request.maxQueuedMessages)
                                                .arg(request.maxQueuedBytes)));
        }
        received.push_back(message);
        receivedBytes += message.data.size();
        answerReceive();
    }

    // Messages that arrived before a failure are still handed out, in order, before it.
    void answerReceive() {
        if (!waitingReceive)
            return;
        std::optional<Message> message;
        std::optional<Error> error;
        if (!received.empty()) {
            message = std::move(received.front());
            received.pop_front();
            receivedBytes -= message->data.size();
        } else if (failure) {
            error = failure;
        } else {
            return;
        }
        MainQueue::async([completion = std::move(waitingReceive), message, error] {
            if (completion)
                completion(message, error);
        });
        waitingReceive = nullptr;
    }

    // Qt closes with 1009 itself when a frame or message is too big; a server may close so
    // too. Either way the socket ends for the size of a message.
    std::optional<Error> closedForSize() const {
        if (!open || socket->closeCode() != QWebSocketProtocol::CloseCodeTooMuchData)
            return std::nullopt;
        return transportError(kDataLengthExceedsMaximum,
                              QStringLiteral("A message was larger than %1 bytes (close code 1009: %2).")
                                  .arg(request.maxMessageBytes)
                                  .arg(socket->closeReason()));
    }

    void socketFailed(QAbstractSocket::SocketError error) {
        if (const auto tooBig = closedForSize())
            return fail(*tooBig);
        const QString text = socket->errorString();
        if (!open) {
            if (const auto status = refusedUpgradeStatus(text)) {
                Error refused = transportError(kBadServerResponse, text);
                refused.userInfo.insert(QStringLiteral("statusCode"), *status);
                return fail(refused);
            }
        }
        const qint64 code = error == QAbstractSocket::RemoteHostClosedError ? qint64(kNetworkConnectionLost)
                                                                            : socketErrorCode(error);
        fail(transportError(code, text));
    }

    void closedByPeer() {
        // A connection that never opened may report its end before the reason.
        if (!open && socket->error() != QAbstractSocket::UnknownSocketError)
            return socketFailed(socket->error());
        if (const auto tooBig = closedForSize())
            return fail(*tooBig);
        fail(transportError(kNetworkConnectionLost,
                            QStringLiteral("The server closed the connection (close code %1%2).")
                                .arg(static_cast<int>(socket->closeCode()))
                                .arg(socket->closeReason().isEmpty()
                                         ? QString()
                                         : QStringLiteral(": ") + socket->closeReason())));
    }

    void cancel(int closeCode, const QString &reason) {
        if (failure)
            return;
        received.clear();
        receivedBytes = 0;
        closeWith(closeCode, transportError(kCancelled, QStringLiteral("The socket was cancelled.")), reason);
    }

    // Closes politely, letting the close frame go out before the connection is dropped, and
    // ends the socket with the error.
    void closeWith(int closeCode, const Error &error, const QString &reason = {}) {
        if (socket && open) {
            QWebSocket *raw = socket.release();
            raw->disconnect();
            QObject::connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
            QTimer::singleShot(2000, raw, &QObject::deleteLater);
            raw->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
        }
        fail(error);
    }

    void fail(const Error &error) {
        if (failure)
            return;
        failure = error;
        for (auto &[message, completion] : unsent)
            deliver(std::move(completion), error);
        unsent.clear();
        for (auto &written : writing)
            deliver(std::move(written.completion), error);
        writing.clear();
        answerReceive();
        socket.reset();
    }

    static void deliver(SendCompletion completion, const std::optional<Error> &error) {
        MainQueue::async([completion = std::move(completion), error] {
            if (completion)
                completion(error);
        });
    }
};

Task::Task(Request request) : state_(std::make_shared<State>()) {
    state_->request = std::move(request);
}

Task::~Task() {
    MainQueue::run([state = state_] { state->cancel(1001, {}); });
}

void Task::resume() {
    MainQueue::run([state = state_] { state->resume(); });
}

void Task::send(const Message &message, SendCompletion completion) {
    MainQueue::run([state = state_, message, completion = std::move(completion)]() mutable {
        state->send(message, std::move(completion));
    });
}

void Task::receive(ReceiveCompletion completion) {
    MainQueue::run([state = state_, completion = std::move(completion)]() mutable {
        state->receive(std::move(completion));
    });
}

void Task::cancel(int closeCode, const QString &reason) {
    MainQueue::run([state = state_, closeCode, reason] { state->cancel(closeCode, reason); });
}

} // namespace platform::websocket
