/*
 * Writes 16 kHz mono PCM16 through AacM4aWriter and checks the result: the container header,
 * owner-only permission bits, refusal to overwrite, a colon name taken as a plain file, and
 * refusal to finish without audio. Sound is checked by decoding the file back with
 * AudioFileDecoder and comparing sample count and mean level. Each test calls create, then
 * appendPCM16 any number of times, then finish, and releases the writer before reading the file.
 */
#include "platform/AacM4aWriter.h"
#include "platform/AudioFileDecoder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace {

// Little-endian samples at 16000 Hz, two bytes each. For example, 16000 samples give 32000 bytes,
// which is one second.
QByteArray sinePCM16(int samples, double frequency) {
    QByteArray bytes(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const auto value = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * frequency * i / 16000.0));
        bytes[2 * i] = static_cast<char>(value & 0xff);
        bytes[2 * i + 1] = static_cast<char>((value >> 8) & 0xff);
    }
    return bytes;
}

// Decoded samples and their mean absolute level.
std::pair<qsizetype, double> decode(const QString &path) {
    // Returns -1 samples when the file cannot be opened. Reading stops at a failed read or at an
    // empty chunk.
    platform::AudioFileDecoder::OpenFailure failure;
    auto decoder = platform::AudioFileDecoder::open(path, &failure);
    if (!decoder)
        return {-1, 0};
    QByteArray all, chunk;
    while (decoder->readChunk(chunk) && !chunk.isEmpty())
        all += chunk;
    double level = 0;
    const auto *samples = reinterpret_cast<const int16_t *>(all.constData());
    for (qsizetype i = 0; i < all.size() / 2; ++i)
        level += std::abs(samples[i]);
    // Dividing the summed magnitudes by the sample count gives the mean absolute level. An empty
    // result gives 0 rather than dividing by zero.
    return {all.size() / 2, all.isEmpty() ? 0 : level / double(all.size() / 2)};
}

} // namespace

TEST(AacM4aWriter, WritesAPrivateM4AFileThatDecodesBackToTheSameSound) {
    const QString path = testsupport::homeDirectory() + QStringLiteral("/take.m4a");
    platform::AacM4aWriter::Step step;
    platform::Error error;
    auto writer = platform::AacM4aWriter::create(path, &step, &error);
    ASSERT_TRUE(writer) << error.description().toStdString();

    // One second in chunks that never line up with the encoder's frames, one odd byte split.
    const QByteArray pcm = sinePCM16(16000, 440.0);
    // 777 is odd, so every other chunk boundary falls inside a sample. 32000 bytes make 41 full
    // chunks (31857 bytes) and a last chunk of 143.
    for (qsizetype at = 0; at < pcm.size(); at += 777)
        ASSERT_TRUE(writer->appendPCM16(pcm.mid(at, 777), &error)) << error.description().toStdString();
    ASSERT_TRUE(writer->finish(&error)) << error.description().toStdString();
    // The writer is released before the file is read back.
    writer.reset();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // After the 4-byte box size come the ftyp type and the major brand, which are bytes 4 to 11.
    EXPECT_EQ(bytes.mid(4, 8), QByteArray("ftypM4A "));
    EXPECT_TRUE(bytes.contains("mp4a"));
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    // Masking with 07777 keeps the permission and special bits, and 0600 means read and write for
    // the owner alone.
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    const auto [samples, level] = decode(path);
    // A tolerance of 1100 allows about one 1024-sample AAC frame of padding or trimming in either
    // direction.
    EXPECT_NEAR(double(samples), 16000.0, 1100.0);
    // A sine of amplitude 12000 has a mean absolute level of about 7640.
    EXPECT_NEAR(level, 7640.0, 1500.0);
}

// The file already exists, so create must fail at the CreateFile step and leave "keep me" in
// place.
TEST(AacM4aWriter, NeverWritesOverAnExistingFile) {
    const QString path = testsupport::homeDirectory() + QStringLiteral("/taken.m4a");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    platform::AacM4aWriter::Step step = platform::AacM4aWriter::Step::None;
    platform::Error error;
    EXPECT_FALSE(platform::AacM4aWriter::create(path, &step, &error));
    EXPECT_EQ(step, platform::AacM4aWriter::Step::CreateFile);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");
}

// The working directory is set to the home folder so that the relative "take:1.m4a" lands there.
// It is restored before any check so that a failing check cannot leave it changed.
TEST(AacM4aWriter, APathIsAlwaysAFileNeverAProtocol) {
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(testsupport::homeDirectory()));
    platform::AacM4aWriter::Step step = platform::AacM4aWriter::Step::None;
    platform::Error error;
    auto writer = platform::AacM4aWriter::create(QStringLiteral("take:1.m4a"), &step, &error);
    const bool finished = writer && writer->appendPCM16(sinePCM16(2048, 440.0)) && writer->finish(&error);
    writer.reset();
    QDir::setCurrent(previous);
    EXPECT_TRUE(finished) << error.description().toStdString();
    // A size over 100 bytes shows the audio went into that file name in the home folder.
    EXPECT_GT(QFileInfo(testsupport::homeDirectory() + QStringLiteral("/take:1.m4a")).size(), 100);
}

// A file with no audio frame cannot be read back, so completing one must fail; a single
// sample is still a recording.
TEST(AacM4aWriter, CompletesOnlyAFileThatHoldsAudio) {
    struct Case {
        QByteArray pcm;
        bool completes;
    } cases[] = {{QByteArray(), false}, {QByteArray(1, '\x10'), false}, {sinePCM16(1, 440.0), true}};
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(index);
        const QString path = testsupport::homeDirectory() + QStringLiteral("/short-%1.m4a").arg(index++);
        platform::AacM4aWriter::Step step;
        auto writer = platform::AacM4aWriter::create(path, &step);
        ASSERT_TRUE(writer);
        // Appending succeeds even for a lone byte; only finish reports that the file holds no
        // audio.
        ASSERT_TRUE(writer->appendPCM16(c.pcm));
        platform::Error error;
        EXPECT_EQ(writer->finish(&error), c.completes);
        if (c.completes)
            EXPECT_GT(decode(path).first, 0);
        else
            EXPECT_FALSE(error.description().isEmpty());
    }
}
