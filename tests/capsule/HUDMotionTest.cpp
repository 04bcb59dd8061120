/*
 * Checks the capsule's motion against a hand-driven clock: first the pure functions that turn a
 * microphone level into bar activity, heights and a smoothed phase, and the timing curves and
 * keyframes of entrance, end pulse and dismissal, then the live window, view, buttons and frame
 * clock built on them. The function tests pin exact sample values, so a change to a constant fails
 * a table row. The fixture tests move time through ManualScheduler::advance and explicit frame
 * ticks, so expected frames follow from the seconds advanced.
 */
#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDProgressView.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "capsule/LXVoiceHUDAnimationCurves.h"
#include "capsule/LXVoiceHUDWave.h"
#include "platform/MotionPreference.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Quiet NaN stands in for an undefined level or activity, which the functions must treat as
// silence rather than pass on.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(LevelMeter, ActivityAndPeriodFollowTheLevel) {
    // Levels at or below 0.05 give no activity and levels from 0.5 up give full activity, with NaN
    // and negatives counted as silence; levels between lie on a curve, e.g. 0.2 gives about 0.453,
    // checked to 0.0005.
    const struct {
        double level;
        double activity;
    } levels[] = {{nan, 0},     {-1, 0},        {0.05, 0}, {0.1, 0.206},
                  {0.2, 0.453}, {0.275, 0.607}, {0.5, 1},  {1.1, 1}};
    for (const auto &l : levels) {
        SCOPED_TRACE(l.level);
        EXPECT_NEAR(LXVoiceHUDWaveActivityForLevel(l.level), l.activity, 0.0005);
    }
    // The cycle shortens from 1.25 s when silent to 0.6 s at full activity, NaN falls back to the
    // silent length, and at activity 0.5 the tallest bar may reach 27.
    EXPECT_DOUBLE_EQ(LXVoiceHUDWaveCycleDurationForActivity(0), 1.25);
    EXPECT_DOUBLE_EQ(LXVoiceHUDWaveCycleDurationForActivity(1), 0.6);
    EXPECT_DOUBLE_EQ(LXVoiceHUDWaveCycleDurationForActivity(nan), 1.25);
    EXPECT_DOUBLE_EQ(LXVoiceHUDWaveMaximumHeightForActivity(0.5), 27);
}

TEST(LevelMeter, ProfileWeightsPeakInTheMiddle) {
    // With ten bars the weight climbs by 0.25 from each edge to 1 on the middle pair, so the meter
    // is symmetric about its centre.
    const double weights[] = {0, 0.25, 0.5, 0.75, 1, 1, 0.75, 0.5, 0.25, 0};
    for (unsigned bar = 0; bar < 10; ++bar)
        EXPECT_DOUBLE_EQ(LXVoiceHUDWaveProfileWeightForBar(bar, 10), weights[bar]) << bar;
    // Edge rows: with a count of 0 any bar weighs 1, a single bar weighs 1, a bar index at or past
    // the count weighs 0, and the second of two or the middle of three weighs 1.
    const struct {
        unsigned bar, count;
        double weight;
    } edges[] = {{0, 0, 1}, {5, 0, 1}, {0, 1, 1}, {1, 2, 1}, {2, 2, 0}, {10, 10, 0}, {1, 3, 1}};
    for (const auto &e : edges)
        EXPECT_DOUBLE_EQ(LXVoiceHUDWaveProfileWeightForBar(e.bar, e.count), e.weight)
            << e.bar << "/" << e.count;
}

