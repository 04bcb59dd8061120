/*
 * Tests LXAudioCaptureProcessor, which takes microphone buffers in the device's format, turns them
 * into 16 kHz mono 16-bit PCM chunks, hands each chunk to an optional transport handler, and can
 * also write a live Ogg Opus archive in the private temporary root. Signals come from testsignal
 * helpers and platform::SignalAudioInput, which passes them buffer by buffer to the same callback
 * the microphone tap would use. finalizeToWAV ends the recording: it writes the collected PCM
 * behind a 44-byte WAV header, settles the live archive and freezes the diagnostics, and later
 * buffers yield empty chunks. The archive tests cover where the live file may go, its permissions,
 * and how diagnostics report a fallback to the WAV when the live file cannot be opened or written
 * whole.
 */
#include "audio/LXAudioCaptureError.h"
#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXOpusEncoder.h"
#include "platform/AudioInput.h"
#include "platform/Paths.h"

#include "FileSizeLimit.h"
#include "Signals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using platform::AudioBuffer;
using platform::AudioFormat;

// Interleaves a mono signal into `channels` identical channels.
std::vector<float> interleave(const std::vector<float> &mono, int channels) {
    // Each mono sample is repeated channels times in a row: {a, b} with 2 channels becomes {a, a,
    // b, b}.
    std::vector<float> out;
    out.reserve(mono.size() * size_t(channels));
    for (float sample : mono)
        out.insert(out.end(), size_t(channels), sample);
    return out;
}

// Creation is always tagged with the openai provider; a failure is reported with the error's
// description.
std::unique_ptr<LXAudioCaptureProcessor> makeProcessor(const AudioFormat &format, bool archive = false) {
    platform::Error error;
    auto processor = LXAudioCaptureProcessor::create(
        format, archive, {{QStringLiteral("PROVIDER"), QStringLiteral("openai")}}, &error);
    EXPECT_TRUE(processor) << error.description().toStdString();
    return processor;
}

// Runs a signal through the processor the way the microphone tap would.
QByteArray feed(LXAudioCaptureProcessor &processor, platform::AudioInput &input,
                const LXAudioCaptureProcessor::TransportHandler &handler = {}) {
    // Concatenates every returned chunk. The ASSERT inside the callback returns only from that
    // callback, so a failing buffer is reported and later buffers still arrive.
    QByteArray all;
    input.start([&](const AudioBuffer &buffer) {
        platform::Error error;
        auto chunk = processor.processInputBuffer(buffer, handler, &error);
        ASSERT_TRUE(chunk) << error.description().toStdString();
        all += *chunk;
    });
    return all;
}

// Comma-joined names of live archive files in root, empty when there are none, so it also serves
// as a readable failure message.
QString liveFilesIn(const QString &root) {
    return QDir(root).entryList({QStringLiteral("brindlecove-live-*.ogg")}, QDir::Files).join(',');
}

const AudioFormat kStereo48k{AudioFormat::SampleType::Float32, 48000, 2, true};

} // namespace

