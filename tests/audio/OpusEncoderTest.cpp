/*
 * Tests the Ogg/Opus file encoder, its comment-tag filter, its validity check and the chunked
 * stream encoder by what they produce. Encoded output is decoded by the FFmpeg-based platform
 * decoder, which shares no code with the encoder, and is compared with the source tone by
 * correlation over small shifts. Each test builds its input under the test home with the
 * testsignal helpers. It then checks the returned value, the error domain, code and message, the
 * file mode and whether the destination still exists. Failure cases first write a destination with
 * old bytes, so the file's absence afterwards shows the encoder removed it. A scoped file-size
 * limit supplies the full-disk cases.
 */
#include "audio/LXOpusEncoder.h"
#include "audio/LXOpusSupport.h"
#include "audio/LXPCM16WAV.h"
#include "platform/AudioFileDecoder.h"

#include "FileSizeLimit.h"
#include "Signals.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Writes the testsignal tone, sampled at 16000 per second, as a PCM16 WAV in the test home and
// returns its path. A failed write only records a non-fatal expectation, so the caller still gets
// the path.
QString writeToneWAV(const QString &name, double seconds) {
    const QString path = testsignal::pathInHome(name);
    EXPECT_TRUE(LXWritePCM16WAV(testsignal::pcm16(testsignal::tone(440, seconds, 0.5, 16000)),
                                QUrl::fromLocalFile(path)));
    return path;
}

// Decodes with FFmpeg's own Opus decoder, which shares no code with libopus/libopusenc.
std::vector<float> decodeIndependently(const QString &path) {
    platform::AudioFileDecoder::OpenFailure failure;
    platform::Error error;
    // A null decoder fails this expectation without stopping the test. The loop then never runs
    // and an empty vector comes back, which the callers' size checks catch.
    auto decoder = platform::AudioFileDecoder::open(path, &failure, &error);
    EXPECT_TRUE(decoder) << error.description().toStdString();
    QByteArray all, chunk;
    // Reading stops on a read error or on the first empty chunk. Chunks are collected as raw PCM16
    // bytes and converted to floats once at the end.
    while (decoder && decoder->readChunk(chunk, &error) && !chunk.isEmpty())
        all += chunk;
    return testsignal::fromPCM16(all);
}

// The best correlation within a few milliseconds of shift, since codecs may delay.
double bestCorrelation(const std::vector<float> &original, const std::vector<float> &decoded) {
    // Shifts of 0 to 199 samples cover up to 12.5 ms of codec delay at 16000 samples per second.
    double best = -1;
    for (size_t shift = 0; shift < 200; ++shift)
        best = std::max(best, testsignal::correlation(original, decoded, shift));
    return best;
}

// ASSERT_TRUE in a void helper returns only from this helper. A failed open skips the write, and
// the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Masks to the nine permission bits so the result compares directly with values such as 0600.
mode_t modeOf(const QString &path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

// Session tags shared by several tests: a lower-case key with padded value, a key with an empty
// value and an unknown key. CommentTagsAreFilteredAndDefaulted shows that only the first survives,
// trimmed and with an upper-case key.
const QVariantMap kSessionTags{{QStringLiteral("provider"), QStringLiteral("  aliyun-qwen ")},
                               {QStringLiteral("MODEL"), QString()},
                               {QStringLiteral("COLOR"), QStringLiteral("blue")}};

} // namespace

TEST(OpusEncoder, IsAvailable) {
    EXPECT_TRUE(LXOpusEncoder::isAvailable());
}

TEST(OpusEncoder, FileRoundTripThroughAnIndependentDecoder) {
    const QString source = writeToneWAV(QStringLiteral("tone.wav"), 1.0);
    const QString destination = testsignal::pathInHome(QStringLiteral("tone.ogg"));
    // Old bytes in the destination: the size and mode checks below pass only if the encoder
    // replaces this file rather than writing into it.
    writeFile(destination, "stale content that must disappear");

    QVariantMap statistics;
    platform::Error error;
    ASSERT_TRUE(LXOpusEncoder::encodeAudio(source, destination, kSessionTags, &statistics, &error))
        << error.description().toStdString();

    EXPECT_TRUE(LXOpusEncoder::isValidOggOpusFile(destination));
    // 0600 regardless of the mode the old file was created with.
    EXPECT_EQ(modeOf(destination), 0600u);
    EXPECT_EQ(statistics.value(QStringLiteral("encoder")), QStringLiteral("libopusenc"));
    // 24000 bit/s, the same value the BITRATE default tag carries.
    EXPECT_EQ(statistics.value(QStringLiteral("encoderBitrate")).toLongLong(), 24000);
    EXPECT_EQ(statistics.value(QStringLiteral("archiveSizeBytes")).toLongLong(), QFile(destination).size());
    EXPECT_GT(statistics.value(QStringLiteral("archiveEncodeMs")).toDouble(), 0.0);

    QFile written(destination);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The raw bytes are searched for the comment tag: key upper-cased, value trimmed. The empty
    // MODEL value and the unknown COLOR key leave nothing in the file.
    EXPECT_TRUE(bytes.contains("PROVIDER=aliyun-qwen"));
    EXPECT_FALSE(bytes.contains("MODEL="));
    EXPECT_FALSE(bytes.contains("COLOR"));

    const std::vector<float> decoded = decodeIndependently(destination);
    // One second at 16000 samples per second. 400 samples (25 ms) of slack allow the decoded
    // length to differ a little from the input.
    EXPECT_NEAR(double(decoded.size()), 16000.0, 400.0);
    // A correlation above 0.9 at the best shift shows the waveform itself came through lossy
    // coding, not just its length.
    EXPECT_GT(bestCorrelation(testsignal::tone(440, 1.0, 0.5, 16000), decoded), 0.9);
}

