#pragma once

#include "platform/MainLoopScheduler.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class LXHUDWindow;
class QWidget;

// Developer modes that show or render the voice capsule without a dictation, so that its
// look, layouts and animations can be examined by eye or frame by frame. Each returns the
// process's exit status. They touch no setting, history, audio or account.

// "--preview-hud": recording, then processing at 15 s, success at 27 s, the end at 30 s.
int LXRunHUDPreview();
// "--preview-hud-wide-stress" (false) and "--preview-hud-end-pulse-stress" (true): the
// capsule over a striped test window, switching layouts or playing end pulses that are
// captured as PNG.
int LXRunHUDWideStressPreview(bool endPulse);
// "--preview-hud-entrance-stress": twenty entrances, each captured three times.
int LXRunHUDEntranceStressPreview();
// "--render-hud PATH": the recording capsule as PNG at the display's scale. 0 written,
// 2 no path, 3 no bitmap, 4 no PNG data, 5 write failed.
int LXRenderHUDPreview(const char *path);
// "--render-hud-end-pulse-peak PATH": the capsule at the peak of its end pulse, at scale 2;
// the same statuses.
int LXRenderHUDRecordingEndPeak(const char *path);

enum class LXHUDPreviewKind { Plain, WideStress, EndPulseStress, EntranceStress };

// One preview's windows and schedule, timed from its creation on the given scheduler;
// `finish` is called when the schedule ends. The stress captures go to a new folder under
// the temporary directory.
class LXHUDPreviewSession : public QObject {
    Q_OBJECT
public:
    LXHUDPreviewSession(LXHUDPreviewKind kind, platform::MainLoopScheduler &scheduler,
                        std::function<void()> finish);
    ~LXHUDPreviewSession() override;

    LXHUDWindow &hud() const { return *hud_; }
    QWidget *backdrop() const { return backdrop_.get(); }
    QString captureFolder() const { return captureFolder_; }

private:
    void at(double seconds, std::function<void()> step);
    void startCaptures(const QString &prefix, const QString &logLine);
    void capture(const QString &fileName);
    void centreOnBackdrop();
    void scheduleWideStress();
    void scheduleEndPulseStress();
    void scheduleEntranceStress();

    platform::MainLoopScheduler &scheduler_;
    std::unique_ptr<QWidget> backdrop_;
    std::unique_ptr<LXHUDWindow> hud_;
    QString captureFolder_;
};
