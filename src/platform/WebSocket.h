#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform::websocket {

// One whole WebSocket message. Text travels as its UTF-8 bytes.
struct Message {
    enum class Kind { Text, Binary };
    Kind kind = Kind::Binary;
    QByteArray data;

    static Message text(const QString &text) { return {Kind::Text, text.toUtf8()}; }
    static Message binary(const QByteArray &data) { return {Kind::Binary, data}; }
    bool isText() const { return kind == Kind::Text; }
};

// The largest message (and frame) taken from a server: far beyond any recognizer's answer.
inline constexpr qint64 kDefaultMaxMessageBytes = 4 * 1024 * 1024;
// Messages that arrived and were not asked for yet.
inline constexpr qsizetype kDefaultMaxQueuedMessages = 1024;
inline constexpr qint64 kDefaultMaxQueuedBytes = 16 * 1024 * 1024;

struct Request {
    QUrl url;
    // Sent with the upgrade request, in this order.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Bounds the opening: from connecting until the server has accepted the upgrade.
    double requestTimeoutSeconds = 60.0;
    // Bounds the whole life of the socket, from resume on.
    double resourceTimeoutSeconds = 7 * 24 * 3600.0;
    // A larger frame or message (however many continuation frames it comes in) ends the
    // socket with close 1009.
    qint64 maxMessageBytes = kDefaultMaxMessageBytes;
    // A message that would take the messages nobody asked for yet past either bound ends
    // the socket with close 1008.
    qsizetype maxQueuedMessages = kDefaultMaxQueuedMessages;
    qint64 maxQueuedBytes = kDefaultMaxQueuedBytes;
};

// Called once per send, in the order of the sends: no error once the message's bytes have
// been written to the connection, else why it never will be.
using SendCompletion = std::function<void(std::optional<Error>)>;
// Called once per receive with the next message, or with the error that ended the socket.
using ReceiveCompletion = std::function<void(std::optional<Message>, std::optional<Error>)>;

// Keys and audio travel encrypted: "wss" to any host; "ws" only to this machine, where
// nothing leaves it (tests talk to local fakes that way).
bool isPermittedURL(const QUrl &url);

// One client WebSocket. Its operations may be called from any thread and return at once;
// the socket itself lives on the main thread and every completion is called there,
// asynchronously, so a caller that confines its state to a queue of its own hops onto it.
// Failures are errors of http::transportErrorDomain(): a refused upgrade (any answer but
// 101) is kBadServerResponse with the HTTP status under "statusCode" in the user info; a
// URL that isPermittedURL() refuses is kUnsupportedURL before any connection is made; a
// cancel is kCancelled; a server that closes the connection is kNetworkConnectionLost; a
// message past the request's bounds is kDataLengthExceedsMaximum. The first failure ends
// the socket, and every pending and later completion gets it.
class Task {
public:
    explicit Task(Request request);
    // Closes the socket when it is still open (going away, 1001).
    ~Task();
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    // Connects and sends the upgrade request. Sends made before the upgrade succeeded wait
    // for it.
    void resume();
    // Messages go out in the order of these calls, each whole.
    void send(const Message &message, SendCompletion completion);
    // Asks for the next message; messages that arrived before are kept in order until asked
    // for. One receive at a time: a second one asked while the first waits fails with
    // kBadRequest.
    void receive(ReceiveCompletion completion);
    // Closes with that code (and reason) and ends the socket: what is still pending fails with
    // kCancelled.
    void cancel(int closeCode, const QString &reason = {});

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace platform::websocket
