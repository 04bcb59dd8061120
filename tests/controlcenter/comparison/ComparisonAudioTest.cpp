/*
 * Tests when a recording is kept by LXCCComparisonAudio, fed by synthetic microphones whose length
 * the test sets exactly. A recording shorter than LXCCComparisonMinimumRecordingSeconds leaves no
 * file. A kept recording's WAV size and temporary file are checked. A failed start leaves the file
 * the object already has.
 */
#include "controlcenter/comparison/LXCCComparisonAudio.h"
#include "controlcenter/comparison/LXCCComparisonValues.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A microphone that hears `samples` of a tone at 16 kHz mono, so no resampling blurs the length.
LXCCComparisonAudio::InputFactory tone(size_t samples) {
    // Each call makes a fresh input holding the same samples of a 0.3-amplitude 440 Hz sine.
    return [samples]() -> std::unique_ptr<platform::AudioInput> {
        std::vector<float> signal(samples);
        for (size_t i = 0; i < samples; ++i)
            signal[i] = 0.3f * float(std::sin(2 * M_PI * 440 * double(i) / 16000));
        return std::make_unique<platform::SignalAudioInput>(signal, 1, 16000);
    };
}

// The threshold lies between 5599 and 5600 samples; at 16 kHz 5600 is 0.35 s. A kept file is 44
// bytes of header plus 2 bytes per sample, so 16000 samples make 32044 bytes.
TEST(ComparisonAudio, RecordingsShorterThanTheMinimumLeaveNoFile) {
    const struct {
        size_t samples;
        bool kept;
    } cases[] = {{0, false}, {5440, false}, {5599, false}, {5600, true}, {16000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.samples);
        LXCCComparisonAudio audio(tone(c.samples));
        platform::Error error;
        ASSERT_TRUE(audio.startRecording(QStringLiteral("brindlecove-comparison-shared-"), &error))
            << error.message.toStdString();
        const std::optional<LXCCComparisonAudio::Stopped> stopped = audio.stopRecording();
        ASSERT_TRUE(stopped);
        EXPECT_DOUBLE_EQ(stopped->seconds, double(c.samples) / 16000);
        EXPECT_EQ(stopped->seconds >= LXCCComparisonMinimumRecordingSeconds, c.kept);
        EXPECT_EQ(!stopped->path.isEmpty(), c.kept);
        if (c.kept) {
            EXPECT_EQ(QFile(stopped->path).size(), qint64(44 + 2 * c.samples));
            // Handing the path back makes the object own the file, so it is counted in the
            // temporary folder and deleted with the object.
            audio.setFilePath(stopped->path);
        }
        EXPECT_EQ(QDir(platform::privateTemporaryRoot()).entryList(QDir::Files).size(), c.kept ? 1 : 0);
    }
    // Each audio object deleted its file when it went.
    EXPECT_TRUE(QDir(platform::privateTemporaryRoot()).entryList(QDir::Files).isEmpty());
}

TEST(ComparisonAudio, AMicrophoneWithoutAUsableFormatKeepsTheCurrentFile) {
    int calls = 0;
    // The first call records a second of tone; each later call gives an input with 0 channels and
    // a rate of 0.
    LXCCComparisonAudio audio([&calls]() -> std::unique_ptr<platform::AudioInput> {
        if (calls++ == 0)
            return tone(16000)();
        return std::make_unique<platform::SignalAudioInput>(std::vector<float>{}, 0, 0);
    });
    ASSERT_TRUE(audio.startRecording(QStringLiteral("brindlecove-comparison-shared-"), nullptr));
    const QString kept = audio.stopRecording()->path;
    audio.setFilePath(kept);

    platform::Error error;
    // Starting with that input fails with a message and leaves the object idle, still holding the
    // earlier file, which stays on disk.
    EXPECT_FALSE(audio.startRecording(QStringLiteral("brindlecove-comparison-shared-"), &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_FALSE(audio.recording());
    EXPECT_EQ(audio.filePath(), kept);
    EXPECT_TRUE(QFile::exists(kept));
}

} // namespace
