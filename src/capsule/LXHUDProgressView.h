#pragma once

#include "platform/MainLoopScheduler.h"

#include <QString>
#include <QTimer>
#include <QWidget>

inline constexpr double LXVoiceHUDProcessingInitialProgress = 0.04;
inline constexpr double LXVoiceHUDProcessingTimelineDuration = 1.4;

// The fill fraction of the processing timeline `elapsed` seconds after its start: an
// ease-out from 0.04 to full in 1.4 s.
double LXVoiceHUDProcessingProgressForElapsedTime(double elapsed);
// How long the bar takes to run to full from a progress: 0 when full, else 0.1 ... 0.16 s.
double LXVoiceHUDCompletionDurationForProgress(double progress);

// The processing bar that fills the capsule while the audio is transcribed and the text
// polished. It follows a fixed timeline, not real progress, timed by the capsule's scheduler;
// `progress` is always the value at the scheduler's current time.
class LXHUDProgressView : public QWidget {
    Q_OBJECT
public:
    LXHUDProgressView(platform::MainLoopScheduler &scheduler, QWidget *parent = nullptr);

    double progress();
    bool isCompleting() const { return completing_; }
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
    void advance();

    platform::MainLoopScheduler &scheduler_;
    QTimer frameTimer_;
    double progress_ = 0;
    double processingStartTime_ = 0;
    double completionStartProgress_ = 0;
    double completionStartTime_ = 0;
    double completionDuration_ = 0.16;
    bool completing_ = false;
    QString stageName_;
};
