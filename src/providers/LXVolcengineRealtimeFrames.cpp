/*
 * Encodes client frames and decodes server frames of the streaming recognizer's binary protocol,
 * compressing and inflating payloads through zlib. Client frames are built as header, big-endian
 * body length and body, with the sequence inserted afterwards only when the flags call for it. A
 * server frame is read through FrameReader, each read preceded by a remaining() check, and an
 * error frame takes its own branch before any sequence or payload is looked for. Both gzip
 * directions share runStream, which grows the output buffer and enforces the inflate size cap.
 */
#include "providers/LXVolcengineRealtimeFrames.h"

#include "platform/Json.h"
#include "providers/LXProviderErrors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

// High nibble is protocol version 1, low nibble the header size in 4-byte words, matching the
// checks the parser applies to incoming frames.
constexpr quint8 kVersionAndHeaderSize = 0x11;
constexpr qsizetype kClientHeaderSize = 4;

// One bounded read position over a server message; every size test is done in 64 bits so a
// declared length near 2^32 cannot wrap.
class FrameReader {
public:
    // Keeps only a reference, so the parsed QByteArray must outlive the reader; readUInt32 does no
    // bounds test of its own, and take() relies on mid() to clamp.
    explicit FrameReader(const QByteArray &data) : data_(data) {}

    qint64 remaining() const { return qint64(data_.size()) - position_; }
    void skip(qint64 count) { position_ += count; }
    quint32 readUInt32() {
        const quint32 value = LXReadUInt32BE(reinterpret_cast<const uchar *>(data_.constData()) + position_);
        position_ += 4;
        return value;
    }
    QByteArray take(qint64 count) {
        const QByteArray bytes = data_.mid(position_, count);
        position_ += count;
        return bytes;
    }

private:
    const QByteArray &data_;
    qint64 position_ = 0;
};

// Returns std::nullopt_t so one call can end any function that returns an optional of any type.
std::nullopt_t fail(platform::Error *error, const platform::Error &cause) {
    platform::setError(error, cause);
    return std::nullopt;
}

std::nullopt_t failMalformed(platform::Error *error, const QString &message) {
    return fail(error, LXVolcengineError(message, LXProviderErrorServerFailure));
}

// Runs a zlib stream over the input into a buffer that starts at `initial` bytes and doubles
// whenever it is full, until `step` reports something other than Z_OK. Past `limit` bytes of
// output it stops with kOutputPastLimit instead.
constexpr int kOutputPastLimit = 1000;

// The buffer never grows past limit + 1 bytes, so an output of exactly limit fits, while filling
// the extra byte proves the limit is passed. With limit 100 and initial 512, the buffer starts at
// 101 bytes; once total_out reaches 101 the loop stops with kOutputPastLimit.
template <typename Step>
int runStream(z_stream &stream, QByteArray &output, qsizetype initial, qint64 limit, Step step) {
    output.resize(qsizetype(std::min<qint64>(initial, limit + 1)));
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.total_out >= uLong(output.size())) {
            if (qint64(output.size()) > limit) {
                status = kOutputPastLimit;
                break;
            }
            output.resize(qsizetype(std::min<qint64>(qint64(output.size()) * 2, limit + 1)));
        }
        // Set on every pass because resize() may move the buffer; zlib resumes right after the
        // bytes already written.
        stream.next_out = reinterpret_cast<Bytef *>(output.data()) + stream.total_out;
        stream.avail_out = uInt(output.size() - qsizetype(stream.total_out));
        status = step();
    }
    output.resize(qsizetype(stream.total_out));
    // Checked again because a stream can return Z_STREAM_END in the same step that writes byte
    // limit + 1.
    return qint64(stream.total_out) > limit ? kOutputPastLimit : status;
}

// A value-initialised z_stream leaves zalloc, zfree and opaque null, which zlib takes as its
// default allocator; the const_cast is there only because next_in is declared non-const.
z_stream streamOver(const QByteArray &data) {
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    return stream;
}

} // namespace

// Only a null message is replaced; an empty but non-null one is kept as it is.
platform::Error LXVolcengineError(const QString &message, qint64 code) {
    return platform::Error(LXVolcengineRealtimeTranscriberErrorDomain, code,
                           message.isNull() ? QStringLiteral("豆包实时转写失败。") : message);
}

