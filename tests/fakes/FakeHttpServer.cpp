#include "fakes/FakeHttpServer.h"
#include "fakes/LoopbackThread.h"

#include <QFile>
#include <QHostAddress>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <mutex>
#include <optional>

namespace fakes {

// Scans in order and returns the first match, ignoring case. A missing header gives a null array,
// which hasHeader() tells apart from a header sent with an empty value.
QByteArray FakeRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray &name) const {
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct FakeHttpServer::State {
    mutable std::mutex mutex;
    Handler handler;
    QList<FakeRequest> requests;
    // Counts drops still pending from dropNextRequests(). orderlyDrops decides, for all of them,
    // between an orderly close and a reset.
    int dropsLeft = 0;
    bool orderlyDrops = false;
    LoopbackThread thread;
    QTcpServer *server = nullptr; // lives on `thread`
    quint16 port = 0;
    bool tls = false;

    // Records every request, dropped ones included, before deciding. The handler is copied under
    // the lock and called after the lock is released. A handler can therefore call requests(),
    // setHandler() or dropNextRequests() without blocking on the same mutex.
    FakeResponse reply(const FakeRequest &request) {
        Handler current;
        {
            std::lock_guard lock(mutex);
            requests.append(request);
            if (dropsLeft > 0) {
                --dropsLeft;
                FakeResponse drop;
                drop.dropConnection = !orderlyDrops;
                drop.closeWithoutReply = orderlyDrops;
                return drop;
            }
            current = handler;
        }
        // With no handler, the reply is a default FakeResponse: 200, an empty body and
        // application/json.
        return current ? current(request) : FakeResponse{};
    }
};

// Splits lines on LF and drops a trailing CR. It skips header lines with no name before a colon,
// and a later Content-Length overrides an earlier one. A non-numeric length reads as 0. For a head
// declaring Content-Length: 5 followed by "hel", it waits, because bodyStart + 5 exceeds the
// buffer.
std::optional<FakeRequest> takeRequest(QByteArray &buffer) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    FakeRequest request;
    // The request line is trimmed and split on single spaces, and missing parts come out empty.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() < bodyStart + length)
        return std::nullopt;
    request.body = buffer.mid(bodyStart, length);
    // Only the parsed request is removed, so bytes of a following request stay in buffer.
    buffer.remove(0, bodyStart + length);
    return request;
}

namespace {

// Statuses not listed get the generic phrase "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 415:
        return "Unsupported Media Type";
    default:
        return "Status";
    }
}

// When declaredLength is set, it replaces the body's size in Content-Length while the body is sent
// as is. A declared 100 over a 10-byte body ends 90 bytes short. disconnectFromHost() closes only
// after the buffered reply is written.
void writeResponse(QTcpSocket *socket, const FakeResponse &response) {
    QByteArray bytes =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
        "\r\nContent-Type: " + response.contentType +
        "\r\nContent-Length: " + QByteArray::number(response.declaredLength.value_or(response.body.size())) +
        "\r\n";
    for (const auto &[name, value] : response.extraHeaders)
        bytes += name + ": " + value + "\r\n";
    bytes += "Connection: close\r\n\r\n" + response.body;
    socket->write(bytes);
    socket->disconnectFromHost();
}

void serve(const std::shared_ptr<FakeHttpServer::State> &state, QTcpSocket *socket) {
    auto buffer = std::make_shared<QByteArray>();
    // Sockets delete themselves once disconnected. The buffer dies with the lambda that holds it.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [state, socket, buffer] {
        buffer->append(socket->readAll());
        const std::optional<FakeRequest> request = takeRequest(*buffer);
        if (!request)
            return;
        const FakeResponse response = state->reply(*request);
        if (response.dropConnection) {
            socket->abort();
            return;
        }
        if (response.closeWithoutReply) {
            socket->disconnectFromHost();
            return;
        }
        // The socket is the timer's context, so a delayed reply is skipped if the socket has been
        // deleted in the meantime.
        QTimer::singleShot(response.delayMilliseconds, socket,
                           [socket, response] { writeResponse(socket, response); });
    });
}

} // namespace

namespace {

QByteArray fixture(const char *name) {
    // Reads from the directory that BRINDLECOVE_FAKES_DIR names at build time. A missing file
    // gives an empty array.
    QFile file(QStringLiteral(BRINDLECOVE_FAKES_DIR "/tls/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QTcpServer *makeServer(bool tls) {
    if (!tls)
        return new QTcpServer;
    auto *server = new QSslServer;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(FakeHttpServer::loopbackCertificate());
    configuration.setPrivateKey(QSslKey(fixture("loopback-test-key.pem"), QSsl::Ec));
    // VerifyNone keeps the server from asking clients for certificates.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    return server;
}

} // namespace

FakeHttpServer::FakeHttpServer(Handler handler, Transport transport) : state_(std::make_shared<State>()) {
    state_->handler = std::move(handler);
    state_->tls = transport == Transport::Tls;
    auto state = state_;
    // Creates the server on the loopback thread so its sockets live there. Each lambda holds its
    // own shared_ptr to State.
    state_->thread.run([state] {
        state->server = makeServer(state->tls);
        state->port =
            LoopbackThread::listen(state->server, [state](QTcpSocket *socket) { serve(state, socket); });
    });
}

FakeHttpServer::~FakeHttpServer() {
    auto state = state_;
    // Closes and forgets the server on its own thread before the thread stops.
    state_->thread.run([state] {
        LoopbackThread::close(state->server);
        state->server = nullptr;
    });
    state_->thread.stop();
}

void FakeHttpServer::setHandler(Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->handler = std::move(handler);
}

// Overwrites any drops still pending rather than adding to them.
void FakeHttpServer::dropNextRequests(int count, bool orderlyClose) {
    std::lock_guard lock(state_->mutex);
    state_->dropsLeft = count;
    state_->orderlyDrops = orderlyClose;
}

quint16 FakeHttpServer::port() const {
    return state_->port;
}

QString FakeHttpServer::baseURL() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(state_->tls ? "https" : "http").arg(state_->port);
}

QSslCertificate FakeHttpServer::loopbackCertificate() {
    return QSslCertificate(fixture("loopback-test-certificate.pem"));
}

QList<FakeRequest> FakeHttpServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

void FakeHttpServer::forgetRequests() {
    std::lock_guard lock(state_->mutex);
    state_->requests = {};
}

// Port 0 lets the system pick a free port, which the probe gives up when it leaves scope. If
// listening fails, serverPort() reports 0.
quint16 unusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace fakes
