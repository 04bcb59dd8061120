/*
 * Tests the recording protection guard by generating 16 kHz PCM16 recordings from segments of room
 * noise, a voiced tone, clicks and white noise. Each frame's features go to processAudio, and
 * evaluateAtTime runs at every check interval; the actions and their times are then compared with
 * expected lists. The other tests call processAudio directly with chosen feature values. They
 * probe the speech-shape test, gaps inside candidate runs, suppression and invalidation, the order
 * of actions that fall due together, the remaining times and the diagnostic snapshot. A last test
 * checks the PCM16 feature extractor on tiny buffers.
 */
#include "audio/LXAudioFrameFeatures.h"
#include "audio/LXRecordingProtection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kRate = 16000;
// 1024 × 16000 / 48000 ≈ 341.3, truncated to 341 samples, so each fed frame covers about 21.3 ms
// of audio.
constexpr qint64 kFrame = 341; // what one 1024-frame tap buffer at 48 kHz becomes

enum class Sound { Quiet, Voice, Click, Rush };

// One generated segment of a recording.
struct Segment {
    Sound sound;
    double seconds;
};

// One action the guard returned, stamped with the audio-clock time in seconds at which it
// appeared.
struct Event {
    LXRecordingProtectionAction action;
    double time;
};

// Room noise at about -66 dBFS, a voiced 220 Hz tone with a 3 kHz overtone at about -20 dBFS,
// sparse loud clicks (peaky, far too high a crest ratio to be speech), or a loud rush of
// white noise at about -20 dBFS (crossing zero far too often to be speech).
qint16 sampleOf(Sound sound, qint64 index, std::minstd_rand &noise) {
    const double t = double(index) / kRate;
    // Uniform hiss of ±0.0008 full scale is added to every sound, so Quiet is never digital
    // silence: its rms is 0.0008/√3 ≈ 0.00046, about -66 dBFS.
    std::uniform_real_distribution<double> hiss(-0.0008, 0.0008);
    double x = hiss(noise);
    if (sound == Sound::Voice)
        x +=
            0.1 * std::sin(2 * std::numbers::pi * 220 * t) + 0.02 * std::sin(2 * std::numbers::pi * 3000 * t);
    // A one-sample 0.9 spike every 800 samples, that is every 50 ms at 16 kHz, over the hiss
    // floor.
    if (sound == Sound::Click && index % 800 == 0)
        x += 0.9;
    // Uniform ±0.17 has rms 0.17/√3 ≈ 0.098, about -20 dBFS.
    if (sound == Sound::Rush)
        x += std::uniform_real_distribution<double>(-0.17, 0.17)(noise);
    // The largest sum, 0.9 plus hiss, stays below 1, so the scaled value fits in qint16.
    return static_cast<qint16>(std::lround(x * 32767));
}

// Feeds the segments frame by frame on the audio clock and runs the periodic check every
// 50 ms of audio, as the session controller's timer would.
std::vector<Event> run(const std::vector<Segment> &segments,
                       const LXRecordingProtectionConfiguration &config) {
    // The third argument is the start time on the audio clock: PrecedenceAndRemainingTimes
    // constructs with 100 and reads an elapsed time of 300 at 400.
    LXRecordingProtection guard(QStringLiteral("session"), config, 0);
    // A fixed seed keeps the generated noise, and so the event times, the same on every run.
    std::minstd_rand noise(7);
    std::vector<Event> events;
    std::vector<qint16> frame(kFrame);
    qint64 produced = 0;
    // The first periodic check falls one interval after the start at 0.
    double nextCheck = config.VADCheckInterval;
    for (const Segment &segment : segments) {
        // Segment ends are kept in whole samples and truncate seconds × rate, so a 0.1 s segment
        // is exactly 1600 samples.
        const qint64 end = produced + qint64(segment.seconds * kRate);
        // Feeding stops once the guard is terminal, so no frames or checks follow a stop or
        // cancel.
        while (produced < end && !guard.terminal()) {
            // The last frame of a segment may be shorter than kFrame, so no frame mixes two
            // sounds.
            const qint64 n = std::min(kFrame, end - produced);
            for (qint64 i = 0; i < n; ++i)
                frame[size_t(i)] = sampleOf(segment.sound, produced + i, noise);
            produced += n;
            // Frames are stamped with the time of their last sample.
            const double time = double(produced) / kRate;
            const LXAudioFrameFeatures f = LXAudioFrameFeaturesOfPCM16(frame.data(), n);
            if (auto action = guard.processAudio(f.rms, f.peak, f.zeroCrossingRate, double(n) / kRate, time))
                events.push_back({action, time});
            // Runs every check that fell due by the end of this frame and stamps each with its own
            // due time, not the frame time; a 21 ms frame holds at most one 50 ms check.
            for (; nextCheck <= time && !guard.terminal(); nextCheck += config.VADCheckInterval) {
                if (auto action = guard.evaluateAtTime(nextCheck))
                    events.push_back({action, nextCheck});
            }
        }
    }
    return events;
}