// For 1024 input frames the expected capacities are 64 more than the resampled count rounded up:
// 1024·16000/48000 is 341.3, so 342 + 64 = 406; at 44.1 kHz 372 + 64 = 436; at 16 kHz 1024 + 64 =
// 1088. A 16 kHz mono int16 input still goes through the processor.
TEST(CaptureProcessor, NormalizesDeviceFormatsTo16kMono) {
    struct Case {
        const char *name;
        double rate;
        int channels;
        bool int16;
        qint64 capacity;
        bool downmix;
    };
    const Case cases[] = {
        {"48 kHz stereo float", 48000, 2, false, 406, true},
        {"44.1 kHz mono float", 44100, 1, false, 436, false},
        {"16 kHz mono int16 still converted", 16000, 1, true, 1088, false},
    };
    for (const Case &c : cases) {
        const std::vector<float> signal = testsignal::tone(440, 2.0, 0.5, c.rate);
        const AudioFormat format{c.int16 ? AudioFormat::SampleType::Int16 : AudioFormat::SampleType::Float32,
                                 c.rate, c.channels, true};
        auto processor = makeProcessor(format);
        EXPECT_EQ(processor->outputCapacityForFrames(1024), c.capacity) << c.name;

        std::vector<qint64> perBuffer;
        QByteArray all;
        auto deliver = [&](const AudioBuffer &buffer) {
            auto chunk = processor->processInputBuffer(buffer);
            ASSERT_TRUE(chunk) << c.name;
            perBuffer.push_back(chunk->size() / 2);
            all += *chunk;
        };
        if (c.int16) {
            const QByteArray pcm = testsignal::pcm16(signal);
            // The int16 path feeds the PCM in 2048-byte steps, 1024 samples per buffer, with a
            // shorter final buffer.
            for (qsizetype at = 0; at < pcm.size(); at += 2048)
                deliver(AudioBuffer::fromInterleavedInt16(
                    reinterpret_cast<const qint16 *>(pcm.constData() + at),
                    std::min<qsizetype>(1024, (pcm.size() - at) / 2), 1, 16000));
        } else {
            platform::SignalAudioInput input(interleave(signal, c.channels), c.channels, c.rate);
            input.start(deliver);
        }
        // The first ten buffers and the last are left out of the average, and the divisor size −
        // 11 counts exactly indices 10 to size − 2; each remaining buffer should yield
        // 1024·16000/rate samples, 341.3 at 48 kHz, within one.
        double steady = 0;
        for (size_t i = 10; i < perBuffer.size() - 1; ++i)
            steady += double(perBuffer[i]);
        steady /= double(perBuffer.size() - 11);
        EXPECT_NEAR(steady, 1024.0 * 16000 / c.rate, 1.0) << c.name;
        EXPECT_EQ(processor->monoDownmixUsed(), c.downmix) << c.name;
        // sourceSamples counts output samples, two bytes each.
        EXPECT_EQ(processor->sourceSamples(), quint64(all.size() / 2)) << c.name;

        // The output is compared with a 16 kHz reference tone at shifts of 0 to 99 samples,
        // allowing for the resampler's delay.
        const std::vector<float> expected = testsignal::tone(440, 2.0, 0.5, 16000);
        double best = 0;
        for (size_t shift = 0; shift < 100; ++shift)
            best = std::max(best, testsignal::correlation(expected, testsignal::fromPCM16(all), shift));
        EXPECT_GT(best, 0.99) << c.name;

        ASSERT_TRUE(processor->finalizeToWAV(QUrl::fromLocalFile(testsignal::pathInHome("session.wav"))));
        const QVariantMap d = processor->diagnostics();
        EXPECT_EQ(d.value("actualInputChannelCount").toUInt(), quint32(c.channels)) << c.name;
        EXPECT_DOUBLE_EQ(d.value("inputSampleRate").toDouble(), c.rate) << c.name;
        EXPECT_DOUBLE_EQ(d.value("normalizedSampleRate").toDouble(), 16000.0) << c.name;
        EXPECT_EQ(d.value("monoDownmixUsed").toBool(), c.downmix) << c.name;
        // The WAV file is the 44-byte header followed by every PCM byte the processor returned.
        EXPECT_EQ(QFileInfo(testsignal::pathInHome("session.wav")).size(), 44 + all.size()) << c.name;
    }
}

