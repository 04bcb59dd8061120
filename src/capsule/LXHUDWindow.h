#pragma once

#include "capsule/LXHUDDragView.h"
#include "platform/MainLoopScheduler.h"

#include <QString>
#include <QWidget>

#include <functional>

class LXHUDView;

// The voice capsule: one small floating window, made once at launch, that shows every stage
// of a dictation without ever taking the keyboard focus from the application being typed
// into. It shows one presentation at a time (recording, processing, a transient message, a
// persistent action message) and decides what wins when requests overlap: every change of
// what is shown raises the display token, which voids delayed work scheduled before it, and
// the hand-over from recording to processing is guarded by its own serial.
//
// Main thread only. Every delay runs through the scheduler given at construction.
class LXHUDWindow : public QWidget, public LXHUDDragPositionPersisting {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit LXHUDWindow(platform::MainLoopScheduler &scheduler = platform::MainLoopScheduler::system());

    LXHUDView *hudView() const { return hudView_; }
    // The transparent host around the capsule.
    QWidget *hudContainerView() const { return hudContainerView_; }

    // The buttons of the recording presentation: "×" cancels, "✓" finishes.
    void setCancelTarget(Handler handler);
    void setFinishTarget(Handler handler);
    // Called when a transient message expires unreplaced; without it the capsule hides.
    Handler transientExpirationHandler;
    // Called after a visible persistent action message has been removed by its close button
    // or dismissPersistentAction.
    Handler persistentDismissHandler;

    bool hasPersistentAction() const;

    void placeWithWidth(double width, double height);
    void finishUserDrag() override;

    void showRecordingWithEntranceStyle(int style, bool animated);
    void showRecordingWithEntranceStyle(int style);
    void showRecording();
    void restoreRecordingPresentation();
    void configureProcessingWithMessage(const QString &message, bool resetProgress, double elapsedOffset = 0);
    // "transcribing" or "polishing"; a null stage counts as "processing".
    void showProcessing(const QString &stage);
    void showResult(const QString &text);
    void showError(const QString &text);
    void showActionMessage(const QString &message, const QString &buttonTitle, Handler action);
    void dismissPersistentActionFromButton();
    void performPersistentAction();
    void dismissPersistentAction();
    void scheduleTransientExpiration();
    void restoreRecordingAfterTransient();
    void restoreProcessingAfterTransient();
    void dismissTransient();
    void animateHUDDismissWithToken(qint64 token, double duration);
    // Returns the seconds until the capsule has left the screen.
    double showSuccessAndReturnHideDelay();
    void showSuccess();
    void showCancelled();
    void setWaveLevel(double level);

    qint64 displayToken() const { return displayToken_; }
    qint64 processingTransitionSerial() const { return processingTransitionSerial_; }
    bool processingTransitionInFlight() const { return processingTransitionInFlight_; }
    int recordingEntranceStyle() const { return recordingEntranceStyle_; }
    QString pendingProcessingMessage() const { return pendingProcessingMessage_; }
    QString lastProcessingMessage() const { return lastProcessingMessage_; }

private:
    void showTransientMessage(const QString &message);
    void orderFront();
    void orderOut();
    void abandonHandOver();
    void setPanelFrame(const QRectF &capsule);

    platform::MainLoopScheduler &scheduler_;
    QWidget *hudContainerView_;
    LXHUDView *hudView_;
    Handler cancelTarget_;
    Handler finishTarget_;
    Handler persistentActionHandler_;
    qint64 displayToken_ = 0;
    qint64 processingTransitionSerial_ = 0;
    bool processingTransitionInFlight_ = false;
    int recordingEntranceStyle_ = 0;
    QString pendingProcessingMessage_;
    QString lastProcessingMessage_;
};
