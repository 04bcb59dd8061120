#pragma once

#include "fakes/FakeHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace fakes {

// What the server does once it has read a request (HTTP) or accepted an upgrade (WebSocket).
// Every endless behaviour goes on until the client drops the connection; close frames from
// the client are recorded and otherwise ignored.
enum class Hostility {
    EndlessBody,          // 200 without a length, then body bytes for ever
    EndlessChunkedBody,   // 200 chunked, then chunks for ever
    HugeDeclaredLength,   // "Content-Length" of 600 MB, then body bytes for ever
    Drip,                 // a reply without a length, a few bytes per drip interval for ever
    RedirectLoop,         // the redirect status to the same address, every time
    HugeWebSocketMessage, // one binary frame announcing 300 MB, then its payload for ever
    EndlessContinuations, // a binary frame without FIN, then continuation frames for ever
    MessageFlood,         // small whole binary messages for ever
};

struct HostileScript {
    Hostility hostility = Hostility::EndlessBody;
    int redirectStatus = 307;
    int dripIntervalMilliseconds = 20;
    int dripBytes = 1;
};

// A server on 127.0.0.1 (a free port), on its own thread, that answers as its script says:
// the broken or hostile peer the clients must survive in bounded time and memory. It speaks
// just enough WebSocket to accept an upgrade and write raw frames, so it can send what a
// well-behaved library never would.
class FakeHostileServer {
public:
    explicit FakeHostileServer(HostileScript script);
    ~FakeHostileServer();
    FakeHostileServer(const FakeHostileServer &) = delete;
    FakeHostileServer &operator=(const FakeHostileServer &) = delete;

    // "http://127.0.0.1:<port>" and "ws://127.0.0.1:<port>"
    QString baseURL() const;
    QString webSocketURL() const;
    // HTTP requests and WebSocket upgrade requests, in the order they came.
    QList<FakeRequest> requests() const;
    // The codes of the close frames clients sent and the server read. A client that closes
    // while the server is still sending resets the connection, which may lose its close
    // frame on the way.
    QList<int> closeCodes() const;
    // Connections the clients ended.
    int connectionsEnded() const;

    // A recognizer server frame (full response, JSON, gzip) whose payload inflates to
    // `mebibytes` MiB of zeros: about a thousandth of that in size, made in milliseconds.
    static QByteArray gzipBombFrame(qint64 mebibytes);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace fakes
