#pragma once

#include "app/LXAppParts.h"
#include "platform/Workspace.h"

#include <memory>

class AppDelegate;
class LXDictationSessionController;

// The dictation session controller as the delegate's session part: the controller is
// made on first use, once the launch has made the services it shares with the delegate
// (coordinator, work-queue services, text inserter, capsule), and reaches the capsule
// window, the status menu, the shortcuts and the local engines through adapters.
class LXDictationSessionPart final : public LXSessionControl {
public:
    explicit LXDictationSessionPart(AppDelegate &delegate);
    ~LXDictationSessionPart() override;

    void toggleRecording() override;
    void persistPipelineMetricsRecord(const LXMetricsRecord &record,
                                      const LXPipelineSession &session) override;
    void cancelCurrentTask() override;
    void finishRecordingFromHUD() override;
    void handleHUDTransientExpiration() override;
    void workspaceApplicationActivated(const platform::RunningApplication &application) override;
    bool dictationInProgress() override;
    void tearDownForTermination() override;

    // Null until the first dictation command.
    LXDictationSessionController *controller() const { return controller_.get(); }

private:
    LXDictationSessionController &ensureController();

    AppDelegate &delegate_;
    std::shared_ptr<LXDictationSessionController> controller_;
};
