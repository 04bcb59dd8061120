/*
 * Wires the dictation session controller to the application delegate. ensureController builds it
 * on first need from the delegate's services and three adapters, which forward capsule, shell and
 * local-engine calls to the delegate. An optional adjustment may replace any dependency before the
 * default cue player is filled in. toggleRecording, cancelCurrentTask,
 * handleHUDTransientExpiration and retryRecoveryNotification build the controller. The other
 * methods act only once it exists, and dictationInProgress is false until then.
 */
#include "app/LXDictationSessionPart.h"

#include "app/AppDelegate.h"
#include "capsule/LXHUDWindow.h"
#include "capsule/LXVoiceHUDMessages.h"
#include "session/LXDictationSessionController.h"

#include <QApplication>
#include <QPointer>

namespace {

// The capsule window behind the controller's capsule operations.
class CapsuleWindowAdapter final : public LXDictationCapsule {
public:
    // Held by QPointer: once the window is destroyed, every call is skipped and
    // hasPersistentAction is false.
    explicit CapsuleWindowAdapter(LXHUDWindow *window) : window_(window) {}

    void showRecordingWithEntranceStyle(int style) override {
        if (window_)
            window_->showRecordingWithEntranceStyle(style);
    }
    void setWaveLevel(double level) override {
        if (window_)
            window_->setWaveLevel(level);
    }
    void showProcessing(const QString &stage) override {
        if (window_)
            window_->showProcessing(stage);
    }
    void showSuccess() override {
        if (window_)
            window_->showSuccess();
    }
    void showCancelled() override {
        if (window_)
            window_->showCancelled();
    }
    void dismissTransient() override {
        if (window_)
            window_->dismissTransient();
    }
    void showResult(const QString &text) override {
        if (window_)
            window_->showResult(text);
    }
    void showError(const QString &text) override {
        if (window_)
            window_->showError(text);
    }
    void showActionMessage(const QString &message, const QString &buttonTitle, Action action) override {
        // The action is moved on to the window.
        if (window_)
            window_->showActionMessage(message, buttonTitle, std::move(action));
    }
    bool hasPersistentAction() const override { return window_ && window_->hasPersistentAction(); }
    void dismissPersistentAction() override {
        if (window_)
            window_->dismissPersistentAction();
    }
    void restoreRecordingAfterTransient() override {
        if (window_)
            window_->restoreRecordingAfterTransient();
    }
    void restoreRecordingPresentation() override {
        if (window_)
            window_->restoreRecordingPresentation();
    }
    void restoreProcessingAfterTransient() override {
        if (window_)
            window_->restoreProcessingAfterTransient();
    }
    QString normalizedErrorMessage(const QString &text) const override {
        // Needs no window, so it works after the window is gone.
        return LXVoiceHUDNormalizedErrorMessage(text);
    }

private:
    QPointer<LXHUDWindow> window_;
};

class DelegateShellAdapter final : public LXDictationShell {
public:
    // Each call is skipped once the delegate has been destroyed.
    explicit DelegateShellAdapter(AppDelegate &delegate) : delegate_(&delegate) {}
    // Reaches the Control Center's models page through the status menu part.
    void showControlCenterModels(LXModelsPageField field) override {
        if (delegate_)
            delegate_->parts().statusMenu->showControlCenterModelsField(field);
    }
    void registerEscapeHotKey() override {
        if (delegate_)
            delegate_->parts().shortcuts->registerEscapeHotKey();
    }
    void unregisterEscapeHotKey() override {
        if (delegate_)
            delegate_->parts().shortcuts->unregisterEscapeHotKey();
    }
    void applyStatusItemAppearance() override {
        if (delegate_)
            delegate_->parts().statusMenu->applyFixedStatusItemAppearance();
    }
    void presentAccessibilityGuide(bool force) override {
        if (delegate_)
            delegate_->presentAccessibilityGuideForce(force);
    }

private:
    QPointer<AppDelegate> delegate_;
};

class DelegateLocalEnginesAdapter final : public LXDictationLocalEngines {
public:
    explicit DelegateLocalEnginesAdapter(AppDelegate &delegate) : delegate_(&delegate) {}
    void ensureLocalAService(Completion completion) override {
        // Without the delegate, the base class's own behaviour runs instead.
        if (!delegate_)
            return LXDictationLocalEngines::ensureLocalAService(std::move(completion));
        delegate_->parts().localEngines->ensureLocalAServiceWithCompletion(adapt(std::move(completion)));
    }
    void ensureLocalBHelper(Completion completion) override {
        if (!delegate_)
            return LXDictationLocalEngines::ensureLocalBHelper(std::move(completion));
        delegate_->parts().localEngines->ensureLocalBHelperWithCompletion(adapt(std::move(completion)));
    }

private:
    // An empty error from the engine means "none given".
    static LXLocalEngines::Completion adapt(Completion completion) {
        // An error whose domain and message are both empty becomes nullopt; its code is not
        // examined. For example, (true, empty error) reaches the controller as (true, nullopt),
        // and an error with any message is passed through.
        return [completion = std::move(completion)](bool ok, const platform::Error &error) {
            completion(ok, error.domain.isEmpty() && error.message.isEmpty()
                               ? std::nullopt
                               : std::optional<platform::Error>(error));
        };
    }
    QPointer<AppDelegate> delegate_;
};

} // namespace

