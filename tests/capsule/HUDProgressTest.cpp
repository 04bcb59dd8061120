/*
 * Checks the processing bar: the pure functions for timeline progress and speed, completion
 * duration and curve, the thinking shimmer and stage-name normalization, then LXHUDProgressView on
 * a manual scheduler. The view ties them together: showStage starts or continues the timeline,
 * complete() hands the current progress and speed to the completion curve, and the shimmer runs on
 * a full bar that is still running. Tables pin values to 0.0005 or tighter.
 */
#include "capsule/LXHUDProgressView.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessingTimeline, EasesOutToFullIn1point4Seconds) {
    // The table fits 0.04 + 0.96·(1 − (1 − t/1.4)²): at t 0.7 that is 0.04 + 0.96·0.75 = 0.76.
    // Negative time gives the start 0.04, and anything past 1.4 s gives 1.
    const struct {
        double elapsed;
        double progress;
    } points[] = {{-1, 0.04},  {0, 0.04},    {0.1, 0.172}, {0.35, 0.46},
                  {0.7, 0.76}, {1.0, 0.922}, {1.4, 1},     {9, 1}};
    for (const auto &p : points) {
        SCOPED_TRACE(p.elapsed);
        EXPECT_NEAR(LXVoiceHUDProcessingProgressForElapsedTime(p.elapsed), p.progress, 0.0005);
    }
    // The speed is the timeline's slope: fastest at the start, 0 once full.
    EXPECT_NEAR(LXVoiceHUDProcessingVelocityForElapsedTime(0), 0.96 * 2 / 1.4, 1e-12);
    EXPECT_NEAR(LXVoiceHUDProcessingVelocityForElapsedTime(0.7), 0.96 / 1.4, 1e-12);
    EXPECT_EQ(LXVoiceHUDProcessingVelocityForElapsedTime(2), 0);
}

TEST(ProcessingTimeline, CompletionTakesLongerTheFurtherTheBarHasToGo) {
    // The values fit 0.16 − 0.06·p (0.04 gives 0.1576, 0.76 gives 0.1144); progress below 0 takes
    // the 0.16 of p = 0, and a full bar needs no completion.
    EXPECT_DOUBLE_EQ(LXVoiceHUDCompletionDurationForProgress(0.04), 0.1576);
    EXPECT_DOUBLE_EQ(LXVoiceHUDCompletionDurationForProgress(0.76), 0.1144);
    EXPECT_DOUBLE_EQ(LXVoiceHUDCompletionDurationForProgress(-3), 0.16);
    EXPECT_EQ(LXVoiceHUDCompletionDurationForProgress(1), 0);
}

TEST(ProcessingTimeline, CompletionCurveCarriesTheSpeedOverAndArrivesFlat) {
    // With start slope 0 the curve is 3t² − 2t³ (0.25 gives 0.15625), arriving at 1 flat and
    // holding 1 past t 1.
    const struct {
        double t;
        double value;
    } still[] = {{0, 0}, {0.25, 0.15625}, {0.5, 0.5}, {0.75, 0.84375}, {1, 1}, {2, 1}};
    for (const auto &p : still) {
        SCOPED_TRACE(p.t);
        EXPECT_NEAR(LXVoiceHUDCompletionCurve(p.t, 0), p.value, 1e-12);
    }
    // Slope: speed x duration over the distance left, never above 2.5 nor below 0.
    EXPECT_NEAR(LXVoiceHUDCompletionStartSlope(1, 0.1, 0.6), 0.25, 1e-12);
    EXPECT_EQ(LXVoiceHUDCompletionStartSlope(100, 0.1, 0.5), 2.5);
    EXPECT_EQ(LXVoiceHUDCompletionStartSlope(-1, 0.1, 0.5), 0);
    EXPECT_EQ(LXVoiceHUDCompletionStartSlope(0.01, 0.1, 1), 0.2); // distance at least 0.005
    // With the steepest start the curve leaves at slope 2.5 and still ends at 1 without overshoot.
    for (double t = 0; t <= 1; t += 0.05)
        EXPECT_LE(LXVoiceHUDCompletionCurve(t, 2.5), 1 + 1e-12);
    EXPECT_NEAR(LXVoiceHUDCompletionCurve(0.01, 2.5) / 0.01, 2.5, 0.03);
}

TEST(ProcessingTimeline, ShimmerBandSweepsAcrossTheTextAndRests) {
    // The shimmer appears once the timeline is full at 1.4 s; phases at 0.6 and 1.8 are both 0.5.
    EXPECT_FALSE(LXVoiceHUDShouldShowThinkingShimmer(1.39));
    EXPECT_TRUE(LXVoiceHUDShouldShowThinkingShimmer(1.4));
    EXPECT_NEAR(LXVoiceHUDThinkingShimmerPhase(0.6), 0.5, 1e-12);
    EXPECT_NEAR(LXVoiceHUDThinkingShimmerPhase(1.8), 0.5, 1e-12);

    const double textX = 80, textWidth = 45; // band width min(0.48 x 45, 22) = 21.6
    // The band is visible for phases below 0.91 and crosses 45 + 2 × 21.6 = 88.2 over that span,
    // so phase 0.455 puts it halfway, at 80 − 21.6 + 44.1. Inactive or past 0.91 it is hidden and
    // parked at the left start.
    const struct {
        double phase;
        bool active;
        bool visible;
        double x;
    } cases[] = {
        {0, true, true, 80 - 21.6},                      // fully left of the text
        {0.455, true, true, 80 - 21.6 + 0.5 * 88.2},     // halfway
        {0.9099, true, true, 80 - 21.6 + 0.9999 * 88.2}, // leaving on the right
        {0.91, true, false, 80 - 21.6},                  // the rest of the cycle shows nothing
        {0.5, false, false, 80 - 21.6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phase);
        const LXVoiceHUDShimmerBand band =
            LXVoiceHUDThinkingShimmerBandForPhase(c.phase, c.active, textX, textWidth);
        EXPECT_EQ(band.visible, c.visible);
        EXPECT_NEAR(band.x, c.x, 0.01);
        EXPECT_NEAR(band.width, 21.6, 1e-12);
    }
    // Wide text caps the band width at 22.
    EXPECT_EQ(LXVoiceHUDThinkingShimmerBandForPhase(0, true, 0, 100).width, 22);
}

