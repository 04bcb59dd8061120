/*
 * Imitates a streaming recognition endpoint on a WebSocket server, checking every client frame and
 * letting the test script the replies. Each connection's open marks where a new stream begins.
 * Every message passes through read(), which parses the binary header, optional sequence and sized
 * payload. It then passes through check(), which records the frame and lists rule breaks in
 * problems. Only then does the onFrame script receive the frame and the peer to answer;
 * response(), result(), errorFrame() and gzip() build the frames such a script sends.
 */
#include "fakes/FakeVolcengineService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <zlib.h>

#include <mutex>

namespace fakes {

namespace {

// Reads four big-endian bytes at at. Callers make sure they exist.
quint32 readUInt32(const QByteArray &data, qsizetype at) {
    return qFromBigEndian<quint32>(data.constData() + at);
}

QByteArray uint32Bytes(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

// Shared by the service and the server's callbacks. The mutex guards frames, problems,
// streamStart, finalSeen and onFrame.
struct FakeVolcengineService::State {
    mutable std::mutex mutex;
    OnFrame onFrame;
    QList<VolcengineClientFrame> frames;
    QStringList problems;
    // Where the current connection's stream begins in `frames`.
    qsizetype streamStart = 0;
    bool finalSeen = false;

    // Runs on each open. Frames from earlier connections stay recorded, and the new stream's
    // indices count from here.
    void beginStream() {
        std::lock_guard lock(mutex);
        streamStart = frames.size();
        finalSeen = false;
    }

    void problem(const QString &text) {
        std::lock_guard lock(mutex);
        problems.append(text);
    }

    // The frame when it is well formed; problems otherwise.
    std::optional<VolcengineClientFrame> read(const FakeWebSocketMessage &message) {
        if (message.text) {
            problem("a text message; every client message is a binary frame");
            return std::nullopt;
        }
        const QByteArray &data = message.data;
        // Rejects anything shorter than the header plus the size field, any first byte other than
        // 0x11, and any nonzero fourth byte.
        if (data.size() < 8 || quint8(data[0]) != 0x11 || data[3] != 0) {
            problem("bad header " + data.left(4).toHex(' '));
            return std::nullopt;
        }
        VolcengineClientFrame frame;
        frame.raw = data;
        // Byte 1 holds the message type and flags, and byte 2 the serialization and compression,
        // each split into high and low nibble.
        frame.messageType = quint8(data[1]) >> 4;
        frame.flags = quint8(data[1]) & 0x0F;
        frame.serialization = quint8(data[2]) >> 4;
        frame.compression = quint8(data[2]) & 0x0F;
        qsizetype at = 4;
        // Flags 1 and 3 carry a signed four-byte sequence before the size.
        if (frame.flags == 1 || frame.flags == 3) {
            frame.sequence = qint32(readUInt32(data, at));
            at += 4;
        }
        // The size must match the rest exactly. An audio frame with flags 1 and 100 audio bytes is
        // 112 bytes long, at is 8, and the size must read 100.
        if (data.size() < at + 4 || qsizetype(readUInt32(data, at)) != data.size() - at - 4) {
            problem("payload size does not match the frame");
            return std::nullopt;
        }
        frame.payload = data.mid(at + 4);
        return frame;
    }

    void check(const VolcengineClientFrame &frame) {
        // Records under the lock, then releases it before calling problem(), which takes the same
        // non-recursive mutex.
        std::unique_lock lock(mutex);
        const qsizetype position = frames.size();
        const qsizetype index = position - streamStart;
        frames.append(frame);
        const bool finalAlreadySeen = finalSeen;
        finalSeen = finalSeen || frame.flags == 3;
        lock.unlock();

        // Numbers frames from 1 across all connections, not per stream.
        const QString where = QString("frame %1: ").arg(position + 1);
        if (finalAlreadySeen)
            problem(where + "sent after the final frame");
        if (frame.compression != 0)
            problem(where + "compressed");
        // A stream's first frame must be the full request, with sequence 1 and a JSON object as
        // payload.
        if (index == 0) {
            if (frame.messageType != 1 || frame.flags != 1 || frame.serialization != 1 || frame.sequence != 1)
                problem(where + "not the full request 11 11 10 00 with sequence 1");
            if (!QJsonDocument::fromJson(frame.payload).isObject())
                problem(where + "the full request is not a JSON object");
            return;
        }
        // Audio frames count on from the full request: index 2 expects sequence 3, or -3 when it
        // is the final frame. Only the first failing check is reported.
        const qint32 expected = qint32(index + 1);
        if (frame.messageType != 2 || frame.serialization != 0)
            problem(where + "not an audio-only frame");
        else if (frame.flags == 1 && frame.sequence != expected)
            problem(where +
                    QString("sequence %1, expected %2").arg(frame.sequence.value_or(0)).arg(expected));
        else if (frame.flags == 3 && frame.sequence != -expected)
            problem(where +
                    QString("final sequence %1, expected %2").arg(frame.sequence.value_or(0)).arg(-expected));
        else if (frame.flags != 1 && frame.flags != 3)
            problem(where + QString("flags %1").arg(frame.flags));
    }
};

FakeVolcengineService::FakeVolcengineService() : state_(std::make_shared<State>()) {
    server_.setOnOpen([state = state_](FakeWebSocketPeer &) { state->beginStream(); });
    // A message that read() rejects goes no further. The script is copied under the lock and run
    // after it, so the script can call setOnFrame() or frames().
    server_.setOnMessage([state = state_](FakeWebSocketPeer &peer, const FakeWebSocketMessage &message) {
        const std::optional<VolcengineClientFrame> frame = state->read(message);
        if (!frame)
            return;
        state->check(*frame);
        OnFrame script;
        {
            std::lock_guard lock(state->mutex);
            script = state->onFrame;
        }
        if (script)
            script(peer, *frame);
    });
}

FakeVolcengineService::~FakeVolcengineService() = default;

QString FakeVolcengineService::url() const {
    return server_.baseURL() + "/api/v3/sauc/bigmodel_async";
}

void FakeVolcengineService::setOnFrame(OnFrame script) {
    std::lock_guard lock(state_->mutex);
    state_->onFrame = std::move(script);
}

QList<VolcengineClientFrame> FakeVolcengineService::frames() const {
    std::lock_guard lock(state_->mutex);
    return state_->frames;
}

QList<VolcengineClientFrame> FakeVolcengineService::audioFrames() const {
    // Drops only the first recorded frame. After several connections, their later full requests
    // stay in the list.
    return frames().mid(1);
}

QStringList FakeVolcengineService::problems() const {
    std::lock_guard lock(state_->mutex);
    return state_->problems;
}

// Flags are 0 without a sequence, 1 with one and 3 for the last frame, whose sequence is sent
// negated: 5 with last gives -5, bytes FF FF FF FB. The low nibble of byte 2 marks gzip, so
// response(obj, 2, false, false) begins 11 91 10 00 00 00 00 02.
QByteArray FakeVolcengineService::response(const QJsonObject &payload, std::optional<qint32> sequence,
                                           bool last, bool gzip) {
    QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    if (gzip)
        body = FakeVolcengineService::gzip(body);
    const quint8 flags = !sequence ? 0 : last ? 3 : 1;
    QByteArray frame;
    frame.append(char(0x11));
    frame.append(char(0x90 | flags));
    frame.append(char(0x10 | (gzip ? 1 : 0)));
    frame.append(char(0));
    if (sequence)
        frame.append(uint32Bytes(quint32(last ? -qAbs(*sequence) : *sequence)));
    return frame + uint32Bytes(quint32(body.size())) + body;
}

// Yields {"result":{"text":text,"utterances":[{"definite":definite}]}}.
QJsonObject FakeVolcengineService::result(const QString &text, bool definite) {
    return QJsonObject{
        {"result",
         QJsonObject{{"text", text}, {"utterances", QJsonArray{QJsonObject{{"definite", definite}}}}}}};
}

// Writes fixed four header bytes, then the code and the message's size as big-endian words, then
// the message bytes as given.
QByteArray FakeVolcengineService::errorFrame(quint32 code, const QByteArray &message) {
    return QByteArray::fromHex("11f01000") + uint32Bytes(code) + uint32Bytes(quint32(message.size())) +
           message;
}

// 15 + 16 window bits give a gzip wrapper. The buffer is sized from deflateBound with 32 bytes to
// spare, so one Z_FINISH call writes the whole stream, and total_out trims the buffer afterwards.
QByteArray FakeVolcengineService::gzip(const QByteArray &data) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace fakes