// Stores the delegate and the adjustment; nothing is built yet.
LXDictationSessionPart::LXDictationSessionPart(AppDelegate &delegate, DependencyAdjustment adjust)
    : delegate_(delegate), adjust_(std::move(adjust)) {}

LXDictationSessionPart::~LXDictationSessionPart() = default;

LXDictationSessionController &LXDictationSessionPart::ensureController() {
    // Built once; later calls return the same controller.
    if (controller_)
        return *controller_;
    LXDictationDependencies deps;
    deps.coordinator = delegate_.pipelineCoordinator();
    deps.transcriptionService = delegate_.transcriptionService();
    deps.polishService = delegate_.polishService();
    deps.textInserter = delegate_.textInserter();
    // The capsule adapter captures the delegate's capsule window as it is at build time.
    deps.capsule = std::make_shared<CapsuleWindowAdapter>(delegate_.hud());
    deps.shell = std::make_shared<DelegateShellAdapter>(delegate_);
    deps.localEngines = std::make_shared<DelegateLocalEnginesAdapter>(delegate_);
    // Null without an account client: the controller's own stand-in keeps every dictation free.
    deps.membership = delegate_.parts().account->dictationMembershipClient();
    // The delegate installs the coordinator's handlers and forwards the metrics here.
    deps.installCoordinatorHandlers = false;
    // The adjustment sees every dependency set above and may change any of them.
    if (adjust_)
        adjust_(deps);
    // The default cue player is used only if the adjustment left cuePlayer empty.
    // QApplication::beep is given to it as a callback.
    if (!deps.cuePlayer)
        deps.cuePlayer = platform::makeAudioOutputCuePlayer([] { QApplication::beep(); });
    controller_ = LXDictationSessionController::create(std::move(deps));
    // Replays the last user application recorded before the controller existed. Later changes
    // arrive through workspaceApplicationActivated.
    if (const auto &last = delegate_.lastUserApplication())
        controller_->workspaceApplicationActivated(*last);
    return *controller_;
}

void LXDictationSessionPart::toggleRecording() {
    ensureController().toggleRecording();
}

void LXDictationSessionPart::persistPipelineMetricsRecord(const LXMetricsRecord &record,
                                                          const LXPipelineSession &session) {
    if (controller_)
        controller_->persistPipelineMetricsRecord(record, session);
}

void LXDictationSessionPart::cancelCurrentTask() {
    ensureController().cancelCurrentTask();
}

void LXDictationSessionPart::finishRecordingFromHUD() {
    if (controller_)
        controller_->finishRecordingFromHUD();
}

void LXDictationSessionPart::handleHUDTransientExpiration() {
    ensureController().handleHUDTransientExpiration();
}

void LXDictationSessionPart::workspaceApplicationActivated(const platform::RunningApplication &application) {
    if (controller_)
        controller_->workspaceApplicationActivated(application);
}

bool LXDictationSessionPart::dictationInProgress() {
    // True when there is an active session, processing is under way or capture is running.
    return controller_ && (!controller_->activeSession().isNull() || controller_->isProcessing() ||
                           controller_->isCaptureRunning());
}

void LXDictationSessionPart::retryRecoveryNotification(const platform::Notification &notification) {
    // Only the notification's userInfo reaches the controller.
    ensureController().retryRecoveryNotification(notification.userInfo);
}

void LXDictationSessionPart::tearDownForTermination() {
    // Nothing to tear down if the controller was never built.
    if (controller_)
        controller_->tearDownForTermination();
}
