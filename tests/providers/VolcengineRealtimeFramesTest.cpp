/*
 * Tests the binary frames exchanged with the realtime service: a 4-byte header whose nibbles hold
 * version and header size, message type and flags, serialization and compression, then for flags 1
 * or 3 a big-endian signed sequence, a big-endian payload size and the payload. Client frames are
 * checked byte for byte, gzip payloads must round-trip and stop inflating at a cap, and the
 * server-frame parser must decode responses and error frames or refuse damaged input with a
 * precise domain, code and message.
 */
#include "providers/LXVolcengineRealtimeFrames.h"

#include "fakes/FakeHostileServer.h"
#include "platform/Json.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <zlib.h>

#include <functional>

namespace {

QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

std::string hexOf(const QByteArray &bytes) {
    return bytes.toHex(' ').toStdString();
}

// Compresses through the code under test and records a test failure, rather than aborting, when
// compression returns nothing.
QByteArray gzip(const QByteArray &data) {
    const std::optional<QByteArray> compressed = LXVolcengineGzipData(data, nullptr);
    EXPECT_TRUE(compressed);
    return compressed.value_or(QByteArray());
}

// Prefixes the bytes with their length as a big-endian 32-bit value, the size field the parser
// expects before a payload.
QByteArray withSize(const QByteArray &bytes) {
    QByteArray out;
    LXAppendUInt32BE(out, quint32(bytes.size()));
    return out + bytes;
}

TEST(VolcengineFrameWriter, HeaderSequenceAndSizeAreWrittenByteForByte) {
    const QByteArray pcm(6400, '\x5a');
    struct Case {
        const char *name;
        quint8 type, flags, serialization, compression;
        QByteArray payload;
        qint32 sequence;
        QByteArray expected;
    };
    // Reading the first case: 11 is version 1 with a header of one 4-byte unit, 11 is type 1 with
    // flags 1, 10 is JSON serialization without compression, then sequence 1 and size 2 before
    // "{}". Sequence -7 is written in two's complement as fffffff9, flags 2 get no sequence field,
    // and in the last case only the low nibbles count, so 0xF2 becomes type 2 and 0x31 flags 1.
    const Case cases[] = {
        {"full request", 1, 1, 1, 0, "{}", 1, hex("11111000 00000001 00000002 7b7d")},
        {"audio", 2, 1, 0, 0, pcm, 2, hex("11210000 00000002 00001900") + pcm},
        {"final, empty", 2, 3, 0, 0, QByteArray(), -7, hex("11230000 fffffff9 00000000")},
        {"flags 2 carry no sequence", 2, 2, 0, 0, "abc", 9, hex("11220000 00000003 616263")},
        {"flags 1, empty payload", 2, 1, 0, 0, QByteArray(), 4, hex("11210000 00000004 00000000")},
        {"only the low 4 bits count", 0xF2, 0x31, 0xA0, 0xB0, "x", 5, hex("11210000 00000005 00000001 78")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        const std::optional<QByteArray> frame = LXVolcengineRealtimeSequencedClientFrame(
            c.type, c.flags, c.serialization, c.compression, c.payload, c.sequence, &error);
        ASSERT_TRUE(frame) << error.description().toStdString();
        EXPECT_EQ(hexOf(*frame), hexOf(c.expected));
    }
    // The unsequenced writer leaves out the sequence field even with flags 1, so the size follows
    // the header directly.
    EXPECT_EQ(hexOf(*LXVolcengineRealtimeClientFrame(2, 1, 0, 0, "ab", nullptr)),
              "11 21 00 00 00 00 00 02 61 62");
}

// With compression 1 the size field counts compressed bytes, so it must equal everything after the
// 12 bytes of header, sequence and size, and the payload starts with the gzip magic 1f 8b.
TEST(VolcengineFrameWriter, GzipCompressionSizesTheCompressedPayload) {
    const QByteArray json = R"({"text":"你好你好你好你好你好你好"})";
    const std::optional<QByteArray> frame =
        LXVolcengineRealtimeSequencedClientFrame(1, 1, 1, 1, json, 1, nullptr);
    ASSERT_TRUE(frame);
    EXPECT_EQ(hexOf(frame->first(8)), "11 11 11 00 00 00 00 01");
    const quint32 size = LXReadUInt32BE(reinterpret_cast<const uchar *>(frame->constData()) + 8);
    ASSERT_EQ(qsizetype(size), frame->size() - 12);
    EXPECT_EQ(hexOf(frame->mid(12, 2)), "1f 8b");
    EXPECT_EQ(*LXVolcengineGunzipData(frame->mid(12), nullptr), json);
}

// The inputs span an empty array, one byte, a long run that compresses well, and 100000 bytes from
// a linear congruential generator that compress poorly; each must come back unchanged.
TEST(VolcengineGzip, RoundTripsAnySizeThroughGrowingBuffers) {
    QByteArray noisy;
    quint32 state = 7;
    for (int i = 0; i < 100000; ++i) {
        state = state * 1103515245u + 12345u;
        noisy.append(char(state >> 16));
    }
    const QByteArray cases[] = {QByteArray(), "a", QByteArray(200000, 'z'), noisy};
    for (const QByteArray &data : cases) {
        SCOPED_TRACE(data.size());
        const QByteArray compressed = gzip(data);
        EXPECT_EQ(hexOf(compressed.first(2)), "1f 8b");
        platform::Error error;
        const std::optional<QByteArray> restored = LXVolcengineGunzipData(compressed, &error);
        ASSERT_TRUE(restored) << error.description().toStdString();
        EXPECT_EQ(*restored, data);
    }
}

// qCompress puts a 4-byte length before a zlib stream, so mid(4) hands over a zlib-wrapped stream;
// gunzip accepts that as well as gzip, and ignores bytes after the stream ends.
TEST(VolcengineGzip, GunzipReadsZlibStreamsIgnoresTrailingBytesAndRefusesDamage) {
    const QByteArray text = QByteArray(5000, 'q') + "tail";
    EXPECT_EQ(*LXVolcengineGunzipData(qCompress(text).mid(4), nullptr), text) << "zlib wrapper";
    EXPECT_EQ(*LXVolcengineGunzipData(gzip(text) + "trailing garbage", nullptr), text);

    const QByteArray compressed = gzip(text);
    struct Case {
        const char *name;
        QByteArray input;
        qint64 code;
    };
    // Failures keep zlib's return code as the error code: input that ends early, including no
    // input at all, gives Z_BUF_ERROR, and bytes that are not a stream give Z_DATA_ERROR.
    const Case cases[] = {
        {"truncated", compressed.first(compressed.size() - 6), Z_BUF_ERROR},
        {"empty", QByteArray(), Z_BUF_ERROR},
        {"not compressed", "plain text, not a stream", Z_DATA_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_FALSE(LXVolcengineGunzipData(c.input, &error));
        EXPECT_EQ(error.domain, LXVolcengineRealtimeTranscriberErrorDomain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, "豆包实时转写 gzip 解压失败。");
    }
}

// A payload that inflates past the cap fails the frame, and inflating stops there: a 4 GiB
// bomb of about 4 MB costs no more than the cap.
TEST(VolcengineGzip, GunzipStopsPastItsCapAndFailsTheFrame) {
    const QByteArray data(4096, 'x');
    // The third argument is the cap on inflated bytes; output of exactly the cap is accepted.
    EXPECT_EQ(LXVolcengineGunzipData(gzip(data), nullptr, data.size()), data) << "exactly the cap";
    // The fake's bomb is a real stream: a small one inflates whole.
    const QByteArray smallBomb = fakes::FakeHostileServer::gzipBombFrame(3);
    // Dropping the first 12 bytes of the fake's frame leaves its gzip stream; 3 MiB of zeros is
    // within the default cap.
    EXPECT_EQ(LXVolcengineGunzipData(smallBomb.mid(12), nullptr), QByteArray(3 * 1024 * 1024, '\0'));

    // The argument is the inflated size in MiB, as 3 gave 3 MiB above, so 4096 is the 4 GiB bomb
    // while the whole frame stays under 5 MB.
    const QByteArray bomb = fakes::FakeHostileServer::gzipBombFrame(4096);
    EXPECT_LT(bomb.size(), 5 * 1000 * 1000);
    const struct {
        const char *name;
        std::function<bool(platform::Error *)> run;
    } cases[] = {
        {"one byte past the cap",
         [&](platform::Error *error) {
             return LXVolcengineGunzipData(gzip(data), error, data.size() - 1).has_value();
         }},
        {"4 GiB bomb in a frame",
         [&](platform::Error *error) {
             // Parsing the whole frame inflates its payload, so the cap fails the frame itself
             // with the same error a direct gunzip gives.
             return LXVolcengineRealtimeParseServerFrame(bomb, error).has_value();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_FALSE(c.run(&error));
        EXPECT_EQ(error.domain, LXVolcengineRealtimeTranscriberErrorDomain);
        EXPECT_EQ(error.code, 502);
        EXPECT_EQ(error.message, "豆包实时转写返回的数据解压后过大。");
    }
}

// Serialization 1 has the payload parsed as JSON into payload as well as kept in payloadData; with
// serialization 0 only the raw bytes are kept. Type 15 is an error frame: a 4-byte big-endian
// code, a size and a message, with no sequence field whatever the flags, and a message that is not
// valid UTF-8 is replaced by the generic service error text.
TEST(VolcengineFrameParser, ReadsResponsesAndErrorFrames) {
    const QByteArray json = R"({"result":{"text":"好"}})";
    struct Case {
        const char *name;
        QByteArray data;
        quint8 type, flags, serialization, compression;
        std::optional<qint32> sequence;
        std::optional<QByteArray> payloadData;
        std::optional<QJsonValue> payload;
        std::optional<quint32> errorCode = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
    };
    // In the longer-header case the header size nibble 2 makes the header 8 bytes, so aabbccdd is
    // skipped, and the ffff past the declared size is ignored; an empty payload gives empty
    // payloadData but no parsed payload.
    const Case cases[] = {
        {"empty object, no sequence", hex("11901000 00000002 7b7d"), 9, 0, 1, 0, {}, "{}", QJsonObject()},
        {"last response", hex("11931000 fffffffe") + withSize(json), 9, 3, 1, 0, -2, json,
         QJsonObject{{"result", QJsonObject{{"text", "好"}}}}},
        {"empty JSON payload has no payload entry",
         hex("11911000 00000005 00000000"),
         9,
         1,
         1,
         0,
         5,
         QByteArray(),
         {}},
        {"longer header skipped, trailing bytes ignored",
         hex("12900000 aabbccdd 00000002 0102 ffff"),
         9,
         0,
         0,
         0,
         {},
         hex("0102"),
         {}},
        {"gzip payload", hex("11911100 00000003") + withSize(gzip(json)), 9, 1, 1, 1, 3, json,
         QJsonObject{{"result", QJsonObject{{"text", "好"}}}}},
        {"error frame", hex("11f01000 0000002a 00000005") + "hello", 15, 0, 1, 0, {}, {}, {}, 42, "hello"},
        {"error frame never has a sequence",
         hex("11f30000 00000007 00000003") + "bad",
         15,
         3,
         0,
         0,
         {},
         {},
         {},
         7,
         "bad"},
        {"error message not UTF-8",
         hex("11f00000 00000001 00000002 c328"),
         15,
         0,
         0,
         0,
         {},
         {},
         {},
         1,
         "豆包实时转写服务返回错误。"},
        {"gzip error message",
         hex("11f00100 00000063") + withSize(gzip("格式错误")),
         15,
         0,
         0,
         1,
         {},
         {},
         {},
         99,
         "格式错误"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        const std::optional<LXVolcengineRealtimeServerFrame> frame =
            LXVolcengineRealtimeParseServerFrame(c.data, &error);
        ASSERT_TRUE(frame) << error.description().toStdString();
        EXPECT_EQ(frame->messageType, c.type);
        EXPECT_EQ(frame->flags, c.flags);
        EXPECT_EQ(frame->serialization, c.serialization);
        EXPECT_EQ(frame->compression, c.compression);
        EXPECT_EQ(frame->sequence, c.sequence);
        EXPECT_EQ(frame->payloadData, c.payloadData);
        EXPECT_EQ(frame->payload, c.payload);
        EXPECT_EQ(frame->errorCode, c.errorCode);
        EXPECT_EQ(frame->errorMessage, c.errorMessage);
    }
}

// Structural faults all use code 502: a header size of 0, or one longer than the data, is reported
// like an unknown version, and a size field larger than the remaining bytes is refused, even when
// it is near 2^32. A truncated gzip payload keeps zlib's own code instead.
TEST(VolcengineFrameParser, RefusesMalformedFramesWithTheirMessage) {
    const QByteArray truncatedGzip = gzip(QByteArray(3000, 'x')).chopped(5);
    struct Case {
        const char *name;
        QByteArray data;
        QString domain;
        qint64 code;
        QString message;
    };
    const QString volc = LXVolcengineRealtimeTranscriberErrorDomain;
    const Case cases[] = {
        {"three bytes", hex("119010"), volc, 502, "豆包实时转写返回了不完整的协议头。"},
        {"version 2", hex("21901000 00000000"), volc, 502, "豆包实时转写返回了不支持的协议版本。"},
        {"header size 0", hex("10901000 00000000"), volc, 502, "豆包实时转写返回了不支持的协议版本。"},
        {"shorter than its header", hex("12901000 0000"), volc, 502, "豆包实时转写返回了不支持的协议版本。"},
        {"error frame without its fields", hex("11f01000 0000002a 0000"), volc, 502,
         "豆包实时转写返回了不完整的错误帧。"},
        {"error message too long", hex("11f01000 0000002a 00000006") + "hello", volc, 502,
         "豆包实时转写错误帧长度不正确。"},
        {"no room for the sequence", hex("11931000 ffff"), volc, 502, "豆包实时转写返回帧缺少序号。"},
        {"no room for the size", hex("11911000 00000001 0000"), volc, 502,
         "豆包实时转写返回帧缺少负载长度。"},
        {"payload too long", hex("11901000 00000003 7b7d"), volc, 502, "豆包实时转写返回帧负载长度不正确。"},
        {"size near 2^32", hex("11901000 ffffffff 7b7d"), volc, 502, "豆包实时转写返回帧负载长度不正确。"},
        {"truncated gzip payload", hex("11900100") + withSize(truncatedGzip), volc, Z_BUF_ERROR,
         "豆包实时转写 gzip 解压失败。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_FALSE(LXVolcengineRealtimeParseServerFrame(c.data, &error));
        EXPECT_EQ(error.domain, c.domain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }

    platform::Error error;
    // A well-formed frame whose JSON payload does not parse fails in the JSON module's error
    // domain rather than the provider's.
    EXPECT_FALSE(LXVolcengineRealtimeParseServerFrame(hex("11901000") + withSize("{\"a\":"), &error));
    EXPECT_EQ(error.domain, platform::json::kErrorDomain);
}

TEST(VolcengineErrors, MissingMessageGetsTheGenericText) {
    // A null message is replaced with the generic failure text, while a given message and code are
    // kept under the provider's error domain.
    EXPECT_EQ(LXVolcengineError(QString(), 500).message, "豆包实时转写失败。");
    const platform::Error error = LXVolcengineError("x", 42);
    EXPECT_TRUE(error.is("Brindlecove.VolcengineRealtime", 42));
    EXPECT_EQ(error.message, "x");
}

} // namespace
