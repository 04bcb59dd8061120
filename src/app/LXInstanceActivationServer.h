#pragma once

#include "platform/Error.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <vector>

class QLocalSocket;

// How a second launch asks the running instance to come forward: a local socket in the
// user's private runtime folder, one short request line, one reply line. Only a peer
// running as the same user is answered.
class LXInstanceActivationServer : public QObject {
    Q_OBJECT
public:
    explicit LXInstanceActivationServer(QObject *parent = nullptr);
    ~LXInstanceActivationServer() override;

    // "instance.socket" in the private runtime folder; empty when that folder is unusable.
    static QString defaultSocketPath();

    // Listens on `socketPath`. A socket file there that belongs to this user and that
    // nobody answers on is what a crashed run left: it is replaced. Anything else at the
    // path is left alone and listening fails.
    bool listen(const QString &socketPath, platform::Error *error = nullptr);
    QString socketPath() const;

    // The client side: sends the request and waits a few seconds at most for the reply.
    static bool requestActivation(const QString &socketPath);

    // A caller that has not sent its request line within this time is hung up on; a launch
    // sends it as soon as it is connected.
    static constexpr int kIdleLimitMs = 2000;
    // Connections waiting for their request at most; a new one beyond it closes the oldest.
    static constexpr qsizetype kConnectionCap = 8;
    // The connections still waiting for their request.
    qsizetype openConnectionCount() const;

signals:
    // The running instance should show itself. Emitted on the thread that owns the server.
    void activationRequested();

private:
    void acceptPendingConnections();
    void answer(QLocalSocket *socket);
    // Hangs up on a caller that is still waiting.
    void drop(QLocalSocket *socket);
    void forget(QLocalSocket *socket);

    // Oldest first. Declared before the server, whose sockets still report their end to it.
    std::vector<QLocalSocket *> connections_;
    QLocalServer server_;
};