// Default configuration with the hard duration limit off, for long silences and for showing that
// no length events come.
LXRecordingProtectionConfiguration withoutHardLimit() {
    auto config = LXRecordingProtectionConfiguration::defaultConfiguration();
    config.hardDurationLimitEnabled = false;
    return config;
}

} // namespace

TEST(RecordingProtection, ScenariosFromGeneratedSignals) {
    struct Case {
        const char *name;
        std::vector<Segment> segments;
        LXRecordingProtectionConfiguration config;
        // Each case's events must match in count, then in action and in time within this
        // tolerance.
        std::vector<Event> expected; // times within 0.1 s
    };
    const auto defaults = LXRecordingProtectionConfiguration::defaultConfiguration();
    // Expected actions are raw enum values with times. The start-cue case expects confirmation at
    // 0.75 + 0.16 = 0.91 s, since speech before 0.75 s is ignored. The silence cases expect the
    // warning at 242 s and the stop at 302 s, 240 s and 300 s after the voice ends at 2 s. The
    // length case expects marks at 540 s and 600 s from the start at 0.
    const Case cases[] = {
        {"nobody speaks: cancelled at 7 s", {{Sound::Quiet, 10}}, defaults, {{7, 7.0}}},
        {"clicks are not speech", {{Sound::Click, 10}}, defaults, {{7, 7.0}}},
        {"speech during the start cue is ignored, then confirmed after 0.16 s",
         {{Sound::Voice, 1.5}, {Sound::Quiet, 1}},
         defaults,
         {{1, 0.75 + 0.16}}},
        {"speech after quiet", {{Sound::Quiet, 2}, {Sound::Voice, 1}}, defaults, {{1, 2.16}}},
        {"a loud rush before speech does not lift the threshold abruptly",
         {{Sound::Quiet, 1}, {Sound::Rush, 1}, {Sound::Voice, 1}},
         defaults,
         {{1, 2.16}}},
        {"speech too short to confirm",
         {{Sound::Quiet, 2}, {Sound::Voice, 0.1}, {Sound::Quiet, 6}},
         defaults,
         {{7, 7.0}}},
        {"silence warning, then stop",
         {{Sound::Quiet, 1}, {Sound::Voice, 1}, {Sound::Quiet, 305}},
         withoutHardLimit(),
         {{1, 1.16}, {2, 242.0}, {4, 302.0}}},
        {"speech resumes after the warning",
         {{Sound::Quiet, 1}, {Sound::Voice, 1}, {Sound::Quiet, 241}, {Sound::Voice, 1}},
         withoutHardLimit(),
         {{1, 1.16}, {2, 242.0}, {3, 243.0}}},
        {"length warning, then stop, while speaking",
         {{Sound::Quiet, 1}, {Sound::Voice, 605}},
         defaults,
         {{1, 1.16}, {5, 540.0}, {6, 600.0}}},
        {"no length limit when disabled",
         {{Sound::Quiet, 1}, {Sound::Voice, 605}},
         withoutHardLimit(),
         {{1, 1.16}}},
    };
    for (const Case &c : cases) {
        const std::vector<Event> events = run(c.segments, c.config);
        // ASSERT_EQ leaves the whole test, so a count mismatch skips every later case.
        ASSERT_EQ(events.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].action, c.expected[i].action) << c.name << " #" << i;
            EXPECT_NEAR(events[i].time, c.expected[i].time, 0.1) << c.name << " #" << i;
        }
    }
}

