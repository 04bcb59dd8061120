/*
 * Serves and sends single-line activation requests over a per-user local socket. listen claims the
 * path and replaces only a stale socket that this user owns. Each accepted connection is checked
 * for the same user, tracked in connections_ with an idle timer, and answered once a full line
 * arrives. drop and forget keep connections_ in step with the live sockets. The static
 * requestActivation is the matching client used by a second launch.
 */
#include "app/LXInstanceActivationServer.h"

#include "platform/LocalPeer.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>

namespace {

// Both lines end in a newline because each side waits on canReadLine and reads with readLine.
const QByteArray kRequest = QByteArrayLiteral("activate\n");
const QByteArray kReply = QByteArrayLiteral("activated\n");
// A request is one short line; anything longer is not ours.
constexpr qint64 kMaximumRequestLength = 64;
// Long enough for a busy machine; a hung instance must not keep a new launch waiting.
constexpr int kClientTimeoutMs = 3000;
// A listener that is alive answers a connection at once.
constexpr int kStaleProbeTimeoutMs = 500;

const QString kErrorDomain = QStringLiteral("com.quolmar.brindlecove.instance-activation");

bool listenFailure(platform::Error *error, qint64 code, const QString &message) {
    platform::setError(error, platform::Error(kErrorDomain, code, message));
    return false;
}

// A connection that succeeds within the short timeout means a live instance still listens. The
// probe is aborted at once, so it never sends a request.
bool somebodyAnswersOn(const QString &path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool answered = probe.waitForConnected(kStaleProbeTimeoutMs);
    probe.abort();
    return answered;
}

} // namespace

LXInstanceActivationServer::LXInstanceActivationServer(QObject *parent) : QObject(parent) {
    // UserAccessOption restricts access to the socket to the user who created it.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this,
            &LXInstanceActivationServer::acceptPendingConnections);
}

LXInstanceActivationServer::~LXInstanceActivationServer() {
    server_.close();
}

QString LXInstanceActivationServer::defaultSocketPath() {
    platform::Error error;
    const QString root = platform::privateTemporaryRoot(&error);
    if (root.isEmpty()) {
        platform::log(QStringLiteral("Brindlecove activation socket unavailable: %1").arg(error.message));
        return {};
    }
    return root + QStringLiteral("/instance.socket");
}

QString LXInstanceActivationServer::socketPath() const {
    return server_.fullServerName();
}

bool LXInstanceActivationServer::listen(const QString &socketPath, platform::Error *error) {
    if (socketPath.isEmpty())
        return listenFailure(error, 1, QStringLiteral("no folder for the activation socket"));
    // isSymLink also catches a dangling link, which QFile::exists reports as absent. Whatever sits
    // at the path must be this user's socket, and nobody may answer on it, before it is removed.
    if (QFile::exists(socketPath) || QFileInfo(socketPath).isSymLink()) {
        if (!platform::pathIsLocalSocketOfCurrentUser(socketPath))
            return listenFailure(error, 2,
                                 QStringLiteral("%1 is not our socket; left in place").arg(socketPath));
        if (somebodyAnswersOn(socketPath))
            return listenFailure(error, 3, QStringLiteral("another instance listens on %1").arg(socketPath));
        QFile::remove(socketPath);
    }
    if (!server_.listen(socketPath))
        return listenFailure(error, 4, server_.errorString());
    return true;
}

void LXInstanceActivationServer::acceptPendingConnections() {
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        // Deletion always goes through deleteLater, either here on disconnect or in drop, so no
        // socket is freed while a signal from it is still being handled.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!platform::localSocketPeerIsCurrentUser(socket->socketDescriptor())) {
            platform::log(
                QStringLiteral("Brindlecove activation request refused: the caller is another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The newest caller is the one most likely to be a launch waiting for its answer, so
        // at the cap the oldest connection makes room.
        if (connections_.size() >= kConnectionCap)
            drop(connections_.front());
        connections_.push_back(socket);
        // Removing the socket on destroyed keeps connections_ free of dangling pointers however
        // the socket ends, including a peer that disconnects before sending anything.
        connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
        // The socket is the timer's context, so the timer never fires after the socket is gone.
        QTimer::singleShot(kIdleLimitMs, socket, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        // Data may have arrived before readyRead was connected, so the socket is read once right
        // away.
        answer(socket);
    }
}

void LXInstanceActivationServer::drop(QLocalSocket *socket) {
    forget(socket);
    socket->abort();
    socket->deleteLater();
}

void LXInstanceActivationServer::forget(QLocalSocket *socket) {
    connections_.erase(std::remove(connections_.begin(), connections_.end(), socket), connections_.end());
}

qsizetype LXInstanceActivationServer::openConnectionCount() const {
    return qsizetype(connections_.size());
}

void LXInstanceActivationServer::answer(QLocalSocket *socket) {
    // Without a complete line the request is still arriving, unless more than the maximum is
    // already buffered. For example, 65 bytes with no newline are dropped, while 5 bytes wait for
    // more.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaximumRequestLength)
            drop(socket);
        return;
    }
    // The bounded read keeps an over-long line from ever matching. The request must equal kRequest
    // exactly, newline included.
    const QByteArray request = socket->readLine(kMaximumRequestLength + 1);
    if (request != kRequest) {
        drop(socket);
        return;
    }
    // Answered: it no longer counts against the cap while the reply drains.
    forget(socket);
    // The signal is emitted before the reply is written, so a client that receives the reply knows
    // its request was signalled.
    emit activationRequested();
    socket->write(kReply);
    // With a reply still pending, disconnectFromServer waits for it to be written before closing.
    // The disconnected connection made above then deletes the socket.
    socket->disconnectFromServer();
}

bool LXInstanceActivationServer::requestActivation(const QString &socketPath) {
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kClientTimeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(kClientTimeoutMs))
        return false;
    // Waits until a whole line, or more than the maximum, has arrived, giving up when any single
    // wait times out. Data that arrives piecewise can therefore stretch the total wait past one
    // timeout.
    while (!socket.canReadLine() && socket.bytesAvailable() <= kMaximumRequestLength)
        if (!socket.waitForReadyRead(kClientTimeoutMs))
            break;
    // A missing, short or different reply yields false.
    return socket.readLine(kMaximumRequestLength + 1) == kReply;
}
