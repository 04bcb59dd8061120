/*
 * Checks the PCM16 WAV writer byte for byte: the 44-byte header written before the samples, the
 * owner-only file mode, the header-only file for empty input, and the errors for a non-file URL
 * and for a path whose folder is missing.
 */
#include "audio/LXAudioCaptureError.h"
#include "audio/LXPCM16WAV.h"

#include "Signals.h"
#include "support/FileAccess.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::readAll;

} // namespace

TEST(PCM16WAV, HeaderIsTheCanonicalFortyFourBytes) {
    // 8 bytes of samples, so the data size field reads 8 and the RIFF size 36 + 8 = 44.
    const QByteArray pcm = QByteArray::fromHex("0100ff7f0080feff");
    const QString path = testsignal::pathInHome(QStringLiteral("four.wav"));
    ASSERT_TRUE(LXWritePCM16WAV(pcm, QUrl::fromLocalFile(path)));

    const QByteArray expected = QByteArray::fromHex("52494646" // RIFF
                                                    "2c000000" // 8 + 36
                                                    "57415645" // WAVE
                                                    "666d7420" // "fmt "
                                                    "10000000" // 16
                                                    "0100"
                                                    "0100"     // PCM, mono
                                                    "803e0000" // 16000
                                                    "007d0000" // 32000
                                                    "0200"
                                                    "1000"     // align 2, 16 bits
                                                    "64617461" // data
                                                    "08000000") +
                                pcm;
    // Comparing hex strings makes a mismatch print readable bytes.
    EXPECT_EQ(readAll(path).toHex(), expected.toHex());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(PCM16WAV, EmptySessionGivesAHeaderOnly) {
    const QString path = testsignal::pathInHome(QStringLiteral("empty.wav"));
    ASSERT_TRUE(LXWritePCM16WAV(QByteArray(), QUrl::fromLocalFile(path)));
    const QByteArray file = readAll(path);
    ASSERT_EQ(file.size(), 44);
    // With no data, the RIFF size at offset 4 is 36 and the data size at offset 40 is 0.
    EXPECT_EQ(file.mid(4, 4).toHex(), "24000000");
    EXPECT_EQ(file.mid(40, 4).toHex(), "00000000");
}

TEST(PCM16WAV, NonFileTargetFailsWithCode20) {
    platform::Error error;
    EXPECT_FALSE(
        LXWritePCM16WAV(QByteArray(4, 0), QUrl(QStringLiteral("https://example.invalid/a.wav")), &error));
    // A non-file URL is refused under the capture error domain with code 20.
    EXPECT_TRUE(error.is(LXAudioCaptureErrorDomain, 20));
    EXPECT_EQ(error.message, QStringLiteral("无法创建规范化 WAV 文件。"));
}

TEST(PCM16WAV, WriteFailureKeepsTheFileLayerError) {
    platform::Error error;
    const QString path = testsignal::pathInHome(QStringLiteral("missing-folder/a.wav"));
    // The parent folder does not exist, so the failure comes from the file layer. Its error is
    // passed through instead of being replaced by the capture domain's code 20.
    EXPECT_FALSE(LXWritePCM16WAV(QByteArray(4, 0), QUrl::fromLocalFile(path), &error));
    EXPECT_NE(error.domain, LXAudioCaptureErrorDomain);
    EXPECT_FALSE(QFile::exists(path));
}