// A Float64 buffer is rejected with code 3 and its message; an empty buffer returns an empty chunk
// without calling the handler or counting samples.
TEST(CaptureProcessor, RejectedAndEmptyBuffersCountNothing) {
    auto processor = makeProcessor(kStereo48k);
    int handled = 0;
    auto handler = [&](const QByteArray &) {
        ++handled;
        return true;
    };
    platform::Error error;
    const AudioBuffer doubles({AudioFormat::SampleType::Float64, 48000, 2, true}, 1024);
    EXPECT_FALSE(processor->processInputBuffer(doubles, handler, &error));
    EXPECT_TRUE(error.is(LXAudioCaptureErrorDomain, 3));
    EXPECT_EQ(error.message, QStringLiteral("麦克风音频样本格式暂不支持。"));

    auto empty = processor->processInputBuffer(AudioBuffer(kStereo48k, 0), handler, &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(processor->sourceSamples(), 0u);
}

// Zero sample rate or zero channels fails creation with code 1, and an archive requested with it
// leaves no live file behind.
TEST(CaptureProcessor, CreationRejectsUnusableFormats) {
    for (const AudioFormat &format : {AudioFormat{AudioFormat::SampleType::Float32, 0, 2, true},
                                      AudioFormat{AudioFormat::SampleType::Float32, 48000, 0, true}}) {
        platform::Error error;
        EXPECT_FALSE(LXAudioCaptureProcessor::create(format, true, 0, {}, &error));
        EXPECT_TRUE(error.is(LXAudioCaptureErrorDomain, 1));
    }
    EXPECT_TRUE(liveFilesIn(platform::privateTemporaryRoot()).isEmpty());
}

// One second of silence is followed by either a second of 300 Hz tone or more silence. sentSamples
// counts only what the handler accepted, so it is 0 when the handler refuses every chunk.
TEST(CaptureProcessor, SentSamplesAndSpeechDiagnostics) {
    struct Case {
        const char *name;
        bool accept;
        bool withSpeech;
    };
    const Case cases[] = {
        {"upload: handler refuses everything", false, false},
        {"stream: handler takes every chunk", true, true},
    };
    for (const Case &c : cases) {
        std::vector<float> signal = testsignal::silence(1.0, 48000);
        const std::vector<float> voice =
            c.withSpeech ? testsignal::tone(300, 1.0, 0.2, 48000) : testsignal::silence(1.0, 48000);
        signal.insert(signal.end(), voice.begin(), voice.end());
        auto processor = makeProcessor(kStereo48k);
        platform::SignalAudioInput input(interleave(signal, 2), 2, 48000);
        quint64 accepted = 0;
        feed(*processor, input, [&](const QByteArray &chunk) {
            accepted += c.accept ? quint64(chunk.size() / 2) : 0;
            return c.accept;
        });
        EXPECT_EQ(processor->sentSamples(), accepted) << c.name;
        ASSERT_TRUE(processor->finalizeToWAV(QUrl::fromLocalFile(testsignal::pathInHome("s.wav")))) << c.name;
        const QVariantMap d = processor->diagnostics();
        EXPECT_DOUBLE_EQ(d.value("sentAudioDurationMs").toDouble(),
                         d.value("archiveAudioDurationMs").toDouble())
            << c.name;
        EXPECT_EQ(d.value("speechDetected").toBool(), c.withSpeech) << c.name;
        // Speech starts at 1000 ms of the signal; detection is expected near 1160 ms, within 60,
        // and -1 marks no speech found.
        if (c.withSpeech)
            EXPECT_NEAR(d.value("firstSpeechDetectedAtMs").toDouble(), 1160, 60) << c.name;
        else
            EXPECT_EQ(d.value("firstSpeechDetectedAtMs").toInt(), -1) << c.name;
        EXPECT_EQ(d.value("archiveFormat"), QStringLiteral("not_saved")) << c.name;
        EXPECT_EQ(d.value("fallbackUsed").toInt(), 0) << c.name;
        EXPECT_EQ(d.value("fallbackReason"), QStringLiteral("")) << c.name;
    }
}

// Finalizing with no samples gives a 44-byte WAV. Repeating with the same URL succeeds, another
// URL fails, and the diagnostics stay as they were; a later buffer yields an empty chunk.
TEST(CaptureProcessor, FinalizesOnceAndIgnoresLaterBuffers) {
    auto processor = makeProcessor(kStereo48k);
    const QUrl wav = QUrl::fromLocalFile(testsignal::pathInHome("empty.wav"));
    ASSERT_TRUE(processor->finalizeToWAV(wav));
    EXPECT_EQ(QFileInfo(wav.toLocalFile()).size(), 44);
    const QVariantMap first = processor->diagnostics();

    EXPECT_TRUE(processor->finalizeToWAV(wav));
    EXPECT_FALSE(processor->finalizeToWAV(QUrl::fromLocalFile(testsignal::pathInHome("other.wav"))));
    EXPECT_EQ(processor->diagnostics(), first);
    const std::vector<float> frames = interleave(testsignal::tone(440, 0.1, 0.5, 48000), 2);
    auto after =
        processor->processInputBuffer(AudioBuffer::fromInterleavedFloat(frames.data(), 1024, 2, 48000));
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isEmpty());
}

