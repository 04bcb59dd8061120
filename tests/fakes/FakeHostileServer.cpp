/*
 * Plays a broken or hostile HTTP and WebSocket peer on a loopback thread, so tests can see how
 * clients cope. serve() buffers each connection until takeRequest() yields a request, records it
 * under the mutex, then passes the socket to answerHttp(), or to answerWebSocket() for an Upgrade:
 * websocket request; the script's Hostility picks the behaviour. Endless behaviours go through
 * pump(), which refills the socket from a generator each time it drains, or drip(), which writes
 * on a timer. After an upgrade the connection only parses the client's close frames. The test
 * thread reads the records through the locked accessors.
 */
#include "fakes/FakeHostileServer.h"
#include "fakes/LoopbackThread.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <zlib.h>

#include <functional>
#include <mutex>

namespace fakes {

namespace {

// The writer tops the connection up to this much unsent data, so an endless reply costs the
// server no memory however slowly the client reads.
constexpr qint64 kOutgoingBytes = 256 * 1024;
// 600 MiB, 629145600 bytes, is announced as Content-Length while the body is pumped without end.
constexpr qint64 kHugeLength = 600LL * 1024 * 1024;
// 300 MiB, 314572800 bytes, is over 0xFFFF, so the frame header takes the eight-byte length form.
constexpr qint64 kHugeMessage = 300LL * 1024 * 1024;

// Opcodes sit in the low four bits of a frame's first byte, below the FIN bit.
enum : quint8 { kContinuation = 0x0, kBinary = 0x2, kClose = 0x8 };

// Builds a server-to-client header, so the mask bit is never set. Lengths under 126 fit in the
// second byte. Lengths up to 0xFFFF use 126 and two bytes, and larger ones use 127 and eight
// bytes, all big-endian. A final binary frame of 300 bytes gives 0x82 0x7E 0x01 0x2C.
QByteArray frameHeader(bool final, quint8 opcode, quint64 length) {
    QByteArray header;
    header.append(char((final ? 0x80 : 0x00) | opcode));
    if (length < 126) {
        header.append(char(length));
    } else if (length <= 0xFFFF) {
        header.append(char(126));
        header.append(char(length >> 8)).append(char(length));
    } else {
        header.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(char(length >> shift));
    }
    return header;
}

QByteArray frame(bool final, quint8 opcode, const QByteArray &payload) {
    return frameHeader(final, opcode, quint64(payload.size())) + payload;
}

// Computes the WebSocket handshake's accept value: the SHA-1 of the client's key joined with that
// fixed GUID, base64-encoded.
QByteArray acceptKey(const QByteArray &key) {
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

// Writes the value as four big-endian bytes.
QByteArray uint32Bytes(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Close codes of the client's frames at the front of `input`; whole frames are removed.
QList<int> takeCloseCodes(QByteArray &input) {
    QList<int> codes;
    // Parses frames one after another and stops at the first incomplete one, which stays buffered.
    // A masked close with code 1000 is 8 bytes: 0x88, 0x82, four mask bytes and two masked code
    // bytes, so position becomes 6 and maskAt 2.
    for (;;) {
        if (input.size() < 2)
            return codes;
        const auto *bytes = reinterpret_cast<const uchar *>(input.constData());
        const quint8 opcode = bytes[0] & 0x0F;
        const bool masked = bytes[1] & 0x80;
        quint64 length = bytes[1] & 0x7F;
        qsizetype position = 2;
        if (length == 126) {
            if (input.size() < 4)
                return codes;
            length = qFromBigEndian<quint16>(bytes + 2);
            position = 4;
        } else if (length == 127) {
            if (input.size() < 10)
                return codes;
            length = qFromBigEndian<quint64>(bytes + 2);
            position = 10;
        }
        const qsizetype maskAt = position;
        // Client frames carry a four-byte mask key right after the length, and maskAt keeps its
        // offset.
        position += masked ? 4 : 0;
        // Nothing is removed until the whole payload has arrived.
        if (quint64(input.size()) < quint64(position) + length)
            return codes;
        if (opcode == kClose) {
            QByteArray payload = input.mid(position, qsizetype(length));
            // Unmasks a copy: payload byte i is XORed with mask byte i % 4.
            for (qsizetype i = 0; masked && i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ input[maskAt + i % 4]);
            // The code is the first two payload bytes, big-endian. A close frame without them is
            // recorded as 1005.
            codes.append(payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 1005);
        }
        // Frames other than close are dropped unread.
        input.remove(0, position + qsizetype(length));
    }
}

} // namespace

// Shared by the server object and the lambdas on the thread. The mutex guards requests, closeCodes
// and connectionsEnded, which the test thread reads. script is set before the thread starts work,
// and server and port are set on it.
struct FakeHostileServer::State {
    mutable std::mutex mutex;
    HostileScript script;
    QList<FakeRequest> requests;
    QList<int> closeCodes;
    int connectionsEnded = 0;

    LoopbackThread thread;
    QTcpServer *server = nullptr; // lives on `thread`
    quint16 port = 0;

    // Keeps the connection topped up with what `next` makes, until the client drops it.
    void pump(QTcpSocket *socket, std::function<QByteArray()> next) {
        // Writes whole chunks while fewer than kOutgoingBytes wait unsent, so the backlog stays
        // below 256 KiB plus one chunk. Once the client disconnects, the state check ends the
        // loop.
        auto top = [socket, next] {
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < kOutgoingBytes) {
                socket->write(next());
            }
        };
        // bytesWritten fires as the socket drains, and each firing runs top again. Using the
        // socket as context ties the refill to the socket's life, and the direct call below starts
        // the flow.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, top);
        top();
    }

    // Writes dripBytes bytes every dripIntervalMilliseconds: first the head, then 'a' padding for
    // ever. With the defaults and the 51-byte head from answerHttp, the head takes 51 ticks, about
    // a second, before the padding starts.
    void drip(QTcpSocket *socket, const QByteArray &head) {
        auto *timer = new QTimer(socket);
        // The lambda is not mutable, so the offset into head sits behind a shared_ptr that each
        // tick can advance.
        auto position = std::make_shared<qsizetype>(0);
        const int count = script.dripBytes;
        QObject::connect(timer, &QTimer::timeout, socket, [socket, head, position, count] {
            QByteArray bytes = head.mid(*position, count);
            *position += bytes.size();
            // Pads a short piece to count bytes, so every tick writes exactly dripBytes. With
            // dripBytes 4 and 2 head bytes left, it writes those 2 and "aa".
            bytes += QByteArray(count - bytes.size(), 'a');
            socket->write(bytes);
        });
        // The timer is a child of the socket, so it goes away when the socket is deleted.
        timer->start(script.dripIntervalMilliseconds);
    }

    void answerHttp(QTcpSocket *socket, const FakeRequest &request) {
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        const QByteArray body(16 * 1024, 'a');
        // Each case writes the status line and headers first, then leaves the socket to pump() or
        // drip(), which keep going until the client drops the connection.
        switch (script.hostility) {
        case Hostility::EndlessBody:
            socket->write(ok + "\r\n");
            return pump(socket, [body] { return body; });
        case Hostility::EndlessChunkedBody:
            socket->write(ok + "Transfer-Encoding: chunked\r\n\r\n");
            return pump(socket,
                        [body] { return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n"; });
        case Hostility::HugeDeclaredLength:
            // Announces kHugeLength but pumps body bytes without end, so the client never reaches
            // the promised end or sees a close.
            socket->write(ok + "Content-Length: " + QByteArray::number(kHugeLength) + "\r\n\r\n");
            return pump(socket, [body] { return body; });
        case Hostility::Drip:
            return drip(socket, ok + "\r\n");
        case Hostility::RedirectLoop:
            // Location repeats the request's own target, so a client that follows it comes
            // straight back and gets the same redirect. disconnectFromHost() closes after the
            // reply is flushed.
            socket->write("HTTP/1.1 " + QByteArray::number(script.redirectStatus) +
                          " Redirect\r\nLocation: " + request.target +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        default:
            // WebSocket-only hostilities have no HTTP behaviour, so the connection is reset.
            socket->abort();
        }
    }

    // Accepts any upgrade without checking it beyond computing the accept value from its key, then
    // writes raw frames.
    void answerWebSocket(QTcpSocket *socket, const FakeRequest &request) {
        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " +
                      acceptKey(request.header("Sec-WebSocket-Key")) + "\r\n\r\n");
        const QByteArray payload(16 * 1024, 'z');
        switch (script.hostility) {
        case Hostility::HugeWebSocketMessage:
            // Only the header goes out, with 127 and an eight-byte length of 314572800. pump()
            // then supplies payload 16 KiB at a time and never ends it.
            socket->write(frameHeader(true, kBinary, kHugeMessage));
            return pump(socket, [payload] { return payload; });
        case Hostility::EndlessContinuations: {
            socket->write(frame(false, kBinary, payload));
            // The first frame opens a binary message without FIN, and every later frame continues
            // it without FIN, so the message never completes.
            return pump(socket, [payload] { return frame(false, kContinuation, payload); });
        }
        case Hostility::MessageFlood: {
            const QByteArray message = frame(true, kBinary, QByteArray(64, 'm'));
            // Each refill is 256 copies of a 66-byte frame (two header bytes plus 64), 16896
            // bytes, and each copy is a complete message.
            return pump(socket, [message] { return message.repeated(256); });
        }
        default:
            // HTTP-only hostilities reset the connection right after the 101 reply is queued.
            socket->abort();
        }
    }

    void serve(QTcpSocket *socket) {
        // The readyRead lambda is not mutable, so both values sit behind shared_ptrs it can update
        // across calls. They live as long as the lambdas that hold them.
        auto input = std::make_shared<QByteArray>();
        auto upgraded = std::make_shared<bool>(false);
        // Counts the connection once it ends and deletes the socket later on its own thread.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            {
                std::lock_guard lock(mutex);
                ++connectionsEnded;
            }
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, input, upgraded] {
            input->append(socket->readAll());
            // Once upgraded, the bytes are client frames. Only close codes are kept, and a partial
            // frame stays in input for the next read.
            if (*upgraded) {
                const QList<int> codes = takeCloseCodes(*input);
                std::lock_guard lock(mutex);
                closeCodes.append(codes);
                return;
            }
            // Until a whole request, head and Content-Length body, has arrived, takeRequest()
            // returns nothing and the bytes stay buffered.
            const std::optional<FakeRequest> request = takeRequest(*input);
            if (!request)
                return;
            {
                std::lock_guard lock(mutex);
                requests.append(*request);
            }
            // The Upgrade header decides the path and is compared without case. A missing header
            // compares as empty and takes the HTTP path.
            if (request->header("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
                *upgraded = true;
                answerWebSocket(socket, *request);
            } else {
                // Whatever the client sends after its request is of no interest.
                QObject::disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
                // Removes the first readyRead handler and installs one that throws later bytes
                // away, so they never reach takeRequest() or build up in input.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                answerHttp(socket, *request);
            }
        });
    }
};

// Builds the listening server inside the loopback thread, so the server and its sockets belong to
// that thread. The lambdas hold a raw State pointer. The destructor closes the server and stops
// the thread before state_ is released.
FakeHostileServer::FakeHostileServer(HostileScript script) : state_(std::make_shared<State>()) {
    state_->script = script;
    State *state = state_.get();
    state_->thread.run([state] {
        state->server = new QTcpServer;
        state->port =
            LoopbackThread::listen(state->server, [state](QTcpSocket *socket) { state->serve(socket); });
    });
}

// Closes the server on its own thread, then stops the thread. Both happen before state_ is
// released at the end of the destructor.
FakeHostileServer::~FakeHostileServer() {
    State *state = state_.get();
    state_->thread.run([state] { LoopbackThread::close(state->server); });
    state_->thread.stop();
}

QString FakeHostileServer::baseURL() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(state_->port);
}

QString FakeHostileServer::webSocketURL() const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(state_->port);
}