TEST(LevelMeter, BarHeightRanges) {
    // At activity 0 each bar swings between 8 and 11; at full activity the range grows with the
    // profile weight w as 8 + 7w up to 16 + 14w, so edge bars (w 0) get 8 to 16, bar 1 (w 0.25)
    // 9.75 to 19.5 and the middle bars (w 1) 15 to 30. NaN activity gives the activity-0 range.
    const struct {
        unsigned bar;
        double activity;
        double lo, hi;
    } ranges[] = {{0, 0, 8, 11}, {4, 0, 8, 11}, {4, 1, 15, 30},     {5, 1, 15, 30},
                  {0, 1, 8, 16}, {9, 1, 8, 16}, {1, 1, 9.75, 19.5}, {4, nan, 8, 11}};
    for (const auto &r : ranges) {
        SCOPED_TRACE(testing::Message() << "bar " << r.bar << " activity " << r.activity);
        EXPECT_DOUBLE_EQ(LXVoiceHUDWaveMinimumHeightForBar(r.bar, 10, r.activity), r.lo);
        EXPECT_DOUBLE_EQ(LXVoiceHUDWaveMaximumHeightForBar(r.bar, 10, r.activity), r.hi);
    }
    // A bar is lowest at its own phase offset and highest half a cycle later; bar 5 lags
    // bar 0 by half a cycle, bars 4 and 6 peak together.
    EXPECT_DOUBLE_EQ(LXVoiceHUDWaveBarHeight(0, 1, 0), 8);
    EXPECT_DOUBLE_EQ(LXVoiceHUDWaveBarHeight(0, 1, std::numbers::pi), 16);
    EXPECT_NEAR(LXVoiceHUDWaveBarHeight(5, 1, 0), 30, 1e-9);
    // This crest phase is tied to the maximum-height function, so changing either the per-bar
    // offsets or the height range breaks both checks below.
    const double crest = std::numbers::pi * 1.8;
    EXPECT_DOUBLE_EQ(LXVoiceHUDWaveBarHeight(4, 0.5, crest), LXVoiceHUDWaveMaximumHeightForBar(4, 10, 0.5));
    EXPECT_DOUBLE_EQ(LXVoiceHUDWaveBarHeight(6, 0.5, crest), LXVoiceHUDWaveMaximumHeightForBar(6, 10, 0.5));
}

TEST(LevelMeter, SmoothingRisesFasterThanItFallsAndIgnoresStalls) {
    LXVoiceHUDWaveMotion motion;
    for (int frame = 0; frame < 42; ++frame) // 0.14 s at 300 frames a second
        motion = LXVoiceHUDWaveAdvance(motion, 1, 0.14 / 42);
    // Rising from 0, 0.14 s of steps brings activity to 1 − e⁻¹ of full, which gives the rise a
    // 0.14 s time constant.
    EXPECT_NEAR(motion.smoothedActivity, 1 - std::exp(-1), 1e-9);

    // Falling from full activity, 22 steps of 0.01 s leave e⁻¹, a 0.22 s constant, so the meter
    // rises faster than it relaxes.
    LXVoiceHUDWaveMotion falling{1, 0};
    for (int frame = 0; frame < 22; ++frame)
        falling = LXVoiceHUDWaveAdvance(falling, 0, 0.01);
    EXPECT_NEAR(falling.smoothedActivity, std::exp(-1), 1e-9);

    // A 2 s stall gives exactly the step of 0.05 s, so each step's elapsed time is capped there; a
    // negative step leaves the phase where it was.
    const LXVoiceHUDWaveMotion stalled = LXVoiceHUDWaveAdvance({0.2, 1}, 1, 2);
    const LXVoiceHUDWaveMotion capped = LXVoiceHUDWaveAdvance({0.2, 1}, 1, 0.05);
    EXPECT_DOUBLE_EQ(stalled.smoothedActivity, capped.smoothedActivity);
    EXPECT_DOUBLE_EQ(stalled.phase, capped.phase);
    EXPECT_EQ(LXVoiceHUDWaveAdvance({0.2, 1}, 1, -1).phase, 1);

    // Silent, one full period brings the phase back round.
    LXVoiceHUDWaveMotion silent{0, 0.5};
    // 125 steps of 0.01 s make 1.25 s, the silent cycle length checked above, so the phase wraps
    // exactly once.
    for (int frame = 0; frame < 125; ++frame)
        silent = LXVoiceHUDWaveAdvance(silent, 0, 0.01);
    EXPECT_NEAR(silent.phase, 0.5, 1e-9);
}

