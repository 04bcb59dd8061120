#pragma once

#include "capsule/LXHUDFrameClock.h"
#include "capsule/LXVoiceHUDAnimationCurves.h"
#include "platform/MainLoopScheduler.h"

#include <QWidget>

class LXHUDBorderOverlayView;
class LXHUDButton;
class LXHUDDragView;
class LXHUDLayerEffect;
class LXHUDProgressView;
class LXHUDTextLabel;
class LXWaveView;

inline constexpr double LXVoiceHUDActionTextLeftInset = 20;
inline constexpr double LXVoiceHUDActionTextWidth = 84;
inline constexpr double LXVoiceHUDActionFontSize = 13;

// The capsule itself: it switches its subviews between the recording, processing, message and
// action-message presentations; the window decides which one shows and when. Frames are
// given with y growing upwards from the bottom edge and converted in placeUp.
//
// The whole capsule also moves as one layer (entrance, end pulse, dismissal): scaled about
// its centre and faded, sampled on the capsule's frame clock, which runs only while the
// capsule is on screen.
class LXHUDView : public QWidget, private LXHUDFrameClient {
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
    LXHUDFrameClock *frameClock() const { return frameClock_; }

    // The level meter, the cancel or the finish button is not hidden, on screen or not.
    bool isShowingRecording() const;
    bool isShowingProcessingProgress() const;

    void layoutRecordingContent();
    // Removes any running animation and puts the layer at rest.
    void resetPresentation();
    // The faint, small capsule an entrance starts from, before the window shows.
    void prepareRecordingEntranceForStyle(int style);
    void playRecordingEntranceForStyle(int style);
    void playRecordingEndPulseForStyle(int style);
    // Shrinks and fades the capsule, which stays so until the next reset.
    void playDismissWithDuration(double duration);
    // The layer's scale and opacity at the clock's current time.
    LXVoiceHUDLayerFrame layerFrame() const;
    bool isAnimatingLayer() const;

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
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Motion { Rest, Held, Entrance, EndPulse, Dismiss };

    bool advanceFrame(double now) override;
    void startMotion(Motion motion, int style, double duration);
    void applyLayerFrame();
    void placeUp(QWidget *subview, const QRectF &frame);
    void placeUp(LXHUDButton *button, const QRectF &frame);
    void hideRecordingAndActionParts();

    LXHUDFrameClock *frameClock_;
    LXHUDLayerEffect *layerEffect_;
    Motion motion_ = Motion::Rest;
    LXVoiceHUDLayerFrame heldFrame_;
    int motionStyle_ = 0;
    double motionStart_ = 0;
    double motionDuration_ = 0;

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
    LXHUDBorderOverlayView *borderOverlayView_;
};