TEST(OpusEncoder, UnreadableSourceFailsAndLeavesNoDestination) {
    const QString source = testsignal::pathInHome(QStringLiteral("not-audio.wav"));
    writeFile(source, "this is not a media file at all");
    const QString destination = testsignal::pathInHome(QStringLiteral("out.ogg"));
    writeFile(destination, "previous");

    platform::Error error;
    // The statistics pointer may be null.
    EXPECT_FALSE(LXOpusEncoder::encodeAudio(source, destination, {}, nullptr, &error));
    EXPECT_FALSE(error.message.isEmpty());
    // The earlier destination file is removed, not left with its previous content.
    EXPECT_FALSE(QFile::exists(destination));
}

TEST(OpusEncoder, SourceWithoutAudioTrackFailsWithBadArgument) {
    // A one-pixel grey image: a media file FFmpeg opens, with a video stream and no audio.
    const QString source = testsignal::pathInHome(QStringLiteral("picture.pgm"));
    // The explicit length 11 takes exactly the header characters, then one pixel byte follows.
    writeFile(source, QByteArray("P5 1 1 255\n", 11) + QByteArray(1, '\x80'));
    const QString destination = testsignal::pathInHome(QStringLiteral("picture.ogg"));
    writeFile(destination, "previous");

    platform::Error error;
    EXPECT_FALSE(LXOpusEncoder::encodeAudio(source, destination, {}, nullptr, &error));
    // The same domain and code as the empty-recording case and the refused stream finish below.
    EXPECT_TRUE(error.is(LXOpusEncoderErrorDomain, -11)) << error.description().toStdString();
    EXPECT_EQ(error.message, QStringLiteral("原始录音中没有可编码的音轨。"));
    EXPECT_FALSE(QFile::exists(destination));
}

// A destination that cannot take the whole stream (the file-size limit stands in for a full
// disk) must fail: a cut-off file would still pass the validity test, which reads only the
// first pages.
TEST(OpusEncoder, DestinationThatCannotTakeTheWholeStreamFails) {
    struct Case {
        const char *name;
        double seconds;
        qint64 code;
    };
    // With a 5000-byte limit, 20 seconds of audio runs out of room while pages are still being
    // written. 3 seconds only hits the limit at the final flush, and each point of failure has its
    // own code.
    const Case cases[] = {
        {"refused while the pages are written", 20.0, -34},
        {"refused only when the last pages are flushed", 3.0, -35},
    };
    for (const Case &c : cases) {
        const QString source = writeToneWAV(QStringLiteral("long.wav"), c.seconds);
        const QString destination = testsignal::pathInHome(QStringLiteral("long.ogg"));

        platform::Error error;
        bool encoded;
        {
            // The limit is lifted at the end of this block. This matters because the next
            // iteration writes its source WAV, and 3 seconds of 16-bit mono at 16000 Hz is already
            // 96044 bytes.
            ScopedFileSizeLimit limit(5000);
            encoded = LXOpusEncoder::encodeAudio(source, destination, {}, nullptr, &error);
        }

        EXPECT_FALSE(encoded) << c.name;
        EXPECT_TRUE(error.is(LXOpusEncoderErrorDomain, c.code)) << c.name;
        EXPECT_TRUE(error.message.startsWith(QStringLiteral("Ogg/Opus 编码失败："))) << c.name;
        // A truncated file would pass isValidOggOpusFile, so the destination must be gone
        // entirely.
        EXPECT_FALSE(QFile::exists(destination)) << c.name;
    }
}