TEST(LevelMeter, HiddenMeterTakesTheLevelAtOnceAndOnlyAShownOneAnimates) {
    // Time is advanced by hand and frames are ticked by hand, so each step below is explicit.
    testsupport::ManualScheduler clock;
    LXHUDFrameClock frames(clock);
    LXWaveView meter(&frames);
    // While hidden, setLevel jumps straight to the level's activity (0.5 gives 1) without
    // animating, and clamps the stored level: NaN reads back as 0.05 and 7 as 1.1.
    meter.hide();
    meter.setLevel(0.5);
    EXPECT_EQ(meter.smoothedActivity(), 1);
    EXPECT_FALSE(meter.isAnimating());
    meter.setLevel(nan);
    EXPECT_EQ(meter.level(), 0.05);
    meter.setLevel(7);
    EXPECT_EQ(meter.level(), 1.1);

    meter.show();
    EXPECT_TRUE(meter.isAnimating());
    // Once shown, a new level is smoothed: activity stays at 1 until 0.22 s pass and a frame
    // ticks, after which it has fallen and the phase has moved.
    meter.setLevel(0.05); // now smoothed over frames
    EXPECT_EQ(meter.smoothedActivity(), 1);
    clock.advance(0.22);
    frames.tick();
    EXPECT_LT(meter.smoothedActivity(), 1);
    EXPECT_GT(meter.animationPhase(), 0);
    meter.hide();
    EXPECT_FALSE(meter.isAnimating());
}

TEST(CapsuleAnimation, TimingCurves) {
    EXPECT_NEAR(LXVoiceHUDTimingCurve::linear().valueAt(0.3), 0.3, 1e-6);
    EXPECT_NEAR(LXVoiceHUDTimingCurve::easeInEaseOut().valueAt(0.5), 0.5, 1e-6);
    // easeOut clamps its input: −1 gives 0 and 2 gives 1.
    EXPECT_EQ(LXVoiceHUDTimingCurve::easeOut().valueAt(-1), 0);
    EXPECT_NEAR(LXVoiceHUDTimingCurve::easeOut().valueAt(2), 1, 1e-9);
    // Ease-out is ahead of linear, ease-in-ease-out behind it in the first half.
    EXPECT_GT(LXVoiceHUDTimingCurve::easeOut().valueAt(0.25), 0.25);
    EXPECT_LT(LXVoiceHUDTimingCurve::easeInEaseOut().valueAt(0.25), 0.25);
}

TEST(CapsuleAnimation, EntranceKeyframes) {
    // Style 0 starts at scale 0.96 × 0.98 and opacity 0.3 and rests by 0.2 s, staying at rest
    // later (5 s); style 1 starts lower, passes 0.945 × 0.98 at opacity 0.9 at 0.11 s and rests by
    // 0.24 s.
    const struct {
        int style;
        double time;
        LXVoiceHUDLayerFrame frame;
    } points[] = {
        {0, 0, {0.96, 0.98, 0.3}}, {0, 0.2, {1, 1, 1}},           {0, 5, {1, 1, 1}},
        {1, 0, {0.9, 0.96, 0.15}}, {1, 0.11, {0.945, 0.98, 0.9}}, {1, 0.24, {1, 1, 1}},
        {7, 0, {0.96, 0.98, 0.3}}, // any other style is the single-stage one
    };
    for (const auto &p : points) {
        SCOPED_TRACE(testing::Message() << "style " << p.style << " at " << p.time);
        const LXVoiceHUDLayerFrame frame = LXVoiceHUDEntranceFrame(p.style, p.time);
        EXPECT_NEAR(frame.scaleX, p.frame.scaleX, 1e-6);
        EXPECT_NEAR(frame.scaleY, p.frame.scaleY, 1e-6);
        EXPECT_NEAR(frame.opacity, p.frame.opacity, 1e-6);
    }
    // The start frame equals the frame at time 0, and an unknown style such as 3 takes style 0's
    // 0.2 s.
    EXPECT_EQ(LXVoiceHUDEntranceStartFrame(1), (LXVoiceHUDLayerFrame{0.9, 0.96, 0.15}));
    EXPECT_EQ(LXVoiceHUDEntranceDurationForStyle(3), 0.2);
}

