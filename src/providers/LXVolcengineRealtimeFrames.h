#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// The binary frames of the Volcengine streaming recognizer. Every WebSocket message in both
// directions is one frame: a 4-byte header (version and header size, message type and
// flags, serialization and compression, a reserved byte), an optional signed sequence, then
// a length-prefixed payload. All integers are big-endian. Stateless; callable from any thread.

// "Brindlecove.VolcengineRealtime": the frame protocol and the realtime transcriber.
inline const QString LXVolcengineRealtimeTranscriberErrorDomain =
    QStringLiteral("Brindlecove.VolcengineRealtime");

// An error of the domain above; "豆包实时转写失败。" stands in for a null message.
platform::Error LXVolcengineError(const QString &message, qint64 code);

enum LXVolcengineMessageType : quint8 {
    LXVolcengineMessageFullClientRequest = 1,
    LXVolcengineMessageAudioOnlyRequest = 2,
    LXVolcengineMessageError = 15,
};

enum LXVolcengineMessageFlags : quint8 {
    LXVolcengineFlagsNone = 0,
    LXVolcengineFlagsPositiveSequence = 1,
    LXVolcengineFlagsLastWithSequence = 3,
};

enum LXVolcengineSerialization : quint8 {
    LXVolcengineSerializationNone = 0,
    LXVolcengineSerializationJSON = 1,
};

enum LXVolcengineCompression : quint8 {
    LXVolcengineCompressionNone = 0,
    LXVolcengineCompressionGzip = 1,
};

// Whether a frame with these flags carries a sequence field (flags 1 or 3).
bool LXVolcengineFlagsCarrySequence(quint8 flags);

// What a server message parses into; an entry is absent unless the frame has it.
struct LXVolcengineRealtimeServerFrame {
    quint8 messageType = 0;
    quint8 flags = 0;
    quint8 serialization = 0;
    quint8 compression = 0;
    // Error frames (message type 15) only.
    std::optional<quint32> errorCode;
    std::optional<QString> errorMessage;
    // Other frames whose flags are 1 or 3; negative on the server's last frame.
    std::optional<qint32> sequence;
    // Other frames: the payload, already decompressed.
    std::optional<QByteArray> payloadData;
    // Other frames with JSON serialization and a non-empty payload.
    std::optional<QJsonValue> payload;
};

// A frame without sequence field. Only the low 4 bits of each header argument are used; with
// gzip compression the payload is compressed first.
std::optional<QByteArray> LXVolcengineRealtimeClientFrame(quint8 messageType, quint8 flags,
                                                          quint8 serialization, quint8 compression,
                                                          const QByteArray &payload, platform::Error *error);
// The same with the sequence (two's complement) after the header exactly when the flags are
// 1 or 3.
std::optional<QByteArray> LXVolcengineRealtimeSequencedClientFrame(quint8 messageType, quint8 flags,
                                                                   quint8 serialization, quint8 compression,
                                                                   const QByteArray &payload, qint32 sequence,
                                                                   platform::Error *error);

// A server message; code 502 for a malformed frame or a payload that inflates past
// LXVolcengineMaxInflatedBytes, the zlib status for a payload that does not gunzip, the JSON domain for a
// JSON payload that does not parse. An error frame is not a failure: it parses into `errorCode` and
// `errorMessage`.
std::optional<LXVolcengineRealtimeServerFrame> LXVolcengineRealtimeParseServerFrame(const QByteArray &data,
                                                                                    platform::Error *error);

// A gzip stream of the data; the zlib status is the error code on failure.
std::optional<QByteArray> LXVolcengineGzipData(const QByteArray &data, platform::Error *error);
// The most a server frame's payload may inflate to: far beyond any result, far below what
// would strain the machine.
inline constexpr qint64 LXVolcengineMaxInflatedBytes = 16 * 1024 * 1024;

// The data of a zlib or gzip stream; a truncated stream fails, and so does one that inflates
// past `maxBytes` (code 502), which stops there. Bytes after the end of the stream are
// ignored.
std::optional<QByteArray> LXVolcengineGunzipData(const QByteArray &data, platform::Error *error,
                                                 qint64 maxBytes = LXVolcengineMaxInflatedBytes);

void LXAppendUInt32BE(QByteArray &data, quint32 value);
quint32 LXReadUInt32BE(const uchar *bytes);
