#include "capsule/LXHUDProgressView.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessingTimeline, EasesOutToFullIn1point4Seconds) {
    const struct {
        double elapsed;
        double progress;
    } points[] = {{-1, 0.04},  {0, 0.04},    {0.1, 0.172}, {0.35, 0.46},
                  {0.7, 0.76}, {1.0, 0.922}, {1.4, 1},     {9, 1}};
    for (const auto &p : points) {
        SCOPED_TRACE(p.elapsed);
        EXPECT_NEAR(LXVoiceHUDProcessingProgressForElapsedTime(p.elapsed), p.progress, 0.0005);
    }
}

TEST(ProcessingTimeline, CompletionTakesLongerTheFurtherTheBarHasToGo) {
    EXPECT_DOUBLE_EQ(LXVoiceHUDCompletionDurationForProgress(0.04), 0.1576);
    EXPECT_DOUBLE_EQ(LXVoiceHUDCompletionDurationForProgress(0.76), 0.1144);
    EXPECT_DOUBLE_EQ(LXVoiceHUDCompletionDurationForProgress(-3), 0.16);
    EXPECT_EQ(LXVoiceHUDCompletionDurationForProgress(1), 0);
}

TEST(ProcessingTimeline, StageNamesAreCanonical) {
    EXPECT_EQ(LXHUDProgressView::canonicalStageName(QString()), "transcribing");
    EXPECT_EQ(LXHUDProgressView::canonicalStageName(QStringLiteral("processing")), "transcribing");
    EXPECT_EQ(LXHUDProgressView::canonicalStageName(QStringLiteral("Polishing")), "polishing");
    EXPECT_EQ(LXHUDProgressView::canonicalStageName(QStringLiteral("正在润色")), "polishing");
}

TEST(ProcessingBar, OffsetResetAndCompletion) {
    testsupport::ManualScheduler clock;
    LXHUDProgressView bar(clock);
    bar.showStage(QStringLiteral("transcribing"), true, 0.7);
    EXPECT_NEAR(bar.progress(), 0.76, 0.0005);
    bar.showStage(QStringLiteral("transcribing"), true, -5);
    EXPECT_DOUBLE_EQ(bar.progress(), 0.04);

    // Without a reset the running timeline goes on; with one it starts over.
    clock.advance(0.35);
    bar.showStage(QStringLiteral("polishing"), false);
    EXPECT_NEAR(bar.progress(), 0.46, 0.0005);

    // The completion curve leaves and arrives flat: halfway in time is halfway in distance.
    const double start = bar.progress();
    const double duration = bar.complete();
    EXPECT_DOUBLE_EQ(duration, LXVoiceHUDCompletionDurationForProgress(start));
    clock.advance(duration / 2);
    EXPECT_NEAR(bar.progress(), start + (1 - start) * 0.5, 1e-9);
    clock.advance(duration);
    EXPECT_EQ(bar.progress(), 1.0);
    EXPECT_FALSE(bar.isCompleting());

    EXPECT_EQ(bar.completeWithinDuration(0.005), 0);
    bar.showStage(QString(), true);
    EXPECT_EQ(bar.completeWithinDuration(0.005), 0.01);
    EXPECT_EQ(bar.completeWithinDuration(-1), 0);
    EXPECT_EQ(bar.progress(), 1.0);

    bar.stopAndHide();
    EXPECT_EQ(bar.progress(), 0);
    EXPECT_TRUE(bar.stageName().isEmpty());
}

} // namespace
