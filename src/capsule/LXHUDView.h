#pragma once

#include "platform/MainLoopScheduler.h"

#include <QWidget>

class LXHUDButton;
class LXHUDDragView;
class LXHUDProgressView;
class LXHUDTextLabel;
class LXWaveView;

inline constexpr double LXVoiceHUDActionTextLeftInset = 20;
inline constexpr double LXVoiceHUDActionTextWidth = 84;
inline constexpr double LXVoiceHUDActionFontSize = 13;

// The capsule itself: it switches its subviews between the recording, processing, message and
// action-message presentations; the window decides which one shows and when. Frames are
// given with y growing upwards from the bottom edge and converted in placeUp.
class LXHUDView : public QWidget {
    Q_OBJECT
public:
    LXHUDView(platform::MainLoopScheduler &scheduler, QWidget *parent = nullptr);

    LXHUDButton *cancelButton() const { return cancelButton_; }
    LXHUDButton *finishButton() const { return finishButton_; }
    LXWaveView *waveView() const { return waveView_; }
    LXHUDDragView *dragView() const { return dragView_; }
    LXHUDProgressView *progressView() const { return progressView_; }
    LXHUDTextLabel *label() const { return label_; }
    LXHUDTextLabel *actionTextFirstLine() const { return actionTextFirstLine_; }
    LXHUDTextLabel *actionTextSecondLine() const { return actionTextSecondLine_; }
    LXHUDButton *actionButton() const { return actionButton_; }
    LXHUDButton *actionCloseButton() const { return actionCloseButton_; }

    // The level meter, the cancel or the finish button is not hidden, on screen or not.
    bool isShowingRecording() const;
    bool isShowingProcessingProgress() const;

    void layoutRecordingContent();
    void showRecording();
    void showProcessing(const QString &stage, bool reset, double elapsedOffset = 0);
    void showReadyMessage(const QString &text);
    void showActionMessage(const QString &message, const QString &buttonTitle);
    // Runs the bar to full; returns how long that takes.
    double completeProcessingProgressWithinDuration(double duration);
    double finishProcessingProgressAccelerated();
    void setWaveLevel(double level);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeUp(QWidget *subview, const QRectF &frame);
    void hideRecordingAndActionParts();

    LXHUDProgressView *progressView_;
    LXWaveView *waveView_;
    LXHUDTextLabel *label_;
    LXHUDTextLabel *actionTextFirstLine_;
    LXHUDTextLabel *actionTextSecondLine_;
    LXHUDDragView *dragView_;
    LXHUDButton *cancelButton_;
    LXHUDButton *finishButton_;
    LXHUDButton *actionButton_;
    LXHUDButton *actionCloseButton_;
};
