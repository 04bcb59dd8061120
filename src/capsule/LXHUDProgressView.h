#pragma once

#include "capsule/LXHUDFrameClock.h"
#include "platform/MainLoopScheduler.h"

#include <QString>
#include <QWidget>

inline constexpr double LXVoiceHUDProcessingInitialProgress = 0.04;
inline constexpr double LXVoiceHUDProcessingTimelineDuration = 1.4;
inline constexpr double LXVoiceHUDProcessingEaseOutExponent = 2;
inline constexpr double LXVoiceHUDProcessingShimmerGraceDuration = 0;
inline constexpr double LXVoiceHUDThinkingShimmerCycleDuration = 1.2;
inline constexpr double LXVoiceHUDThinkingShimmerActiveFraction = 0.91;
inline constexpr double LXVoiceHUDThinkingGlyphSpacing = 1;
inline constexpr double LXVoiceHUDSuccessMinimumFillDuration = 0.1;
inline constexpr double LXVoiceHUDSuccessRemainingDistanceDuration = 0.06;

// The fill fraction of the processing timeline `elapsed` seconds after its start: an
// ease-out from 0.04 to full in 1.4 s.
double LXVoiceHUDProcessingProgressForElapsedTime(double elapsed);
// The timeline's speed at that moment, in widths per second (0 once full).
double LXVoiceHUDProcessingVelocityForElapsedTime(double elapsed);
bool LXVoiceHUDShouldShowThinkingShimmer(double elapsed);
// How long the bar takes to run to full from a progress: 0 when full, else 0.1 ... 0.16 s.
double LXVoiceHUDCompletionDurationForProgress(double progress);
// The completion run's start slope, in widths per run: the speed the bar had, carried over,
// limited to 0 ... 2.5.
double LXVoiceHUDCompletionStartSlope(double velocity, double duration, double startProgress);
// The completion curve at a time fraction t: leaves 0 with slope m, arrives at 1 flat.
double LXVoiceHUDCompletionCurve(double t, double slope);
// The shimmer's position in its 1.2 s cycle, `activeSeconds` after it began (0 ... 1).
double LXVoiceHUDThinkingShimmerPhase(double activeSeconds);

// The light band that passes over the three characters once the bar is full.
struct LXVoiceHUDShimmerBand {
    bool visible = false;
    double x = 0;
    double width = 0;
};
// The band for a phase over text starting at `textX`, `textWidth` wide: it enters fully left
// of the text, leaves fully right of it during the first 91 % of each cycle, and is absent
// for the rest.
LXVoiceHUDShimmerBand LXVoiceHUDThinkingShimmerBandForPhase(double phase, bool active, double textX,
                                                            double textWidth);

// The processing bar that fills the capsule while the audio is transcribed and the text
// polished: a dark fill along a fixed timeline (not real progress) with "思考中" on top, a
// shimmer over the characters once it is full, and a completion run that carries over its
// speed. Its state is a function of the capsule's clock: `progress` is always the value at
// the clock's current time; frames only repaint.
class LXHUDProgressView : public QWidget, private LXHUDFrameClient {
    Q_OBJECT
public:
    LXHUDProgressView(platform::MainLoopScheduler &scheduler, LXHUDFrameClock *clock = nullptr,
                      QWidget *parent = nullptr);

    double progress();
    // Widths per second at the clock's current time.
    double progressVelocity();
    bool isCompleting() const { return completing_; }
    bool thinkingShimmerActive();
    double shimmerPhase();
    // "polishing" or "transcribing".
    QString stageName() const { return stageName_; }
    static QString canonicalStageName(const QString &stage);

    // Shows the bar; a reset (or a bar that never ran) starts a new timeline `offset`
    // seconds in, otherwise the running timeline continues.
    void showStage(const QString &stage, bool reset, double offset = 0);
    // Runs to full within the duration for the current progress; returns that duration.
    double complete();
    double completeWithinDuration(double duration);
    void completeImmediately();
    // Hidden with its timeline kept, the time spent hidden included.
    void pauseAndHide();
    // Hidden and forgotten.
    void stopAndHide();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool advanceFrame(double now) override;
    void advance();
    void requestFrames();
    void paintShimmer(QPainter &painter, const QRectF glyphRects[3], const QFont &font,
                      const QRectF &maskRect, const LXVoiceHUDShimmerBand &band);

    platform::MainLoopScheduler &scheduler_;
    LXHUDFrameClock *clock_;
    double progress_ = 0;
    double progressVelocity_ = 0;
    double processingStartTime_ = 0;
    double shimmerEpoch_ = 0;
    double completionStartProgress_ = 0;
    double completionStartVelocity_ = 0;
    double completionStartTime_ = 0;
    double completionDuration_ = 0.16;
    bool completing_ = false;
    bool running_ = false;
    QString stageName_;
};