TEST(CapsuleAnimation, EndPulseSqueezesOvershootsAndRestsWhenTheBarTakesOver) {
    // Style 0 squeezes to 0.9 wide at 0.06 s, overshoots to 1.025 at 0.136 s and rests from 0.18
    // s; style 1 stretches those times by 1.2 (0.072, 0.1632) and is at rest by 0.22 s, and style
    // 2 follows style 0.
    const struct {
        int style;
        double time;
        double scaleX;
    } points[] = {{0, 0, 1},       {0, 0.06, 0.9},     {0, 0.136, 1.025}, {0, 0.18, 1}, {0, 0.2, 1},
                  {1, 0.072, 0.9}, {1, 0.1632, 1.025}, {1, 0.22, 1},      {1, 0.24, 1}, {2, 0.136, 1.025}};
    for (const auto &p : points)
        EXPECT_NEAR(LXVoiceHUDEndPulseScaleX(p.style, p.time), p.scaleX, 1e-6) << p.style << " at " << p.time;
    EXPECT_NEAR(LXVoiceHUDEndPulsePeakTime(0), 0.136, 1e-12);
    EXPECT_NEAR(LXVoiceHUDEndPulsePeakTime(1), 0.1632, 1e-12);
    // Between the squeeze and the peak the capsule widens monotonically.
    EXPECT_LT(LXVoiceHUDEndPulseScaleX(0, 0.08), LXVoiceHUDEndPulseScaleX(0, 0.1));
}

TEST(CapsuleAnimation, DismissalShrinksAndFades) {
    // Read as elapsed time and duration: at 0 the frame is at rest, at 0.17 of 0.34 s it is
    // halfway to the end frame of 0.5 × 0.88 at opacity 0, and past the duration it holds that end
    // frame.
    EXPECT_EQ(LXVoiceHUDDismissFrame(0, 0.34), LXVoiceHUDLayerFrame{});
    const LXVoiceHUDLayerFrame half = LXVoiceHUDDismissFrame(0.17, 0.34);
    EXPECT_NEAR(half.scaleX, 0.75, 1e-6);
    EXPECT_NEAR(half.scaleY, 0.94, 1e-6);
    EXPECT_NEAR(half.opacity, 0.5, 1e-6);
    const LXVoiceHUDLayerFrame end = LXVoiceHUDDismissFrame(1, 0.12);
    EXPECT_NEAR(end.scaleX, 0.5, 1e-9);
    EXPECT_NEAR(end.scaleY, 0.88, 1e-9);
    EXPECT_NEAR(end.opacity, 0, 1e-9);
}

// Members initialize in declaration order: the clock exists before the window built on it, and the
// view reference is taken from the finished window. Each test gets a fresh window.
class CapsuleLayer : public testing::Test {
protected:
    testsupport::ManualScheduler clock;
    LXHUDWindow hud{clock};
    LXHUDView &view = *hud.hudView();
};

TEST_F(CapsuleLayer, EntranceThenAnInterruptingPulseThenRest) {
    // Style 1 starts at opacity 0.15 and shows 0.9 at 0.11 s, the same keyframes as
    // LXVoiceHUDEntranceFrame, so the view follows the scheduler's time.
    hud.showRecordingWithEntranceStyle(1);
    EXPECT_TRUE(view.isAnimatingLayer());
    EXPECT_NEAR(view.layerFrame().opacity, 0.15, 1e-9);
    clock.advance(0.11);
    EXPECT_NEAR(view.layerFrame().opacity, 0.9, 1e-6);

    // The user stops within the entrance: the pulse starts from rest, and the window's shape
    // opens onto the padding for its overshoot.
    EXPECT_EQ(hud.mask(), QRegion(view.geometry()));
    // Processing drops the half-done entrance, sets the layer to rest, and empties the mask so the
    // 1.025 overshoot is not clipped to the view's rectangle.
    hud.showProcessing(QStringLiteral("transcribing"));
    EXPECT_EQ(view.layerFrame(), LXVoiceHUDLayerFrame{});
    EXPECT_TRUE(hud.mask().isEmpty());
    clock.advance(LXVoiceHUDEndPulsePeakTime(1));
    EXPECT_NEAR(view.layerFrame().scaleX, 1.025, 1e-6);
    // The hand-over to the bar places the capsule, which leaves the layer at rest.
    clock.advance(0.22);
    EXPECT_TRUE(view.isShowingProcessingProgress());
    EXPECT_EQ(view.layerFrame(), LXVoiceHUDLayerFrame{});
    EXPECT_FALSE(view.isAnimatingLayer());
    EXPECT_EQ(hud.mask(), QRegion(view.geometry()));
}

