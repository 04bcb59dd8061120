#pragma once

#include "app/LXAppParts.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>

class AppDelegate;
class LXDictationSessionController;
struct LXDictationDependencies;

// The dictation session controller as the delegate's session part: the controller is
// made on first use, once the launch has made the services it shares with the delegate
// (coordinator, work-queue services, text inserter, capsule), and reaches the capsule
// window, the status menu, the shortcuts and the local engines through adapters.
class LXDictationSessionPart final : public LXSessionControl {
public:
    // Changes the dependencies the controller is made with (tests: audio, volume, clock).
    using DependencyAdjustment = std::function<void(LXDictationDependencies &)>;

    explicit LXDictationSessionPart(AppDelegate &delegate, DependencyAdjustment adjust = {});
    ~LXDictationSessionPart() override;

    void toggleRecording() override;
    void persistPipelineMetricsRecord(const LXMetricsRecord &record,
                                      const LXPipelineSession &session) override;
    void cancelCurrentTask() override;
    void finishRecordingFromHUD() override;
    void handleHUDTransientExpiration() override;
    void workspaceApplicationActivated(const platform::RunningApplication &application) override;
    bool dictationInProgress() override;
    void retryRecoveryNotification(const platform::Notification &notification) override;
    void tearDownForTermination() override;

    // Null until the first dictation command.
    LXDictationSessionController *controller() const { return controller_.get(); }

private:
    LXDictationSessionController &ensureController();

    AppDelegate &delegate_;
    DependencyAdjustment adjust_;
    std::shared_ptr<LXDictationSessionController> controller_;
};