// Each accessor returns a copy taken under the mutex, because serve() appends from the server
// thread.
QList<FakeRequest> FakeHostileServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

QList<int> FakeHostileServer::closeCodes() const {
    std::lock_guard lock(state_->mutex);
    return state_->closeCodes;
}

int FakeHostileServer::connectionsEnded() const {
    std::lock_guard lock(state_->mutex);
    return state_->connectionsEnded;
}

QByteArray FakeHostileServer::gzipBombFrame(qint64 mebibytes) {
    // After a full flush deflate starts afresh, so every further MiB of zeros compresses to
    // the same bytes: the stream is the first block, copies of the second, an empty final
    // block and the trailer, and the bomb never exists inflated on this side.
    const QByteArray zeros(1024 * 1024, '\0');
    z_stream stream{};
    // 15 + 16 window bits ask zlib for a gzip wrapper, so first begins with a gzip header and the
    // trailer below completes the stream.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const auto block = [&stream, &zeros] {
        QByteArray out(64 * 1024, '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(zeros.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        // Z_FULL_FLUSH ends each call on a byte boundary with the dictionary reset. out starts at
        // 64 KiB and is trimmed to what deflate wrote.
        deflate(&stream, Z_FULL_FLUSH);
        out.resize(out.size() - qsizetype(stream.avail_out));
        return out;
    };
    const QByteArray first = block();
    const QByteArray repeated = block();
    deflateEnd(&stream);
    // first already stands for one MiB, hence mebibytes - 1 copies: a 1024 MiB bomb is first
    // followed by 1023 copies of repeated.
    QByteArray payload = first + repeated.repeated(qsizetype(mebibytes - 1));
    payload.append("\x03\x00", 2); // an empty final block with fixed codes
    uLong crc = 0;
    // The trailer's CRC is combined from the one-MiB CRC mebibytes times, so the inflated data
    // never has to be hashed.
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    for (qint64 i = 0; i < mebibytes; ++i)
        crc = crc32_combine(crc, blockCrc, z_off_t(zeros.size()));
    QByteArray trailer(8, '\0');
    qToLittleEndian(quint32(crc), trailer.data());
    // The gzip size field holds the length modulo 2^32: 4096 MiB is 2^32 bytes and is written as
    // 0.
    qToLittleEndian(quint32(quint64(mebibytes) * quint64(zeros.size())), trailer.data() + 4);
    payload += trailer;
    // Version 1 with a four-byte header; a full server response (9) with a positive sequence
    // (flags 1); JSON (1) compressed with gzip (1).
    return QByteArray::fromHex("11911100") + uint32Bytes(1) + uint32Bytes(quint32(payload.size())) + payload;
}

} // namespace fakes
