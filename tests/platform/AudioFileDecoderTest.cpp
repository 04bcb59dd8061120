/*
 * Writes a silent WAV named "http:clip.wav" and opens it by that relative name from inside its
 * folder. The test checks that the decoder reads it as a local file and returns every sample,
 * reading until an empty chunk.
 */
#include "platform/AudioFileDecoder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A 44-byte PCM16 mono WAV header followed by `samples` samples of silence.
QByteArray silentWav(quint32 rate, quint32 samples) {
    QByteArray bytes;
    auto u32 = [&bytes](quint32 v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&bytes](quint16 v) { bytes.append(reinterpret_cast<const char *>(&v), 2); };
    bytes += "RIFF";
    // The RIFF size counts the 36 header bytes after this field plus the data. For example, 1600
    // samples give 36 + 3200 = 3236.
    u32(36 + samples * 2);
    bytes += "WAVEfmt ";
    // The fmt chunk fields are: size 16, format 1 (PCM), one channel, the rate, a byte rate of
    // rate × 2, a block align of 2, and 16 bits.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    bytes += "data";
    u32(samples * 2);
    bytes += QByteArray(int(samples * 2), '\0');
    return bytes;
}

} // namespace

TEST(AudioFileDecoder, ReadsARelativePathThatLooksLikeAUrlAsAFile) {
    const QString folder = testsupport::homeDirectory();
    QFile file(folder + QStringLiteral("/http:clip.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(silentWav(16000, 1600));
    file.close();

    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    platform::AudioFileDecoder::OpenFailure failure{};
    platform::Error error;
    auto decoder = platform::AudioFileDecoder::open(QStringLiteral("http:clip.wav"), &failure, &error);
    // The directory is restored right after the open, before any ASSERT can return and leave it
    // changed.
    QDir::setCurrent(previous);
    ASSERT_TRUE(decoder) << error.message.toStdString();

    qsizetype decoded = 0;
    QByteArray chunk;
    do {
        ASSERT_TRUE(decoder->readChunk(chunk, &error)) << error.message.toStdString();
        decoded += chunk.size();
    } while (!chunk.isEmpty());
    // 1600 samples of two bytes each give 3200 bytes.
    EXPECT_EQ(decoded, 1600 * 2);
}