TEST(RecordingProtection, ShapeTestOnSingleFrames) {
    struct Case {
        double rms, peak, zeroCrossingRate;
        bool speech;
    };
    const Case cases[] = {
        {0.01, 0.05, 0.1, true},  {0.01, 0.2, 0.1, false},   {0.01, 0.05, 0.002, false},
        {0.01, 0.05, 0.4, false}, {0.005, 0.05, 0.1, false}, {0.01, 0.01, 0.1, false},
        {0.01, 0.05, 0.36, true}, {0.01, 0.05, 0.003, true}, {NAN, 0.05, 0.1, false},
    };
    auto config = LXRecordingProtectionConfiguration::defaultConfiguration();
    // With suppression and calibration off and a 0.01 s confirmation, one 0.02 s frame can confirm
    // speech at once.
    config.recordingStartSoundSuppressionDuration = 0;
    config.initialNoiseCalibrationDuration = 0;
    config.speechStartConfirmationDuration = 0.01;
    for (const Case &c : cases) {
        // A fresh guard per case, so no run carries over from the previous frame.
        LXRecordingProtection guard({}, config, 0);
        const auto action = guard.processAudio(c.rms, c.peak, c.zeroCrossingRate, 0.02, 1.0);
        EXPECT_EQ(action == LXRecordingProtectionActionSpeechStarted, c.speech)
            << c.rms << " " << c.peak << " " << c.zeroCrossingRate;
    }
}

TEST(RecordingProtection, CandidateRunsSurviveShortGapsOnly) {
    auto config = LXRecordingProtectionConfiguration::defaultConfiguration();
    config.recordingStartSoundSuppressionDuration = 0;
    LXRecordingProtection guard({}, config, 0);
    // Quiet frames every 0.05 s up to about 0.3 s fill the initial noise calibration before any
    // candidate arrives.
    for (double t = 0.05; t <= 0.3; t += 0.05)
        guard.processAudio(0.001, 0.002, 0.1, 0.05, t); // calibration
    // 0.1 s of candidates, a gap of 0.15 s, 0.1 s more: the run restarts and never reaches 0.16 s.
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.05, 0.35), 0);
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.05, 0.40), 0);
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.05, 0.55), 0);
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.05, 0.60), 0);
    EXPECT_FALSE(guard.hasDetectedSpeech());
    // A gap of exactly 0.1 s keeps the run: 0.15 + 0.05 reaches the confirmation.
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.05, 0.70), 0);
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.05, 0.75), LXRecordingProtectionActionSpeechStarted);
    // The last speech time is the time of the frame that confirmed.
    EXPECT_DOUBLE_EQ(guard.lastSpeechTime(), 0.75);
    // After the first speech one candidate frame confirms at once.
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.05, 5.0), 0);
    EXPECT_DOUBLE_EQ(guard.lastSpeechTime(), 5.0);
}