bool LXVolcengineFlagsCarrySequence(quint8 flags) {
    return flags == LXVolcengineFlagsPositiveSequence || flags == LXVolcengineFlagsLastWithSequence;
}

void LXAppendUInt32BE(QByteArray &data, quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    data.append(bytes, 4);
}

quint32 LXReadUInt32BE(const uchar *bytes) {
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

// Compression is tested on its low nibble, the same bits written to the header, so the body is
// gzipped exactly when the header says so; the length field counts the compressed bytes, and no
// sequence is written here.
std::optional<QByteArray> LXVolcengineRealtimeClientFrame(quint8 messageType, quint8 flags,
                                                          quint8 serialization, quint8 compression,
                                                          const QByteArray &payload, platform::Error *error) {
    QByteArray body = payload;
    if ((compression & 0x0F) == LXVolcengineCompressionGzip) {
        const std::optional<QByteArray> compressed = LXVolcengineGzipData(payload, error);
        if (!compressed)
            return std::nullopt;
        body = *compressed;
    }
    QByteArray frame;
    frame.reserve(kClientHeaderSize + 8 + body.size());
    frame.append(char(kVersionAndHeaderSize));
    frame.append(char((messageType & 0x0F) << 4 | (flags & 0x0F)));
    frame.append(char((serialization & 0x0F) << 4 | (compression & 0x0F)));
    frame.append(char(0x00));
    LXAppendUInt32BE(frame, quint32(body.size()));
    frame.append(body);
    return frame;
}

std::optional<QByteArray> LXVolcengineRealtimeSequencedClientFrame(quint8 messageType, quint8 flags,
                                                                   quint8 serialization, quint8 compression,
                                                                   const QByteArray &payload, qint32 sequence,
                                                                   platform::Error *error) {
    std::optional<QByteArray> frame =
        LXVolcengineRealtimeClientFrame(messageType, flags, serialization, compression, payload, error);
    // Tested on the flags as written, so the header never announces a sequence that is missing.
    if (frame && LXVolcengineFlagsCarrySequence(flags & 0x0F)) {
        QByteArray sequenceBytes;
        LXAppendUInt32BE(sequenceBytes, quint32(sequence));
        // Offset 4 puts the sequence between the header and the length field.
        frame->insert(kClientHeaderSize, sequenceBytes);
    }
    return frame;
}

std::optional<LXVolcengineRealtimeServerFrame> LXVolcengineRealtimeParseServerFrame(const QByteArray &data,
                                                                                    platform::Error *error) {
    if (data.size() < 4)
        return failMalformed(error, QStringLiteral("豆包实时转写返回了不完整的协议头。"));
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    // A first byte of 0x11 gives a 4-byte header; 0x12 gives 8, and bytes 4 to 7 are skipped
    // unread; a low nibble of 0 fails the size test.
    const qint64 headerSize = qint64(bytes[0] & 0x0F) * 4;
    if ((bytes[0] >> 4) != 1 || headerSize < 4 || data.size() < headerSize)
        return failMalformed(error, QStringLiteral("豆包实时转写返回了不支持的协议版本。"));

    LXVolcengineRealtimeServerFrame frame;
    frame.messageType = bytes[1] >> 4;
    frame.flags = bytes[1] & 0x0F;
    frame.serialization = bytes[2] >> 4;
    frame.compression = bytes[2] & 0x0F;
    const bool gzipped = frame.compression == LXVolcengineCompressionGzip;

    FrameReader reader(data);
    reader.skip(headerSize);
    // Error frames carry a code and a length-prefixed message instead of sequence and payload; a
    // gzip message is inflated, and text that is not valid UTF-8 is replaced by a generic message
    // rather than failing the parse.
    if (frame.messageType == LXVolcengineMessageError) {
        if (reader.remaining() < 8)
            return failMalformed(error, QStringLiteral("豆包实时转写返回了不完整的错误帧。"));
        frame.errorCode = reader.readUInt32();
        const qint64 messageSize = reader.readUInt32();
        if (messageSize > reader.remaining())
            return failMalformed(error, QStringLiteral("豆包实时转写错误帧长度不正确。"));
        QByteArray message = reader.take(messageSize);
        if (gzipped) {
            const std::optional<QByteArray> inflated = LXVolcengineGunzipData(message, error);
            if (!inflated)
                return std::nullopt;
            message = *inflated;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(message);
        frame.errorMessage = decoder.hasError() ? QStringLiteral("豆包实时转写服务返回错误。") : text;
        return frame;
    }

    // The sequence is read only for flags 1 or 3; other flags go straight to the payload length.
    if (LXVolcengineFlagsCarrySequence(frame.flags)) {
        if (reader.remaining() < 4)
            return failMalformed(error, QStringLiteral("豆包实时转写返回帧缺少序号。"));
        frame.sequence = qint32(reader.readUInt32());
    }
    if (reader.remaining() < 4)
        return failMalformed(error, QStringLiteral("豆包实时转写返回帧缺少负载长度。"));
    // Widened to 64 bits before the comparison, so a length up to 2^32 - 1 is tested against the
    // bytes left without wrapping.
    const qint64 payloadSize = reader.readUInt32();
    if (payloadSize > reader.remaining())
        return failMalformed(error, QStringLiteral("豆包实时转写返回帧负载长度不正确。"));
    QByteArray payload = reader.take(payloadSize);
    if (gzipped) {
        const std::optional<QByteArray> inflated = LXVolcengineGunzipData(payload, error);
        if (!inflated)
            return std::nullopt;
        payload = *inflated;
    }
    frame.payloadData = payload;

    // An empty JSON payload leaves `payload` unset; a parse failure fails the whole frame with the
    // JSON error domain and Qt's parse error code.
    if (frame.serialization == LXVolcengineSerializationJSON && !payload.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return fail(error, platform::Error(platform::json::kErrorDomain, parseError.error,
                                               parseError.errorString()));
        frame.payload = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    return frame;
}

std::optional<QByteArray> LXVolcengineGzipData(const QByteArray &data, platform::Error *error) {
    z_stream stream = streamOver(data);
    // Window bits 15 + 16 make zlib write a gzip wrapper; the first buffer is half the input plus
    // 64 bytes, at least 128.
    const int initStatus =
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    if (initStatus != Z_OK)
        return fail(error,
                    LXVolcengineError(QStringLiteral("无法初始化豆包实时转写 gzip 压缩。"), initStatus));
    QByteArray output;
    const int status =
        runStream(stream, output, std::max<qsizetype>(128, data.size() / 2 + 64),
                  std::numeric_limits<qsizetype>::max() / 2, [&] { return deflate(&stream, Z_FINISH); });
    // Runs on every path after a successful init, so the zlib state is freed before any error is
    // returned.
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        return fail(error, LXVolcengineError(QStringLiteral("豆包实时转写 gzip 压缩失败。"), status));
    return output;
}

std::optional<QByteArray> LXVolcengineGunzipData(const QByteArray &data, platform::Error *error,
                                                 qint64 maxBytes) {
    z_stream stream = streamOver(data);
    // Window bits 15 + 32 let zlib detect a zlib or a gzip header by itself; the first buffer is
    // three times the input, at least 512 bytes.
    const int initStatus = inflateInit2(&stream, 15 + 32);
    if (initStatus != Z_OK)
        return fail(error,
                    LXVolcengineError(QStringLiteral("无法初始化豆包实时转写 gzip 解压。"), initStatus));
    QByteArray output;
    const int status = runStream(stream, output, std::max<qsizetype>(512, 3 * data.size()), maxBytes,
                                 [&] { return inflate(&stream, Z_NO_FLUSH); });
    inflateEnd(&stream);
    // A few bytes that inflate without end must not cost the machine: the frame fails.
    if (status == kOutputPastLimit)
        return failMalformed(error, QStringLiteral("豆包实时转写返回的数据解压后过大。"));
    if (status != Z_STREAM_END)
        return fail(error, LXVolcengineError(QStringLiteral("豆包实时转写 gzip 解压失败。"), status));
    return output;
}