TEST(ProcessingTimeline, StageNamesAreCanonical) {
    const struct {
        const char *stage;
        const char *canonical;
    } cases[] = {{"", "transcribing"},    {"processing", "transcribing"}, {"Polishing", "polishing"},
                 {"POLISH", "polishing"}, {"正在润色", "polishing"},      {"transcribing", "transcribing"}};
    // A null string maps like the empty one, and processing becomes transcribing; names match
    // regardless of case.
    EXPECT_EQ(LXHUDProgressView::canonicalStageName(QString()), "transcribing");
    for (const auto &c : cases)
        EXPECT_EQ(LXHUDProgressView::canonicalStageName(QString::fromUtf8(c.stage)), c.canonical) << c.stage;
}

TEST(ProcessingBar, OffsetResetAndCompletion) {
    testsupport::ManualScheduler clock;
    LXHUDProgressView bar(clock);
    // The third argument offsets the timeline: 0.7 gives 0.76, and −5 clamps to the start 0.04.
    bar.showStage(QStringLiteral("transcribing"), true, 0.7);
    EXPECT_NEAR(bar.progress(), 0.76, 0.0005);
    bar.showStage(QStringLiteral("transcribing"), true, -5);
    EXPECT_DOUBLE_EQ(bar.progress(), 0.04);

    // Without a reset the running timeline goes on; with one it starts over.
    clock.advance(0.35);
    // false keeps the running timeline, so 0.35 s after the last reset the bar shows 0.46 under
    // the new stage.
    bar.showStage(QStringLiteral("polishing"), false);
    EXPECT_NEAR(bar.progress(), 0.46, 0.0005);

    // The completion starts with the speed the bar had and arrives exactly at full.
    const double start = bar.progress();
    const double speed = bar.progressVelocity();
    EXPECT_NEAR(speed, LXVoiceHUDProcessingVelocityForElapsedTime(0.35), 1e-9);
    // complete() returns the duration chosen from the current progress; halfway through, the bar
    // sits where the completion curve with the derived start slope puts it, and the shimmer is
    // off.
    const double duration = bar.complete();
    EXPECT_DOUBLE_EQ(duration, LXVoiceHUDCompletionDurationForProgress(start));
    clock.advance(duration / 2);
    const double slope = LXVoiceHUDCompletionStartSlope(speed, duration, start);
    EXPECT_GT(slope, 0.2);
    EXPECT_NEAR(bar.progress(), start + (1 - start) * LXVoiceHUDCompletionCurve(0.5, slope), 1e-9);
    EXPECT_FALSE(bar.thinkingShimmerActive());
    clock.advance(duration);
    EXPECT_EQ(bar.progress(), 1.0);
    EXPECT_FALSE(bar.isCompleting());

    // On a full bar this returns 0; after a reset it raises 0.005 to 0.01, and a negative limit
    // completes at once, leaving progress at 1.
    EXPECT_EQ(bar.completeWithinDuration(0.005), 0);
    bar.showStage(QString(), true);
    EXPECT_EQ(bar.completeWithinDuration(0.005), 0.01);
    EXPECT_EQ(bar.completeWithinDuration(-1), 0);
    EXPECT_EQ(bar.progress(), 1.0);

    // Clears both progress and stage name.
    bar.stopAndHide();
    EXPECT_EQ(bar.progress(), 0);
    EXPECT_TRUE(bar.stageName().isEmpty());
}

TEST(ProcessingBar, ShimmerRunsOnlyOnAFullRunningBar) {
    testsupport::ManualScheduler clock;
    LXHUDProgressView bar(clock);
    bar.showStage(QStringLiteral("transcribing"), true);
    // Full at 1.4 s: just before it no shimmer shows, and 0.6 s after it the phase is 0.5, counted
    // from when the shimmer began.
    clock.advance(1.39);
    EXPECT_FALSE(bar.thinkingShimmerActive());
    clock.advance(0.01 + 0.6);
    EXPECT_TRUE(bar.thinkingShimmerActive());
    EXPECT_NEAR(bar.shimmerPhase(), 0.5, 1e-9);

    // Paused under a message and shown again: the shimmer starts its cycle over.
    bar.pauseAndHide();
    EXPECT_FALSE(bar.thinkingShimmerActive());
    clock.advance(5);
    // false keeps the full timeline, so the shimmer is active at once, but its phase restarts at 0
    // rather than counting the 5 s hidden.
    bar.showStage(QStringLiteral("polishing"), false);
    EXPECT_TRUE(bar.thinkingShimmerActive());
    EXPECT_NEAR(bar.shimmerPhase(), 0, 1e-9);

    // Completing turns the shimmer off.
    bar.complete();
    EXPECT_FALSE(bar.thinkingShimmerActive());
}

} // namespace