// With archiving on, the live file sits directly in the private root, is a valid Ogg Opus file
// with mode 0600, and is reported as ogg_opus.
TEST(CaptureProcessor, LiveArchiveIsAPrivateValidOggFile) {
    auto processor = makeProcessor(kStereo48k, true);
    const QString root = platform::privateTemporaryRoot();
    platform::SignalAudioInput input(interleave(testsignal::tone(440, 1.0, 0.3, 48000), 2), 2, 48000);
    feed(*processor, input);
    ASSERT_TRUE(processor->finalizeToWAV(QUrl::fromLocalFile(testsignal::pathInHome("a.wav"))));

    const QString live = processor->streamingArchivePath();
    ASSERT_FALSE(live.isEmpty());
    EXPECT_EQ(QFileInfo(live).absolutePath(), root) << "never the shared /tmp";
    EXPECT_TRUE(LXOpusEncoder::isValidOggOpusFile(live));
    struct stat status {};
    ::stat(QFile::encodeName(live).constData(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(processor->diagnostics().value("archiveFormat"), QStringLiteral("ogg_opus"));

    // Destroying a finalized processor leaves its live file for the caller.
    processor.reset();
    EXPECT_TRUE(QFileInfo::exists(live)) << "a finalized recording leaves its live file to the caller";
}

// The live file exists right after creation. cancel deletes it and makes later buffers yield empty
// chunks; destroying an unfinalized processor also deletes it.
TEST(CaptureProcessor, CancelledOrAbandonedRecordingsLeaveNoLiveFile) {
    const QString root = platform::privateTemporaryRoot();
    auto cancelled = makeProcessor(kStereo48k, true);
    EXPECT_FALSE(liveFilesIn(root).isEmpty());
    cancelled->cancel();
    EXPECT_TRUE(liveFilesIn(root).isEmpty());
    auto after = cancelled->processInputBuffer(AudioBuffer(kStereo48k, 1024));
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->isEmpty());

    auto abandoned = makeProcessor(kStereo48k, true);
    abandoned.reset();
    EXPECT_TRUE(liveFilesIn(root).isEmpty());
}

// A recording stopped before its first samples has no live archive to end: its empty WAV
// is what the archive step gets.
TEST(CaptureProcessor, RecordingWithoutSamplesLeavesNoLiveFile) {
    const QString root = platform::privateTemporaryRoot();
    auto processor = makeProcessor(kStereo48k, true);
    ASSERT_TRUE(processor->processInputBuffer(AudioBuffer(kStereo48k, 0)));
    const QUrl wav = QUrl::fromLocalFile(testsignal::pathInHome("silent.wav"));
    ASSERT_TRUE(processor->finalizeToWAV(wav));

    EXPECT_EQ(QFileInfo(wav.toLocalFile()).size(), 44);
    const QVariantMap d = processor->diagnostics();
    EXPECT_EQ(d.value("archiveFormat"), QStringLiteral("pending_fallback"));
    EXPECT_FALSE(d.value("fallbackReason").toString().isEmpty());
    EXPECT_TRUE(processor->streamingArchivePath().isEmpty());
    EXPECT_TRUE(liveFilesIn(root).isEmpty());
}

// With the private root replaced by a link, capture still returns PCM and finalize succeeds, but
// the archive falls back and nothing appears in the link's target.
TEST(CaptureProcessor, ArchiveThatCannotOpenFallsBackWithoutStoppingCapture) {
    // A private root replaced by a link is refused: the live file must not be written there.
    const QString root = platform::privateTemporaryRoot();
    const QString elsewhere = testsignal::pathInHome(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(root).constData()), 0);

    auto processor = makeProcessor(kStereo48k, true);
    platform::SignalAudioInput input(interleave(testsignal::tone(440, 0.5, 0.3, 48000), 2), 2, 48000);
    EXPECT_FALSE(feed(*processor, input).isEmpty());
    ASSERT_TRUE(processor->finalizeToWAV(QUrl::fromLocalFile(testsignal::pathInHome("b.wav"))));

    const QVariantMap d = processor->diagnostics();
    EXPECT_EQ(d.value("archiveFormat"), QStringLiteral("pending_fallback"));
    EXPECT_EQ(d.value("fallbackUsed").toInt(), 1);
    EXPECT_FALSE(d.value("fallbackReason").toString().isEmpty());
    EXPECT_TRUE(processor->streamingArchivePath().isEmpty());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

// A live file the disk cannot hold whole must not be kept as the recording's archive: the
// archive then falls back to the WAV, and capture goes on.
TEST(CaptureProcessor, LiveFileThatCannotBeWrittenWholeFallsBackToTheWAV) {
    struct Case {
        const char *name;
        double seconds;
        bool limitAtStop;
    };
    const Case cases[] = {
        {"refused while capturing", 20.0, false},
        {"refused when the last pages are flushed at the stop", 3.0, true},
    };
    const QString root = platform::privateTemporaryRoot();
    for (const Case &c : cases) {
        auto processor = makeProcessor(kStereo48k, true);
        platform::SignalAudioInput input(interleave(testsignal::tone(440, c.seconds, 0.3, 48000), 2), 2,
                                         48000);
        const QUrl wav = QUrl::fromLocalFile(testsignal::pathInHome("c.wav"));
        {
            ScopedFileSizeLimit limit(5000);
            EXPECT_FALSE(feed(*processor, input).isEmpty()) << c.name;
            if (c.limitAtStop)
                processor->finalizeToWAV(wav);
        }
        if (!c.limitAtStop) {
            EXPECT_TRUE(processor->finalizeToWAV(wav)) << c.name;
        }

        const QVariantMap d = processor->diagnostics();
        EXPECT_EQ(d.value("archiveFormat"), QStringLiteral("pending_fallback")) << c.name;
        EXPECT_EQ(d.value("fallbackUsed").toInt(), 1) << c.name;
        EXPECT_FALSE(d.value("fallbackReason").toString().isEmpty()) << c.name;
        EXPECT_TRUE(processor->streamingArchivePath().isEmpty()) << c.name;
        EXPECT_TRUE(liveFilesIn(root).isEmpty()) << c.name;
    }
}

// A non-file URL fails finalize with code 20, but only after the live archive is finished: the
// format is still ogg_opus and the file is valid.
TEST(CaptureProcessor, NonFileTargetFailsAfterTheArchiveIsFinished) {
    auto processor = makeProcessor(kStereo48k, true);
    platform::SignalAudioInput input(interleave(testsignal::tone(440, 0.5, 0.3, 48000), 2), 2, 48000);
    feed(*processor, input);
    platform::Error error;
    EXPECT_FALSE(processor->finalizeToWAV(QUrl(QStringLiteral("https://example.invalid/x.wav")), &error));
    EXPECT_TRUE(error.is(LXAudioCaptureErrorDomain, 20));
    EXPECT_EQ(processor->diagnostics().value("archiveFormat"), QStringLiteral("ogg_opus"));
    EXPECT_TRUE(LXOpusEncoder::isValidOggOpusFile(processor->streamingArchivePath()));
}