TEST(OpusEncoder, CommentTagsAreFilteredAndDefaulted) {
    struct Case {
        const char *name;
        QVariantMap metadata;
        QVariantMap expected;
    };
    // Three tags present in every effective set, even for empty metadata. A caller key that
    // matches one of them after normalising replaces its value.
    const QVariantMap defaults{{QStringLiteral("ENCODER"), QStringLiteral("Brindlecove")},
                               {QStringLiteral("AUDIO_FORMAT"), QStringLiteral("ogg_opus")},
                               {QStringLiteral("BITRATE"), QStringLiteral("24000")}};
    // Builds an expected map: the defaults with one key added or overwritten.
    auto with = [&](const QString &key, const QString &value) {
        QVariantMap map = defaults;
        map.insert(key, value);
        return map;
    };
    // 250 characters, 50 more than the value length the filter keeps.
    const QString longValue(250, QLatin1Char('x'));
    // Non-string values such as the integer 42 are dropped. Keys are trimmed of whitespace,
    // newlines included, and upper-cased, so " encoder\n" overrides ENCODER.
    const Case cases[] = {
        {"none", {}, defaults},
        {"trimmed lower-case key, empty and unknown dropped", kSessionTags,
         with(QStringLiteral("PROVIDER"), QStringLiteral("aliyun-qwen"))},
        {"long value cut to 200",
         {{QStringLiteral("HISTORY_ID"), longValue}},
         with(QStringLiteral("HISTORY_ID"), longValue.left(200))},
        {"number dropped", {{QStringLiteral("MODEL"), 42}}, defaults},
        {"default replaced",
         {{QStringLiteral(" encoder\n"), QStringLiteral("Other")}},
         with(QStringLiteral("ENCODER"), QStringLiteral("Other"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXOpusEffectiveTags(c.metadata), c.expected) << c.name;
}

TEST(OpusStreamEncoder, ConcatenatedOutputIsOneDecodableStream) {
    platform::Error error;
    auto encoder = LXOpusStreamEncoder::create(kSessionTags, &error);
    ASSERT_TRUE(encoder) << error.description().toStdString();

    // The header carries the Ogg capture pattern, the Opus identification header and the comment
    // tags. It is handed out once only: the second request returns nothing and sets the error
    // message.
    auto header = encoder->headerData(&error);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->startsWith("OggS"));
    EXPECT_TRUE(header->contains("OpusHead"));
    EXPECT_TRUE(header->contains("PROVIDER=aliyun-qwen"));
    EXPECT_FALSE(encoder->headerData(&error)) << "a second header must be refused";
    EXPECT_EQ(error.message, QStringLiteral("无法生成 Ogg/Opus 头部。"));

    const std::vector<float> signal = testsignal::tone(440, 1.0, 0.5, 16000);
    const QByteArray pcm = testsignal::pcm16(signal);
    // Header, then every page batch, then the tail: concatenated in this order they must form one
    // complete file.
    QByteArray stream = *header;
    // 682 bytes is 341 samples. The 32000 bytes of input give 46 full chunks and a last chunk of
    // 628 bytes, which mid() returns shorter.
    for (qsizetype at = 0; at < pcm.size(); at += 682) {
        auto pages = encoder->appendPCM16(pcm.mid(at, 682), &error);
        ASSERT_TRUE(pages) << error.description().toStdString();
        stream += *pages;
    }
    auto tail = encoder->finish(&error);
    ASSERT_TRUE(tail);
    stream += *tail;
    // finished() becomes true only after a successful finish.
    EXPECT_TRUE(encoder->finished());

    const QString path = testsignal::pathInHome(QStringLiteral("stream.ogg"));
    writeFile(path, stream);
    EXPECT_TRUE(LXOpusEncoder::isValidOggOpusFile(path));
    const std::vector<float> decoded = decodeIndependently(path);
    EXPECT_NEAR(double(decoded.size()), 16000.0, 400.0);
    EXPECT_GT(bestCorrelation(signal, decoded), 0.9);
}

TEST(OpusStreamEncoder, BadChunksAndCallsAfterFinish) {
    auto encoder = LXOpusStreamEncoder::create({});
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(encoder->headerData());

    platform::Error error;
    // 3 bytes is not a whole number of 16-bit samples.
    EXPECT_FALSE(encoder->appendPCM16(QByteArray(3, 0), &error));
    EXPECT_TRUE(error.is(LXOpusEncoderErrorDomain, -11));
    EXPECT_EQ(error.message, QStringLiteral("实时 PCM 数据长度无效。"));

    // An empty chunk is accepted and yields no bytes.
    auto empty = encoder->appendPCM16(QByteArray(), &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    ASSERT_TRUE(encoder->appendPCM16(QByteArray(640, 0))) << "the encoder stays usable after a refused chunk";

    ASSERT_TRUE(encoder->finish());
    // Braced-list elements are evaluated left to right. After finish, appending, asking for the
    // header and finishing again all succeed with empty output.
    for (auto result : {encoder->appendPCM16(QByteArray(640, 0)), encoder->headerData(), encoder->finish()}) {
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isEmpty());
    }
}

// A dictation stopped or cancelled before its first buffer gives the encoder no audio.
// libopusenc must not be asked to drain it then (it reads uninitialised memory, writes a
// garbage end position or aborts): the finish is refused and the encoder stays usable.
TEST(OpusStreamEncoder, EncoderGivenNoAudioCannotBeFinishedButStaysUsable) {
    struct Case {
        const char *name;
        bool headerFirst;
        bool emptyChunk;
    };
    const Case cases[] = {
        {"header handed out before the finish", true, false},
        {"finish without a header request", false, false},
        {"only an empty chunk", true, true},
    };
    const std::vector<float> signal = testsignal::tone(440, 0.5, 0.5, 16000);
    for (const Case &c : cases) {
        auto encoder = LXOpusStreamEncoder::create(kSessionTags);
        ASSERT_TRUE(encoder) << c.name;
        QByteArray stream;
        if (c.headerFirst)
            stream += encoder->headerData().value_or("header refused");
        if (c.emptyChunk)
            stream += encoder->appendPCM16(QByteArray()).value_or("chunk refused");
        platform::Error error;
        EXPECT_FALSE(encoder->finish(&error)) << c.name;
        EXPECT_TRUE(error.is(LXOpusEncoderErrorDomain, -11)) << c.name;
        EXPECT_EQ(error.message, QStringLiteral("无法结束实时 Opus 编码。")) << c.name;
        EXPECT_FALSE(encoder->finished()) << c.name;

        // Only cases that received the header can form a decodable file.
        if (c.headerFirst) {
            // Audio supplied after the refused finish, then a second finish, must still give a
            // stream that decodes back to the tone.
            stream += encoder->appendPCM16(testsignal::pcm16(signal)).value_or("chunk refused");
            stream += encoder->finish().value_or("finish refused");
            const QString path = testsignal::pathInHome(QStringLiteral("late-audio.ogg"));
            writeFile(path, stream);
            EXPECT_GT(bestCorrelation(signal, decodeIndependently(path)), 0.9) << c.name;
        }
    }

    // Destroys an unfinished encoder both before and after its header was taken.
    for (bool header : {false, true}) {
        auto unfinished = LXOpusStreamEncoder::create({});
        ASSERT_TRUE(unfinished);
        if (header) {
            ASSERT_TRUE(unfinished->headerData());
        }
        unfinished.reset(); // released quietly
    }
}

TEST(OpusEncoder, RecordingWithoutSamplesIsRefusedLikeOneWithoutAudio) {
    const QString source = testsignal::pathInHome(QStringLiteral("no-samples.wav"));
    // A WAV with a header and no samples, refused with the same error as a file without an audio
    // track.
    ASSERT_TRUE(LXWritePCM16WAV(QByteArray(), QUrl::fromLocalFile(source)));
    const QString destination = testsignal::pathInHome(QStringLiteral("no-samples.ogg"));
    writeFile(destination, "previous");

    platform::Error error;
    EXPECT_FALSE(LXOpusEncoder::encodeAudio(source, destination, kSessionTags, nullptr, &error));
    EXPECT_TRUE(error.is(LXOpusEncoderErrorDomain, -11)) << error.description().toStdString();
    EXPECT_EQ(error.message, QStringLiteral("原始录音中没有可编码的音轨。"));
    EXPECT_FALSE(QFile::exists(destination));
}

TEST(OpusEncoder, ValidityLooksAtTheFirst4096Bytes) {
    // A buffer of 'x' bytes with the Ogg capture pattern at offset 0 and OpusHead at the given
    // offset.
    auto withOpusHeadAt = [](qsizetype offset, qsizetype total) {
        QByteArray bytes(total, 'x');
        bytes.replace(0, 4, "OggS");
        bytes.replace(offset, 8, "OpusHead");
        return bytes;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        bool valid;
    };
    // A 31-byte file is refused even though both markers are inside it. OpusHead at 4095 spans
    // bytes 4095 to 4102, so only its first byte falls within the first 4096 bytes.
    const Case cases[] = {
        {"31 bytes", withOpusHeadAt(10, 31), false},
        {"OpusHead at 300", withOpusHeadAt(300, 1000), true},
        {"OpusHead at 4095 crosses the limit", withOpusHeadAt(4095, 5000), false},
        {"no OggS", QByteArray(40, 'x') + "OpusHead", false},
    };
    for (const Case &c : cases) {
        const QString path = testsignal::pathInHome(QStringLiteral("candidate.ogg"));
        writeFile(path, c.bytes);
        EXPECT_EQ(LXOpusEncoder::isValidOggOpusFile(path), c.valid) << c.name;
    }
    // A file that does not exist is reported invalid rather than failing some other way.
    EXPECT_FALSE(LXOpusEncoder::isValidOggOpusFile(testsignal::pathInHome(QStringLiteral("missing.ogg"))));
}
