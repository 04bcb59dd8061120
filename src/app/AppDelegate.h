#pragma once

#include "app/LXAccessibilityGuide.h"
#include "app/LXAppParts.h"
#include "controlcenter/LXControlCenterActionTarget.h"
#include "platform/Error.h"
#include "platform/Workspace.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LXHUDWindow;
class LXInstanceLock;
class LXInstanceActivationServer;
class LXPipelineCoordinator;
class LXPolishService;
class LXTextInserter;
class LXTranscriptionService;
namespace platform {
class WorkQueue;
}

// The one application delegate, created by the normal start. It holds every long-lived
// service for the life of the process; the launch sequence makes them in a fixed order,
// and the termination stops what runs and releases the single-instance lock last.
// Windows are made on first use and kept: closing one only hides it. Everything here runs
// on the main thread.
class AppDelegate : public QObject,
                    public LXControlCenterActionTarget,
                    public LXControlCenterAccessibilityActions,
                    public LXControlCenterAccountActions,
                    public LXControlCenterShortcutActions,
                    public LXControlCenterPresenceActions,
                    public LXControlCenterPolishStyleActions,
                    public LXControlCenterConnectionTestActions,
                    public LXControlCenterComparisonActions,
                    public LXControlCenterDeveloperLinkActions {
    Q_OBJECT
public:
    using PartsFactory = std::function<LXAppParts(AppDelegate &)>;
    // Asks the application to end its event loop with that exit status.
    using TerminationRequest = std::function<void(int exitStatus)>;

    // The running application: the standard parts, the session's accessibility bus, alert
    // boxes, and the application object's exit.
    AppDelegate();
    AppDelegate(const PartsFactory &makeParts, platform::AccessibilityBus &accessibilityBus,
                std::unique_ptr<LXAccessibilityGuidePresenter> guidePresenter,
                TerminationRequest requestTermination);
    ~AppDelegate() override;

    // The launch sequence; runs once, when the event loop has started. When the
    // single-instance lock cannot be taken it asks the application to end and stops: with
    // status 0 when another instance holds the lock (which is asked to come forward), 1 for
    // any other failure.
    void applicationDidFinishLaunching();
    // Runs once when the event loop has ended, for every reason.
    void applicationWillTerminate();

    // Another launch asked this instance to come forward.
    void activateForAnotherLaunch();

    // The recording shortcut and the first status-menu item: start, or stop and process.
    void toggleRecording();
    // The menu's quit item: the event loop ends, then the termination runs.
    void quit();

    void showAccessibilityGuideIfNeeded();
    void presentAccessibilityGuideForce(bool force);
    void openAccessibilitySettings();
    void openAccessibilitySettingsDirectly() override;
    void presentAccessibilityGuide() override;
    bool isAccessibilityBusEnabled();

    void beginShortcutCapture() override;
    // Re-arms the shortcut and shows its name in the status menu.
    void endShortcutCapture() override;
    bool canRegisterShortcut(quint32 keyCode, quint32 modifiers) override;
    bool showsApplicationInDock() override;
    void setShowsApplicationInDock(bool show) override;
    bool launchesAtLogin() override;
    bool setLaunchesAtLogin(bool enable, platform::Error *error) override;
    void selectPolishLevel(int level) override;
    void selectCustomPolishStyle(const QString &identifier) override;

    // The Control Center's account actions, served by the account part.
    QVariantMap membershipState() override;
    void showMembershipAuthentication() override;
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

    // The models page's connection tests, answered exactly as the provider connection tests
    // answer; they block and must not be called on the main thread.
    bool testTranscribeConnectionWithProvider(const QString &provider, const QString &apiKey,
                                              const QString &baseURL, const QString &model,
                                              platform::Error *error) override;
    bool testChatConnectionWithProvider(const QString &provider, const QString &apiKey,
                                        const QString &baseURL, const QString &model,
                                        platform::Error *error) override;
    // The Control Center's comparison tools; local engine B makes the polish comparison's
    // raw transcript and the engine-B variants of the recognition comparison.
    void transcribePolishComparisonAudioURL(const QString &audioPath,
                                            LXPolishComparisonTranscriptCompletion completion) override;
    void runPolishComparisonWithTranscript(const QString &transcript, const QString &provider,
                                           const QString &model, const QString &styleIdentifier,
                                           double temperature,
                                           LXPolishComparisonCompletion completion) override;
    void runRecognitionComparisonWithProvider(const QString &provider, const QString &audioPath,
                                              LXRecognitionComparisonProgress progress,
                                              LXRecognitionComparisonCompletion completion) override;
    // The developer's web page in the default browser.
    void openDeveloperLink() override;
    // The scene label of the last application the user worked in ("通用" when there is none).
    QString lastUserApplicationSceneLabel() const;

    // Services, null before the launch step that makes them.
    LXInstanceLock *instanceLock() const { return instanceLock_.get(); }
    const std::shared_ptr<LXTextInserter> &textInserter() const { return textInserter_; }
    const std::shared_ptr<LXPipelineCoordinator> &pipelineCoordinator() const { return pipelineCoordinator_; }
    const std::shared_ptr<LXTranscriptionService> &transcriptionService() const {
        return transcriptionService_;
    }
    const std::shared_ptr<LXPolishService> &polishService() const { return polishService_; }
    // The voice capsule.
    LXHUDWindow *hud() const { return hud_.get(); }
    const LXAppParts &parts() const { return parts_; }
    // The error of the launch-time move of API keys into the keyring, shown once later.
    const std::optional<platform::Error> &credentialStoreError() const { return credentialStoreError_; }
    const std::optional<platform::RunningApplication> &lastUserApplication() const {
        return lastUserApplication_;
    }

    // Whether an application can receive a pasted result: alive and not this program.
    static bool isUserApplicationCandidate(const platform::RunningApplication &application);

    // For tests: the name of each launch and termination step, just before it runs.
    void setLaunchStepObserver(std::function<void(const QString &step)> observer);

private:
    struct LaunchStep;
    static const LaunchStep kLaunchSteps[];
    static const LaunchStep kTerminationSteps[];

    bool acquireInstanceLock();
    void keepInstanceLock();
    void recoverInterruptedDucking();
    void registerClipboardDefaults();
    void createTextInserter();
    void createPipelineCoordinator();
    void createWorkQueues();
    void createPipelineServices();
    void installMetricsHandler();
    void installHistoryHandler();
    void migrateLegacyPreferences();
    void cleanupExpiredTemporaryAudio();
    void migrateLegacyCredentials();
    void registerDefaults();
    void setupMembership();
    void applySavedInterfaceAppearance();
    void applyDockVisibility();
    void migrateLocalProviderAliases();
    void cleanupManagedLocalProcesses();
    void normalizeBuiltInProviderBaseURLs();
    void clearBundledPersonalDictionary();
    void clearBundledCustomPolishPrompt();
    void prepareRecognitionDictionary();
    void normalizePolishLevelAndSetupReleaseCheck();
    void createCapsule();
    void observeApplicationActivation();
    void setupStatusItem();
    void installHotKeyHandler();
    void setupShortcut();
    void checkAppStatus();
    void offerAccessibilityGuide();
    void observeNotifications();
    void settingsChanged();
    void configureLaunchAtLogin();
    void reconcileTranscriptionProvider();
    void openFirstWindow();
    void scheduleSignInWindow();
    void tearDownDictation();
    void stopManagedLocalEngines();
    void stopAnsweringOtherLaunches();
    void releaseInstanceLock();

    void step(const QString &name);

    LXAppParts parts_;
    LXAccessibilityGuide accessibilityGuide_;
    TerminationRequest requestTermination_;
    std::function<void(const QString &)> launchStepObserver_;
    bool launched_ = false;
    bool terminated_ = false;

    std::unique_ptr<LXInstanceLock> instanceLock_;
    std::unique_ptr<LXInstanceActivationServer> activationServer_;
    std::shared_ptr<LXTextInserter> textInserter_;
    std::shared_ptr<LXPipelineCoordinator> pipelineCoordinator_;
    std::shared_ptr<platform::WorkQueue> transcriptionQueue_;
    std::shared_ptr<platform::WorkQueue> polishQueue_;
    std::shared_ptr<LXTranscriptionService> transcriptionService_;
    std::shared_ptr<LXPolishService> polishService_;
    std::unique_ptr<LXHUDWindow> hud_;
    std::optional<platform::Error> credentialStoreError_;
    std::optional<platform::RunningApplication> lastUserApplication_;
    std::optional<platform::Workspace::ObserverToken> activationObserver_;
};
