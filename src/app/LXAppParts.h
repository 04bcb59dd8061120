#pragma once

#include "pipeline/LXMetricsRecord.h"
#include "pipeline/LXPipelineSession.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"

#include <QString>

#include <functional>
#include <memory>

class AppDelegate;

// The parts of the application that the launch sequence, the termination and the
// delegate's actions call but that live in their own folders: the dictation session
// controller, the status menu, the shortcuts, taskbar presence and login item, the
// account client, the local engines and the update check.
// Each is an interface whose own implementation does nothing yet (or answers the plain
// stored setting); a part plugs in by deriving from it and creating its object in
// LXAppParts::standard(). The launch order never changes for that.

// The dictation session controller.
class LXSessionControl {
public:
    virtual ~LXSessionControl() = default;
    virtual void persistPipelineMetricsRecord(const LXMetricsRecord &record,
                                              const LXPipelineSession &session) {
        (void)record;
        (void)session;
    }
    // The recording shortcut and the first status-menu item.
    virtual void toggleRecording() {}
    virtual void cancelCurrentTask() {}
    virtual void finishRecordingFromHUD() {}
    virtual void handleHUDTransientExpiration() {}
    // Another application that can receive text came to the front.
    virtual void workspaceApplicationActivated(const platform::RunningApplication &application) {
        (void)application;
    }
    virtual void retryRecoveryNotification(const platform::Notification &notification) { (void)notification; }
    // Termination up to the helper processes: diagnostics merged, the recording guard
    // stopped, the volume restored, capture torn down, the temporary recording deleted,
    // the session cancelled, the paste target dropped, a live recognizer cancelled.
    virtual void tearDownForTermination() {}
};

// The tray icon and its menu, and the Control Center it opens.
class LXStatusMenu {
public:
    virtual ~LXStatusMenu() = default;
    virtual void setupStatusItem() {}
    virtual void showControlCenterModels() {}
    virtual void showControlCenter() {}
};

// The global recording shortcut and Escape.
class LXShortcuts {
public:
    virtual ~LXShortcuts() = default;
    virtual void installHotKeyHandler() {}
    virtual void setupShortcut() {}
    virtual void registerEscapeHotKey() {}
    virtual void unregisterEscapeHotKey() {}
};

// Taskbar presence, the login item and the reaction to changed settings.
class LXApplicationPresence {
public:
    virtual ~LXApplicationPresence() = default;
    // The boolean setting "showApplicationInDock".
    virtual bool showsApplicationInDock();
    virtual void setShowsApplicationInDock(bool show) { (void)show; }
    // The login item follows the stored setting (an XDG autostart entry).
    virtual void configureLaunchAtLogin();
    virtual void settingsChanged() {}
};

// The account client.
class LXAccountIntegration {
public:
    virtual ~LXAccountIntegration() = default;
    virtual void setupMembership() {}
    virtual bool isLoggedIn() { return false; }
    // The account client's active mode is "member".
    virtual bool memberModeActive() { return false; }
    virtual void showMembershipAuthentication() {}
};

// The managed local engines.
class LXLocalEngines {
public:
    using Completion = std::function<void(bool ok, const platform::Error &error)>;

    virtual ~LXLocalEngines() = default;
    virtual void cleanupManagedLocalProcessesFromPreviousRun() {}
    virtual void reconcileTranscriptionProvider(bool showingFeedback) { (void)showingFeedback; }
    virtual void stopManagedServices() {}
    // Make the engine usable before a dictation with it starts; the completion runs on the
    // main thread.
    virtual void ensureLocalAServiceWithCompletion(Completion completion) { completion(false, {}); }
    virtual void ensureLocalBHelperWithCompletion(Completion completion) { completion(false, {}); }
};

// The update check.
class LXReleaseStatusCheck {
public:
    virtual ~LXReleaseStatusCheck() = default;
    virtual void setupReleaseStatusCheck() {}
    virtual void checkAppStatusForReleaseControl() {}
    virtual bool forceUpdateRequired() { return false; }
};

struct LXAppParts {
    std::unique_ptr<LXSessionControl> session;
    std::unique_ptr<LXStatusMenu> statusMenu;
    std::unique_ptr<LXShortcuts> shortcuts;
    std::unique_ptr<LXApplicationPresence> presence;
    std::unique_ptr<LXAccountIntegration> account;
    std::unique_ptr<LXLocalEngines> localEngines;
    std::unique_ptr<LXReleaseStatusCheck> releaseStatus;

    // The parts of the running application. They may keep the delegate to reach its
    // services once the launch has made them.
    static LXAppParts standard(AppDelegate &delegate);
};