TEST_F(CapsuleLayer, ButtonsActOnPressAndEaseTheirHover) {
    // Counts calls to the finish target so the test sees exactly which presses trigger it.
    int finished = 0;
    hud.setFinishTarget([&] { ++finished; });
    hud.showRecording();
    LXHUDButton &finish = *view.finishButton();
    const QPointF centre = QRectF(finish.rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, finish.mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&finish, &press);
    EXPECT_EQ(finished, 1); // no release needed: the capsule never becomes the active window
    // A right-button press at the same point must not trigger finish.
    QMouseEvent right(QEvent::MouseButtonPress, centre, finish.mapToGlobal(centre), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&finish, &right);
    EXPECT_EQ(finished, 1);

    // The finish button grows about its centre within 0.16 s unless the desktop asks for
    // reduced motion; leaving halfway starts back from where it stood.
    const double grown = platform::desktopPrefersReducedMotion() ? 1 : 1.035;
    finish.setHovered(true);
    // Still 1 right after setHovered: the growth is animated, and the fill is pure white once the
    // hover has run.
    EXPECT_EQ(finish.currentScale(), 1);
    clock.advance(0.16);
    EXPECT_NEAR(finish.currentScale(), grown, 1e-9);
    EXPECT_EQ(finish.currentFill(), QColor(255, 255, 255));
    finish.setHovered(false);
    clock.advance(0.04);
    // 0.04 s after leaving, the scale lies between rest and grown; 0.2 s more restores scale 1 and
    // the resting 247 grey fill.
    const double between = finish.currentScale();
    EXPECT_LE(between, grown);
    EXPECT_GE(between, 1);
    clock.advance(0.2);
    EXPECT_EQ(finish.currentScale(), 1);
    EXPECT_EQ(finish.currentFill(), QColor(247, 247, 247));

    // The cancel button only brightens.
    LXHUDButton &cancel = *view.cancelButton();
    // The cancel fill is translucent, alpha 0.14 at rest and about 0.2 once hovered.
    EXPECT_NEAR(cancel.currentFill().alphaF(), 0.14, 0.002);
    cancel.setHovered(true);
    clock.advance(0.2);
    EXPECT_NEAR(cancel.currentFill().alphaF(), 0.2, 0.002);
    EXPECT_EQ(cancel.currentScale(), 1);
}

TEST_F(CapsuleLayer, CancelledCapsuleStaysFadedUntilTheNextPresentation) {
    hud.showRecording();
    // The cancel dismissal runs 0.34 s to opacity 0 and stops animating; 0.03 s later the window
    // is hidden, and the next presentation starts from the rest frame, not the faded one.
    hud.showCancelled();
    clock.advance(0.34);
    EXPECT_NEAR(view.layerFrame().opacity, 0, 1e-9);
    EXPECT_FALSE(view.isAnimatingLayer());
    clock.advance(0.03);
    EXPECT_FALSE(hud.isVisible());
    hud.showRecording();
    EXPECT_EQ(view.layerFrame(), LXVoiceHUDLayerFrame{});
}

// A hidden capsule wakes nothing; a shown one ticks only while something moves.
TEST_F(CapsuleLayer, FrameClockRunsOnlyWhileSomethingMovesOnScreen) {
    // Checked before anything is shown: a freshly built window must not tick.
    LXHUDFrameClock &frames = *view.frameClock();
    EXPECT_FALSE(frames.isTicking());

    hud.showRecording();
    EXPECT_TRUE(frames.isTicking()); // the meter breathes
    hud.dismissTransient();
    EXPECT_FALSE(frames.isTicking());

    hud.showRecording();
    hud.hide(); // hidden from outside, the meter still shown inside it
    EXPECT_FALSE(frames.isTicking());
    hud.show();
    EXPECT_TRUE(frames.isTicking());

    hud.showResult(QStringLiteral("已复制")); // nothing moves in a message
    // One tick lets the clock find nothing left to move before the check.
    frames.tick();
    EXPECT_FALSE(frames.isTicking());

    hud.showProcessing(QStringLiteral("transcribing"));
    EXPECT_TRUE(frames.isTicking());
    // Success hides the window by itself within 1 s, and the clock must stop with it.
    hud.showSuccess();
    clock.advance(1);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_FALSE(frames.isTicking());
}

} // namespace
