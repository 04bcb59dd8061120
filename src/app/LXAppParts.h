#pragma once

#include "controlcenter/LXControlCenterActionTarget.h"
#include "kit/LXDeveloperLink.h"
#include "pipeline/LXMetricsRecord.h"
#include "pipeline/LXPipelineSession.h"
#include "platform/Browser.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"
#include "session/LXDictationCollaborators.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class AppDelegate;
class QWidget;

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
    // A dictation records, processes or inserts right now.
    virtual bool dictationInProgress() { return false; }
    // Termination up to the helper processes: diagnostics merged, the recording guard
    // stopped, the volume restored, capture torn down, the temporary recording deleted,
    // the session cancelled and its diagnostics written, a hosted task finished, the paste
    // target dropped, a live recognizer cancelled.
    virtual void tearDownForTermination() {}
};

// The tray icon and its menu, and the actions behind its items, which the Control Center
// also calls.
class LXStatusMenu {
public:
    virtual ~LXStatusMenu() = default;
    virtual void setupStatusItem() {}
    // The overview page, and the models page followed by the keyring alert.
    virtual void showControlCenter() {}
    virtual void showControlCenterModels() {}
    // The same with that control in view and focused, for a dictation refused for want of it.
    virtual void showControlCenterModelsField(LXModelsPageField field) { (void)field; }
    virtual void showControlCenterPageIdentifier(const QString &identifier) { (void)identifier; }
    // The first item's title after the shortcut may have changed.
    virtual void refreshRecordingMenuItemTitle() {}
    // The first item is enabled exactly while no forced update is required (the update
    // check calls this after every verified status).
    virtual void refreshRecordingMenuItemState() {}
    virtual void refreshLevelMenu() {}
    // Keeps "pasteAfterCopy" and "rawTranscriptOnly" exclusive.
    virtual void refreshOutputModeMenuStates() {}
    // The same icon and no title, whatever a dictation did.
    virtual void applyFixedStatusItemAppearance() {}
    // A preset level (a sender's tag; 0 for no sender) or a custom style's identifier.
    virtual void selectLevel(int tag) { (void)tag; }
    virtual void selectCustomPolishStyle(const QVariant &identifier) { (void)identifier; }
    virtual void togglePaste() {}
    virtual void toggleRawOnly() {}
};

// The Control Center window, made on first use.
class LXControlCenterWindows {
public:
    virtual ~LXControlCenterWindows() = default;
    // Shows, raises and activates the window on the page ("overview" for an empty one).
    virtual void showPage(const QString &identifier) { (void)identifier; }
    // The models page with that control in view and focused.
    virtual void showModelsField(LXModelsPageField field) { (void)field; }
    // The polish-styles page with the editor for a new custom style.
    virtual void showAddCustomPolishStyleEditor() {}
    // The polish selection changed elsewhere (the status menu).
    virtual void syncPolishLevelFromPreferences() {}
    // Null until the window was first made.
    virtual QWidget *window() { return nullptr; }
};

// The global recording shortcut and Escape.
class LXShortcuts {
public:
    virtual ~LXShortcuts() = default;
    virtual void installHotKeyHandler() {}
    virtual void setupShortcut() {}
    virtual void unregisterShortcut() {}
    virtual void registerEscapeHotKey() {}
    virtual void unregisterEscapeHotKey() {}
    // The stored recording shortcut's name, as the menu shows it.
    virtual QString shortcutDisplayName() const;
    // The shortcut recorder of the settings page.
    virtual void beginShortcutCapture() {}
    virtual void endShortcutCapture() {}
    virtual bool canRegisterShortcut(quint32 keyCode, quint32 modifiers) {
        (void)keyCode;
        (void)modifiers;
        return false;
    }
};

// Taskbar presence and the login item.
class LXApplicationPresence {
public:
    virtual ~LXApplicationPresence() = default;
    // The boolean setting "showApplicationInDock".
    virtual bool showsApplicationInDock();
    virtual void setShowsApplicationInDock(bool show) { (void)show; }
    // The login item follows the stored setting (an XDG autostart entry).
    virtual void configureLaunchAtLogin();
    // The boolean setting "launchAtLoginEnabled".
    virtual bool launchesAtLogin();
    // Writes or removes the entry, then stores the setting; on failure the setting is
    // unchanged and the error says why.
    virtual bool setLaunchesAtLogin(bool enable, platform::Error *error);
};

// The account client and the Control Center's account actions. Without a client the
// actions answer that the service is unavailable.
class LXAccountIntegration : public LXControlCenterAccountActions {
public:
    virtual void setupMembership() {}
    virtual bool isLoggedIn() { return false; }
    // The account client's active mode is "member".
    virtual bool memberModeActive() { return false; }
    // The client as the dictation controller reaches it; null while there is none.
    virtual std::shared_ptr<LXMembershipClient> dictationMembershipClient() { return nullptr; }

    void showMembershipAuthentication() override {}
    QVariantMap membershipState() override { return {}; }
    void sendMembershipCodeToEmail(const QString &email, Completion completion) override;
    void loginMembershipWithCode(const QString &email, const QString &code, Completion completion) override;
    void registerMembership(const QString &email, const QString &password, const QString &code,
                            Completion completion) override;
    void loginMembershipWithPassword(const QString &email, const QString &password,
                                     Completion completion) override;
    void refreshMembershipAccount(Completion completion) override;
    void logoutMembership(Completion completion) override;
    void revokeMembershipDevice(const QString &deviceIdentifier, Completion completion) override;
    bool setMembershipModeIdentifier(const QString &identifier, platform::Error *error) override;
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

// The update check and its notice.
class LXReleaseStatusCheck {
public:
    virtual ~LXReleaseStatusCheck() = default;
    virtual void setupReleaseStatusCheck() {}
    virtual void checkAppStatusForReleaseControl() {}
    // The last verified status of this launch demanded an update.
    virtual bool forceUpdateRequired() { return false; }
    // Creates the update notice on first use and brings it to the front.
    virtual void showUpdateNotice() {}
};

// The classic personal-dictionary and speed-record windows, made on first use and kept for
// the life of the application. Nothing in the menus opens them; the Control Center's
// functional actions may.
class LXClassicWindows {
public:
    virtual ~LXClassicWindows() = default;
    // Reloads the speed records, then shows the window in front.
    virtual void showMetrics() {}
    // Shows the stored dictionary (dropping unsaved edits), then the window in front.
    virtual void showPersonalDictionary() {}
    // A metrics row was stored: an existing speed-record window shows it.
    virtual void metricsRecordStored() {}
    // The classic settings window; null, as nothing in the running application opens it.
    virtual QWidget *settingsWindow() { return nullptr; }
};

struct LXAppParts {
    std::unique_ptr<LXSessionControl> session;
    std::unique_ptr<LXStatusMenu> statusMenu;
    std::unique_ptr<LXControlCenterWindows> controlCenter = std::make_unique<LXControlCenterWindows>();
    std::unique_ptr<LXShortcuts> shortcuts;
    std::unique_ptr<LXApplicationPresence> presence;
    std::unique_ptr<LXAccountIntegration> account;
    std::unique_ptr<LXLocalEngines> localEngines;
    std::unique_ptr<LXReleaseStatusCheck> releaseStatus;
    std::unique_ptr<LXClassicWindows> classicWindows = std::make_unique<LXClassicWindows>();
    // The desktop's default browser.
    LXWebPageOpener openWebPage = platform::openInBrowser;

    // The parts of the running application. They may keep the delegate to reach its
    // services once the launch has made them.
    static LXAppParts standard(AppDelegate &delegate);
};
