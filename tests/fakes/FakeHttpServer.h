#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace fakes {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct FakeRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    HeaderList headers;
    QByteArray body;

    QByteArray path() const {
        return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    }
    // Value of the first header of that name (without case); null when missing.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    HeaderList extraHeaders;
    // The reply is held back this long, to let a client's timeout run out.
    int delayMilliseconds = 0;
    // Reset the connection without any reply.
    bool dropConnection = false;
    // Close the connection in an orderly way without any reply.
    bool closeWithoutReply = false;
    // Announced as "Content-Length" in place of the body's size: a larger value makes the
    // reply end short of what it promised.
    std::optional<qsizetype> declaredLength;
};

inline FakeResponse respond(int status, const QByteArray &body) {
    FakeResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// An HTTP/1.1 server on 127.0.0.1 (a free port) running on its own thread, so the code under
// test can block the test thread on a request. Every request is recorded; the handler,
// called on the server thread, decides each reply.
class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;
    // Tls: HTTPS with a self-signed certificate for 127.0.0.1, which clients trust only
    // when they add loopbackCertificate() to their CA certificates.
    enum class Transport { Plain, Tls };

    explicit FakeHttpServer(Handler handler = {}, Transport transport = Transport::Plain);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    void setHandler(Handler handler);
    // The next `count` requests are recorded and then answered by closing their connection
    // without a reply (reset, or closed in an orderly way), before the handler is asked.
    void dropNextRequests(int count, bool orderlyClose = false);
    quint16 port() const;
    // "http://127.0.0.1:<port>", or "https://..." for Tls
    QString baseURL() const;
    static QSslCertificate loopbackCertificate();
    QList<FakeRequest> requests() const;
    // Lets go of the requests recorded so far, so a long benchmark does not count them.
    void forgetRequests();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Parses one complete request (head and a body of its Content-Length) from the front of the
// buffer and removes it; nullopt while it is incomplete.
std::optional<FakeRequest> takeRequest(QByteArray &buffer);

// A port on 127.0.0.1 where nothing listens (bound briefly, then released).
quint16 unusedLoopbackPort();

} // namespace fakes
