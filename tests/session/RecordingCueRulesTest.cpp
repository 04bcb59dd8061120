/*
 * Checks the small rules behind recording cues and audio measurement: how long the system volume
 * ducking waits after the start cue, how long input suppression and level calibration last around
 * that cue, which defaults keys turn the start and stop cues on, and the level and feature values
 * taken from PCM16 and float buffers. The table-driven tests run every case in a loop and tag each
 * failure with the case's name.
 */
#include "platform/Defaults.h"
#include "session/LXRecordingCueRules.h"
#include "session/LXRecordingFeatures.h"
#include "settings/LXRecordingSoundOptions.h"
#include "settings/LXSettingsKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Named sound sets take their cue length from the sound table but expect a fixed delay. A 0.05 s
// cue still expects 0.12 s, so the delay has a floor. With ducking off or no start cue the result
// is empty rather than zero.
TEST(RecordingCueRules, DuckingDelayFollowsTheStartCueOfEverySoundSet) {
    struct Case {
        const char *name;
        bool ducking, startCue;
        double cueLength;
        std::optional<double> delay;
    };
    const Case cases[] = {
        {"system-tink-pop", true, true, LXRecordingSoundStartDurationForIdentifier("system-tink-pop"), 0.624},
        {"cue-2-chime", true, true, LXRecordingSoundStartDurationForIdentifier("cue-2-chime"), 1.37},
        {"cue-6-analog", true, true, LXRecordingSoundStartDurationForIdentifier("cue-6-analog"), 0.248},
        {"a very short cue waits the minimum", true, true, 0.05, 0.12},
        {"no start cue: at once", true, false, 0.564, std::nullopt},
        {"ducking off: at once (the controller records that it did nothing)", false, true, 0.564,
         std::nullopt},
    };
    for (const auto &c : cases) {
        const auto delay = LXSystemVolumeDuckingDelay(c.ducking, c.startCue, c.cueLength);
        // ASSERT rather than EXPECT, so the dereference of both optionals below only runs when
        // both hold a value.
        ASSERT_EQ(delay.has_value(), c.delay.has_value()) << c.name;
        if (delay) {
            EXPECT_NEAR(*delay, *c.delay, 1e-9) << c.name;
        }
    }
}

TEST(RecordingCueRules, StartCueSuppressionCoversTheCue) {
    struct Case {
        const char *name;
        bool startCue;
        double cueLength, suppression, calibration;
    };
    const Case cases[] = {
        {"short cue keeps the default", true, 0.564, 0.75, 0.75},
        {"long cue extends both", true, 1.31, 1.43, 1.43},
        {"no start cue", false, 1.31, 0, 0.22},
    };
    for (const auto &c : cases) {
        const auto result = LXStartCueSuppressionFor(c.startCue, c.cueLength, 0.75, 0.22);
        EXPECT_NEAR(result.suppression, c.suppression, 1e-9) << c.name;
        EXPECT_NEAR(result.calibration, c.calibration, 1e-9) << c.name;
    }
}

// Each step builds on the defaults left by the one before, so the order matters. The first two
// checks expect both cues on before this test sets any key.
TEST(RecordingCueRules, CueSwitches) {
    auto &defaults = platform::Defaults::standard();
    EXPECT_TRUE(LXRecordingStartCueEnabled());
    EXPECT_TRUE(LXRecordingStopCueEnabled());
    defaults.set(LXRecordingSoundModeDefaultsKey, "start-only");
    // The "start-only" mode turns the stop cue off, but the explicit stop-sound key set next
    // overrides it.
    EXPECT_FALSE(LXRecordingStopCueEnabled());
    defaults.set(LXRecordingStopSoundEnabledDefaultsKey, true);
    EXPECT_TRUE(LXRecordingStopCueEnabled());
    defaults.set(LXRecordingSoundModeDefaultsKey, "start-stop");
    defaults.set(LXRecordingStopSoundEnabledDefaultsKey, false);
    EXPECT_FALSE(LXRecordingStopCueEnabled());
    defaults.set(LXRecordingStartSoundEnabledDefaultsKey, false);
    EXPECT_FALSE(LXRecordingStartCueEnabled());
}

// A single sample has no neighbour, so its crossing rate is 0. Its duration is one sample period.
TEST(RecordingFeatures, FromPCM16) {
    const std::vector<qint16> one{1000};
    auto single = LXRecordingFeaturesFromPCM16(one.data(), 1, 16000);
    EXPECT_EQ(single.zeroCrossingRate, 0);
    EXPECT_DOUBLE_EQ(single.duration, 1.0 / 16000);

    const std::vector<qint16> alternating{100, -100, 100};
    // Each neighbouring pair changes sign, which gives the rate 1.0.
    EXPECT_DOUBLE_EQ(LXRecordingFeaturesFromPCM16(alternating.data(), 3, 16000).zeroCrossingRate, 1.0);

    const std::vector<qint16> zeroIsNonNegative{0, 5, 0};
    // Zero counts as non-negative, so 0, 5, 0 never changes sign.
    EXPECT_DOUBLE_EQ(LXRecordingFeaturesFromPCM16(zeroIsNonNegative.data(), 3, 16000).zeroCrossingRate, 0);

    const std::vector<qint16> loudest{-32768, 0};
    const auto peak = LXRecordingFeaturesFromPCM16(loudest.data(), 2, 0);
    EXPECT_DOUBLE_EQ(peak.peak, 1.0);
    // -32768 maps to a full-scale peak of 1.0. The RMS over 1 and 0 is sqrt((1 + 0) / 2).
    EXPECT_DOUBLE_EQ(peak.rms, std::sqrt(0.5));
    // A sample rate of 0 yields a duration of 0 instead of a division by zero.
    EXPECT_EQ(peak.duration, 0);

    const auto none = LXRecordingFeaturesFromPCM16(nullptr, 0, 16000);
    EXPECT_EQ(none.rms, 0);
    EXPECT_EQ(none.duration, 0);
}

// An empty buffer returns 0.12 while true silence returns 0.05, so no input and a quiet room read
// differently.
TEST(RecordingFeatures, WaveLevel) {
    EXPECT_DOUBLE_EQ(LXWaveLevelFromSamples(nullptr, 0, 1), 0.12);
    const std::vector<float> silence(1024, 0.0f);
    EXPECT_DOUBLE_EQ(LXWaveLevelFromSamples(silence.data(), 1024, 1), 0.05);
    // Channel 0 of an interleaved stereo buffer: 1.0 on the left, 0 on the right.
    std::vector<float> stereo(2048, 0.0f);
    for (size_t i = 0; i < stereo.size(); i += 2)
        stereo[i] = 0.0625f;
    // The frame count is 1024 with 2 channels, which covers all 2048 interleaved floats. Only
    // channel 0 carries signal.
    EXPECT_NEAR(LXWaveLevelFromSamples(stereo.data(), 1024, 2), 0.25, 1e-6);
}

} // namespace