TEST(RecordingProtection, PrecedenceAndRemainingTimes) {
    auto config = LXRecordingProtectionConfiguration::defaultConfiguration();
    // Start 100 with speech at 100 puts both the 300 s length warning and the 300 s silence stop
    // at 400.
    config.hardDurationWarning = 300; // falls due together with the silence stop
    LXRecordingProtection guard(QString(), config, 100);
    // Before any speech the silence allowance is full, whatever the elapsed time.
    EXPECT_DOUBLE_EQ(guard.continuousSilenceRemainingAtTime(150), 300) << "full before any speech";
    EXPECT_EQ(guard.confirmSpeechAtTime(100), LXRecordingProtectionActionSpeechStarted);
    // Two calls at the same instant return one action each: the length warning first, then the
    // silence stop, after which the guard is terminal.
    EXPECT_EQ(guard.evaluateAtTime(400), LXRecordingProtectionActionHardLimitWarning);
    EXPECT_EQ(guard.evaluateAtTime(400), LXRecordingProtectionActionSilenceStop);
    EXPECT_TRUE(guard.terminal());
    EXPECT_EQ(guard.evaluateAtTime(800), 0) << "terminal";
    // Remaining times are still computed after the stop: 50 at 650 places the hard limit at 700,
    // 600 s after the start, and past it the value clamps to 0.
    EXPECT_DOUBLE_EQ(guard.hardLimitRemainingAtTime(650), 50);
    EXPECT_DOUBLE_EQ(guard.hardLimitRemainingAtTime(900), 0);
    EXPECT_EQ(guard.evaluateAtTime(50), 0) << "before the start";

    // Elapsed and first-speech times are measured from the start: 400 − 100 = 300 and 100 − 100 =
    // 0; the empty QString session shows as "".
    const QVariantMap snapshot = guard.diagnosticSnapshotAtTime(400);
    EXPECT_EQ(snapshot.size(), 15);
    EXPECT_EQ(snapshot.value("sessionIdentifier"), QStringLiteral(""));
    EXPECT_DOUBLE_EQ(snapshot.value("elapsedSeconds").toDouble(), 300);
    EXPECT_DOUBLE_EQ(snapshot.value("firstSpeechSeconds").toDouble(), 0);
    EXPECT_TRUE(snapshot.value("terminal").toBool());
}

TEST(RecordingProtection, SuppressionAndInvalidation) {
    auto config = LXRecordingProtectionConfiguration::defaultConfiguration();
    config.recordingStartSoundSuppressionDuration = 0;
    config.initialNoiseCalibrationDuration = 0;
    LXRecordingProtection guard({}, config, 0);
    // One 0.1 s candidate frame at 1.0 s begins a run that the later suppression must clear.
    guard.processAudio(0.05, 0.1, 0.1, 0.1, 1.0); // a candidate run begins
    guard.suppressSpeechDetection(0, 1.0);        // ignored
    guard.suppressSpeechDetection(0.5, 1.05);     // until 1.55; the run is reset
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.1, 1.5), 0);
    guard.suppressSpeechDetection(0.1, 1.5); // shorter: end stays at 1.55
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.1, 1.55), 0) << "the end time is inclusive";
    // Once suppression has ended, 1.65 and 1.7 s give two 0.1 s candidates, 0.2 s, enough to
    // confirm.
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.1, 1.65), 0);
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.1, 1.7), LXRecordingProtectionActionSpeechStarted);

    // After invalidation, frames are dropped before analysis, so the analyzed frame count stays
    // the same and nothing is returned.
    guard.invalidate();
    const quint64 frames = guard.diagnosticSnapshotAtTime(2).value("analyzedFrameCount").toULongLong();
    EXPECT_EQ(guard.processAudio(0.05, 0.1, 0.1, 0.1, 2.0), 0);
    EXPECT_EQ(guard.diagnosticSnapshotAtTime(2).value("analyzedFrameCount").toULongLong(), frames);
    EXPECT_FALSE(guard.silenceWarningActive());
}

// In {0, −1, 0, −1, 0} zero counts as positive, so all 4 neighbouring pairs change sign and the
// rate is 4/4 = 1.0; the divisor is the number of pairs, n − 1. One sample has no pairs and gives
// 0. −32768 normalizes to a magnitude of 1.0, so samples are divided by 32768. An empty buffer
// gives rms 0.
TEST(AudioFrameFeatures, CrossingsCountZeroAsPositive) {
    const qint16 alternating[] = {0, -1, 0, -1, 0};
    EXPECT_DOUBLE_EQ(LXAudioFrameFeaturesOfPCM16(alternating, 5).zeroCrossingRate, 1.0);
    const qint16 single[] = {-32768};
    const LXAudioFrameFeatures one = LXAudioFrameFeaturesOfPCM16(single, 1);
    EXPECT_DOUBLE_EQ(one.zeroCrossingRate, 0.0);
    EXPECT_DOUBLE_EQ(one.peak, 1.0);
    EXPECT_DOUBLE_EQ(one.rms, 1.0);
    EXPECT_DOUBLE_EQ(LXAudioFrameFeaturesOfPCM16(single, 0).rms, 0.0);
}
