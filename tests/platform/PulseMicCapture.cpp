// Run by pulse_mic_test.sh against a throwaway PulseAudio whose default source "mic" is
// not its lowest-numbered one: a silent "decoy" of another format comes first. The script
// plays the reference into "mic" once this program records, then creates the "fed" file.
#include "audio/LXInputDeviceDiagnostics.h"
#include "platform/AudioInput.h"
#include "platform/PulseDefaultSource.h"
#include "support/TimeLimits.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int kMicChannels = 2;
constexpr double kMicRate = 48000;

QString environmentPath(const char *name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

// The interleaved 16-bit samples that were played into "mic".
std::vector<qint16> readReference() {
    QFile file(environmentPath("BRINDLECOVE_MIC_REFERENCE"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<qint16> samples(size_t(bytes.size()) / sizeof(qint16));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(qint16));
    return samples;
}

// Records until the script says the reference was played, plus a margin for the last
// blocks to arrive; the float samples back on the 16-bit scale.
std::vector<int> recordUntilFed(platform::MicrophoneAudioInput &input) {
    std::vector<int> samples;
    platform::Error error;
    const bool started = input.start(
        [&](const platform::AudioBuffer &buffer) {
            const float *data = buffer.floatChannelData(0);
            const qint64 count = buffer.frameLength() * buffer.format().channelCount;
            for (qint64 i = 0; data && i < count; ++i)
                samples.push_back(int(std::lround(data[i] * 32768.0f)));
        },
        &error);
    EXPECT_TRUE(started) << error.description().toStdString();
    if (!started)
        return {};

    const QString fedFlag = environmentPath("BRINDLECOVE_MIC_FED");
    QEventLoop loop;
    QElapsedTimer total, sinceFed;
    total.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!sinceFed.isValid() && QFile::exists(fedFlag))
            sinceFed.start();
        // The last blocks of the clip reach the capture a little after the player ends, later
        // on a busy machine.
        if ((sinceFed.isValid() && sinceFed.elapsed() > testsupport::stretchedMs(600)) ||
            total.elapsed() > 40000)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    input.stop();
    EXPECT_TRUE(sinceFed.isValid()) << "the script never finished playing the reference";
    return samples;
}

// Index of the first sample of the first frame that is not silent; -1 when all are.
template <typename Sample> qsizetype firstSoundingFrame(const std::vector<Sample> &samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0)
            return qsizetype(i / kMicChannels * kMicChannels);
    }
    return -1;
}

TEST(PulseDefaultMicrophone, QtNamesItsInputsAfterThePulseSources) {
    QStringList ids;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        ids << QString::fromUtf8(device.id());
    EXPECT_TRUE(ids.contains(QStringLiteral("decoy"))) << ids.join(u' ').toStdString();
    EXPECT_TRUE(ids.contains(QStringLiteral("mic"))) << ids.join(u' ').toStdString();
}

TEST(PulseDefaultMicrophone, DeviceFactsFollowTheUsersChoice) {
    EXPECT_EQ(platform::pulseDefaultSourceName().value_or(QString()).toStdString(), "mic");
    const std::optional<platform::AudioInputDevice> device = platform::defaultAudioInputDevice();
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->uniqueId.toStdString(), "mic");
    EXPECT_EQ(device->name.toStdString(), "CI-Microphone");

    const QVariantMap facts = LXDefaultInputDeviceDiagnostics();
    EXPECT_EQ(facts.value(QStringLiteral("inputDeviceUID")).toString().toStdString(), "mic");
    EXPECT_EQ(facts.value(QStringLiteral("inputDeviceName")).toString().toStdString(), "CI-Microphone");
    EXPECT_EQ(facts.value(QStringLiteral("deviceInputChannelCount")).toUInt(), quint32(kMicChannels));
}

TEST(PulseDefaultMicrophone, RecordsTheUsersChosenSourceBitExact) {
    const std::vector<qint16> reference = readReference();
    const qsizetype referenceOnset = firstSoundingFrame(reference);
    ASSERT_GE(referenceOnset, 0) << "no reference signal";

    platform::MicrophoneAudioInput input;
    EXPECT_EQ(input.format().sampleRate, kMicRate);
    ASSERT_EQ(input.format().channelCount, kMicChannels);
    const std::vector<int> recorded = recordUntilFed(input);

    const qsizetype recordedOnset = firstSoundingFrame(recorded);
    ASSERT_GE(recordedOnset, 0) << "only silence was recorded (" << recorded.size()
                                << " samples): not the microphone that was fed";
    const qsizetype clipLength = qsizetype(reference.size()) - referenceOnset;
    ASSERT_GE(qsizetype(recorded.size()) - recordedOnset, clipLength)
        << "the recording stops before the end of the clip";
    int maxDifference = 0;
    for (qsizetype i = 0; i < clipLength; ++i)
        maxDifference = std::max(maxDifference, std::abs(recorded[size_t(recordedOnset + i)] -
                                                         int(reference[size_t(referenceOnset + i)])));
    EXPECT_EQ(maxDifference, 0) << "over " << clipLength << " samples";
}

} // namespace
