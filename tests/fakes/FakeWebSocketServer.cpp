/*
 * Runs a test WebSocket server on a LoopbackThread. A plain TCP listener accepts each connection,
 * and State::admit peeks at its HTTP upgrade request. Depending on the current mode, admit hands
 * the socket to a QWebSocketServer, writes an HTTP refusal, or leaves it unanswered. Accepted
 * sockets pass through opened and received, which record messages and close codes and call the
 * test's scripts with a Peer around the socket. The test thread swaps scripts and reads the
 * recorded lists under the shared mutex, while the sockets and servers live on the loopback
 * thread.
 */
#include "fakes/FakeWebSocketServer.h"
#include "fakes/LoopbackThread.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <mutex>

namespace fakes {

namespace {

// Holds only a borrowed socket pointer and is built fresh for each script or action call, so
// nothing may keep it past that call.
class Peer final : public FakeWebSocketPeer {
public:
    explicit Peer(QWebSocket *socket) : socket_(socket) {}
    void sendText(const QByteArray &utf8) override { socket_->sendTextMessage(QString::fromUtf8(utf8)); }
    void sendBinary(const QByteArray &data) override { socket_->sendBinaryMessage(data); }
    void close(int code, const QString &reason) override {
        socket_->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    }
    void abort() override { socket_->abort(); }

private:
    QWebSocket *socket_;
};

// Accept answers through the WebSocket server, Refuse writes an HTTP error, and Ignore reads the
// request and never answers.
enum class UpgradeMode { Accept, Refuse, Ignore };

} // namespace

struct FakeWebSocketServer::State {
    // Guards the scripts, mode and recorded lists; the network objects below are reached only on
    // the thread.
    mutable std::mutex mutex;
    OnOpen onOpen;
    OnMessage onMessage;
    UpgradeMode mode = UpgradeMode::Accept;
    int refusalStatus = 0;
    QByteArray refusalBody;
    QList<FakeRequest> upgradeRequests;
    QList<FakeWebSocketMessage> messages;
    QList<int> closeCodes;

    LoopbackThread thread;
    QTcpServer *listener = nullptr;         // lives on `thread`
    QWebSocketServer *webSockets = nullptr; // lives on `thread`
    QPointer<QWebSocket> latest;            // touched on `thread` only
    quint16 port = 0;

    // A connection's upgrade request is peeked at, so the WebSocket server can still read it
    // when the upgrade is accepted.
    void admit(QTcpSocket *socket) {
        // peek leaves the bytes in the socket, so each readyRead re-reads the buffer from the
        // start; while takeRequest yields nothing, the handler returns and waits for more bytes.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray head = socket->peek(socket->bytesAvailable());
            const std::optional<FakeRequest> request = takeRequest(head);
            if (!request)
                return;
            // Once the request is complete, this handler stops running on later bytes, which after
            // an accepted upgrade belong to the WebSocket server.
            QObject::disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
            UpgradeMode current;
            int status;
            QByteArray body;
            {
                std::lock_guard lock(mutex);
                upgradeRequests.append(*request);
                // The mode is read when the request completes, so a mode change also reaches a
                // connection whose request is still arriving.
                current = mode;
                status = refusalStatus;
                body = refusalBody;
            }
            // In Ignore mode neither branch runs, and the socket stays open with no reply.
            if (current == UpgradeMode::Accept) {
                webSockets->handleConnection(socket);
            } else if (current == UpgradeMode::Refuse) {
                // For example, status 401 with body "{}" gives "HTTP/1.1 401 Refused" with
                // Content-Length 2; the reason phrase is always "Refused".
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " Refused\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            }
        });
    }

    void opened(QWebSocket *socket) {
        // latest is a QPointer, so it turns null once the socket is deleted after disconnecting,
        // and withLatestPeer then does nothing.
        latest = socket;
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                         [this, socket](const QString &text) {
                             received(socket, {true, text.toUtf8()});
                         });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                         [this, socket](const QByteArray &data) {
                             received(socket, {false, data});
                         });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [this, socket] {
            {
                std::lock_guard lock(mutex);
                closeCodes.append(static_cast<int>(socket->closeCode()));
            }
            // deleteLater is used because the socket is still emitting this signal.
            socket->deleteLater();
        });
        // The script is copied under the lock and called after the lock is released, so a script
        // may set scripts or read the lists without deadlocking on the non-recursive mutex.
        OnOpen script;
        {
            std::lock_guard lock(mutex);
            script = onOpen;
        }
        Peer peer(socket);
        if (script)
            script(peer);
    }

    void received(QWebSocket *socket, const FakeWebSocketMessage &message) {
        OnMessage script;
        {
            std::lock_guard lock(mutex);
            messages.append(message);
            script = onMessage;
        }
        Peer peer(socket);
        if (script)
            script(peer, message);
    }
};

FakeWebSocketServer::FakeWebSocketServer() : state_(std::make_shared<State>()) {
    State *state = state_.get();
    // run blocks until the listener is up, so port is set before the constructor returns.
    state_->thread.run([state] {
        state->listener = new QTcpServer;
        state->port =
            LoopbackThread::listen(state->listener, [state](QTcpSocket *socket) { state->admit(socket); });
        state->webSockets = new QWebSocketServer(QStringLiteral("fake"), QWebSocketServer::NonSecureMode);
        QObject::connect(state->webSockets, &QWebSocketServer::newConnection, state->webSockets, [state] {
            while (QWebSocket *socket = state->webSockets->nextPendingConnection())
                state->opened(socket);
        });
    });
}

FakeWebSocketServer::~FakeWebSocketServer() {
    State *state = state_.get();
    // Sockets are aborted and both servers deleted on their own thread, and only then is the
    // thread stopped.
    state_->thread.run([state] {
        for (QWebSocket *socket : state->webSockets->findChildren<QWebSocket *>())
            socket->abort();
        delete state->webSockets;
        LoopbackThread::close(state->listener);
    });
    state_->thread.stop();
}

void FakeWebSocketServer::setOnOpen(OnOpen script) {
    std::lock_guard lock(state_->mutex);
    state_->onOpen = std::move(script);
}

void FakeWebSocketServer::setOnMessage(OnMessage script) {
    std::lock_guard lock(state_->mutex);
    state_->onMessage = std::move(script);
}

void FakeWebSocketServer::refuseUpgrades(int status, const QByteArray &body) {
    std::lock_guard lock(state_->mutex);
    state_->mode = UpgradeMode::Refuse;
    state_->refusalStatus = status;
    state_->refusalBody = body;
}

void FakeWebSocketServer::leaveUpgradesUnanswered() {
    std::lock_guard lock(state_->mutex);
    state_->mode = UpgradeMode::Ignore;
}

void FakeWebSocketServer::withLatestPeer(const std::function<void(FakeWebSocketPeer &)> &action) {
    State *state = state_.get();
    // The caller stays blocked until the action has run on the thread.
    state_->thread.run([state, action] {
        if (!state->latest)
            return;
        Peer peer(state->latest);
        action(peer);
    });
}

quint16 FakeWebSocketServer::port() const {
    return state_->port;
}

QString FakeWebSocketServer::baseURL() const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(state_->port);
}

QList<FakeRequest> FakeWebSocketServer::upgradeRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->upgradeRequests;
}

QList<FakeWebSocketMessage> FakeWebSocketServer::messages() const {
    std::lock_guard lock(state_->mutex);
    return state_->messages;
}

QList<int> FakeWebSocketServer::closeCodes() const {
    std::lock_guard lock(state_->mutex);
    return state_->closeCodes;
}

} // namespace fakes
