#pragma once

#include "fakes/FakeHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace fakes {

struct FakeWebSocketMessage {
    bool text = false;
    QByteArray data; // UTF-8 for text

    bool operator==(const FakeWebSocketMessage &other) const = default;
};

// The connection a script talks to; only valid inside the script call that got it.
class FakeWebSocketPeer {
public:
    virtual ~FakeWebSocketPeer() = default;
    virtual void sendText(const QByteArray &utf8) = 0;
    virtual void sendBinary(const QByteArray &data) = 0;
    // Sends a close frame with that code and waits for the client's answer.
    virtual void close(int code, const QString &reason = {}) = 0;
    // Drops the connection without a close frame.
    virtual void abort() = 0;
};

// A WebSocket server on 127.0.0.1 (a free port) running on its own thread. It records the
// upgrade requests, every message a client sends and the close codes clients send, and
// answers through scripts called on its thread: one when a connection opens, one for every
// message. It can also refuse upgrades with an HTTP status or leave them unanswered.
class FakeWebSocketServer {
public:
    using OnOpen = std::function<void(FakeWebSocketPeer &)>;
    using OnMessage = std::function<void(FakeWebSocketPeer &, const FakeWebSocketMessage &)>;

    FakeWebSocketServer();
    ~FakeWebSocketServer();
    FakeWebSocketServer(const FakeWebSocketServer &) = delete;
    FakeWebSocketServer &operator=(const FakeWebSocketServer &) = delete;

    void setOnOpen(OnOpen script);
    void setOnMessage(OnMessage script);
    // Answers later upgrades with this status and body instead of 101.
    void refuseUpgrades(int status, const QByteArray &body = {});
    // Later upgrade requests are read but never answered.
    void leaveUpgradesUnanswered();
    // Runs on the server thread with the newest open connection, if there is one.
    void withLatestPeer(const std::function<void(FakeWebSocketPeer &)> &action);

    quint16 port() const;
    // "ws://127.0.0.1:<port>"
    QString baseURL() const;
    QList<FakeRequest> upgradeRequests() const;
    QList<FakeWebSocketMessage> messages() const;
    // Close codes the clients sent, in the order the connections ended; a connection that
    // ended without a close frame gives 1006.
    QList<int> closeCodes() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace fakes
