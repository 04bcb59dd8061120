/*
 * Runs the program's launch and termination as two fixed tables of member-function steps, and
 * otherwise forwards interface requests to the parts built by the factory.
 * applicationDidFinishLaunching first takes the single-instance lock and then runs every launch
 * step in table order, reporting each step's name to an optional observer.
 * applicationWillTerminate runs the termination table at most once, and the destructor calls it
 * too. Callbacks from the capsule, workspace activation and metrics hold a QPointer and do nothing
 * once the delegate is destroyed. Most remaining methods pass straight through to the account,
 * session, shortcut, status-menu, presence, local-engine or release-status parts.
 */
#include "app/AppDelegate.h"

#include "app/LXFirstWindow.h"
#include "app/LXInstanceActivationServer.h"
#include "app/LXInstanceLock.h"
#include "app/LXInterfaceAppearance.h"
#include "app/LXLaunchPreferences.h"
#include "app/LXRegisteredDefaults.h"
#include "app/LXUserWindows.h"
#include "audio/LXAudioStrategy.h"
#include "audio/LXSystemVolumeController.h"
#include "capsule/LXHUDWindow.h"
#include "insertion/LXClipboardManager.h"
#include "insertion/LXTextInserter.h"
#include "pipeline/LXHistoryDiagnosticExporter.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXPipelineCoordinator.h"
#include "pipeline/LXPolishService.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "pipeline/LXTranscriptionService.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Queues.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXPersonalDictionary.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

// The sign-in window waits this long after launch, so that a client that is still
// restoring its session can say it is signed in after all.
constexpr int kSignInWindowDelayMs = 1150;

bool boolDefault(const QString &key) {
    // An absent setting reads as false.
    return platform::Defaults::standard().boolean(key).value_or(false);
}

} // namespace

// Pairs the name reported to the launch-step observer with the member function to run; both the
// launch and the termination tables use it.
struct AppDelegate::LaunchStep {
    const char *name;
    void (AppDelegate::*run)();
};

// Every step after the lock, in the order the launch relies on: the defaults are
// registered only after the preferences and the keys were migrated, so those migrations
// see only stored values; the capsule exists before the status menu and the shortcut can
// start a dictation; the first window is chosen after every normalisation.
const AppDelegate::LaunchStep AppDelegate::kLaunchSteps[] = {
    {"keepInstanceLock", &AppDelegate::keepInstanceLock},
    {"recoverInterruptedDucking", &AppDelegate::recoverInterruptedDucking},
    {"registerClipboardDefaults", &AppDelegate::registerClipboardDefaults},
    {"createTextInserter", &AppDelegate::createTextInserter},
    {"createPipelineCoordinator", &AppDelegate::createPipelineCoordinator},
    {"createWorkQueues", &AppDelegate::createWorkQueues},
    {"createPipelineServices", &AppDelegate::createPipelineServices},
    {"installMetricsHandler", &AppDelegate::installMetricsHandler},
    {"installHistoryHandler", &AppDelegate::installHistoryHandler},
    {"migrateLegacyPreferences", &AppDelegate::migrateLegacyPreferences},
    {"cleanupExpiredTemporaryAudio", &AppDelegate::cleanupExpiredTemporaryAudio},
    {"migrateLegacyCredentials", &AppDelegate::migrateLegacyCredentials},
    {"registerDefaults", &AppDelegate::registerDefaults},
    {"setupMembership", &AppDelegate::setupMembership},
    {"applySavedInterfaceAppearance", &AppDelegate::applySavedInterfaceAppearance},
    {"applyDockVisibility", &AppDelegate::applyDockVisibility},
    {"migrateLocalProviderAliases", &AppDelegate::migrateLocalProviderAliases},
    {"cleanupManagedLocalProcesses", &AppDelegate::cleanupManagedLocalProcesses},
    {"normalizeBuiltInProviderBaseURLs", &AppDelegate::normalizeBuiltInProviderBaseURLs},
    {"clearBundledPersonalDictionary", &AppDelegate::clearBundledPersonalDictionary},
    {"clearBundledCustomPolishPrompt", &AppDelegate::clearBundledCustomPolishPrompt},
    {"prepareRecognitionDictionary", &AppDelegate::prepareRecognitionDictionary},
    {"normalizePolishLevelAndSetupReleaseCheck", &AppDelegate::normalizePolishLevelAndSetupReleaseCheck},
    {"createCapsule", &AppDelegate::createCapsule},
    {"observeApplicationActivation", &AppDelegate::observeApplicationActivation},
    {"setupStatusItem", &AppDelegate::setupStatusItem},
    {"installHotKeyHandler", &AppDelegate::installHotKeyHandler},
    {"setupShortcut", &AppDelegate::setupShortcut},
    {"checkAppStatus", &AppDelegate::checkAppStatus},
    {"offerAccessibilityGuide", &AppDelegate::offerAccessibilityGuide},
    {"observeNotifications", &AppDelegate::observeNotifications},
    {"configureLaunchAtLogin", &AppDelegate::configureLaunchAtLogin},
    {"reconcileTranscriptionProvider", &AppDelegate::reconcileTranscriptionProvider},
    {"openFirstWindow", &AppDelegate::openFirstWindow},
    {"scheduleSignInWindow", &AppDelegate::scheduleSignInWindow},
};

// Uses the standard parts factory, the shared accessibility bus, an alert presenter, and
// QCoreApplication::exit as the way to end the program.
AppDelegate::AppDelegate()
    : AppDelegate(&LXAppParts::standard, platform::AccessibilityBus::shared(),
                  LXAccessibilityGuidePresenter::makeAlertPresenter(), &QCoreApplication::exit) {}

AppDelegate::AppDelegate(const PartsFactory &makeParts, platform::AccessibilityBus &accessibilityBus,
                         std::unique_ptr<LXAccessibilityGuidePresenter> guidePresenter,
                         TerminationRequest requestTermination)
    : parts_(makeParts(*this)), accessibilityGuide_(accessibilityBus, std::move(guidePresenter),
                                                    [this](const QString &text) {
                                                        // The guide can report text before createCapsule has
                                                        // run; until then the text is dropped.
                                                        if (hud_)
                                                            hud_->showResult(text);
                                                    }),
      requestTermination_(std::move(requestTermination)) {}

AppDelegate::~AppDelegate() {
    // Runs the termination steps, unless applicationWillTerminate has already run them.
    applicationWillTerminate();
}

void AppDelegate::setLaunchStepObserver(std::function<void(const QString &)> observer) {
    launchStepObserver_ = std::move(observer);
}

void AppDelegate::step(const QString &name) {
    if (launchStepObserver_)
        launchStepObserver_(name);
}

void AppDelegate::applicationDidFinishLaunching() {
    // A second call is ignored, so the steps never run twice.
    if (launched_)
        return;
    launched_ = true;
    // The lock step is reported under its own name because it is not in the table. If it fails, no
    // later step runs.
    step(QStringLiteral("acquireInstanceLock"));
    if (!acquireInstanceLock())
        return;
    for (const LaunchStep &launchStep : kLaunchSteps) {
        step(QString::fromLatin1(launchStep.name));
        (this->*launchStep.run)();
    }
    platform::log(QStringLiteral("Brindlecove launch finished"));
}

// On success the lock is kept for the life of the delegate. If another instance already holds it,
// that instance is activated and this one exits with 0; any other failure is reported and exits
// with 1. In both failure cases it returns false.
bool AppDelegate::acquireInstanceLock() {
    auto lock = std::make_unique<LXInstanceLock>(LXInstanceLock::defaultLockFilePath());
    platform::Error error;
    if (lock->tryAcquire(&error)) {
        instanceLock_ = std::move(lock);
        return true;
    }
    if (error.is(LXInstanceLockErrorDomain, LXInstanceLockErrorAlreadyRunning)) {
        LXInstanceLock::activateExistingBrindlecoveApplication();
        requestTermination_(0);
    } else {
        // Started from a terminal, the user must see why nothing happened.
        LXInstanceLock::reportFailure(error);
        requestTermination_(1);
    }
    return false;
}

void AppDelegate::keepInstanceLock() {
    // The lock is already ours; only its holder answers other launches.
    activationServer_ = std::make_unique<LXInstanceActivationServer>();
    // Each request from another launch is handled by activateForAnotherLaunch.
    connect(activationServer_.get(), &LXInstanceActivationServer::activationRequested, this,
            &AppDelegate::activateForAnotherLaunch);
    const QString socketPath = LXInstanceActivationServer::defaultSocketPath();
    platform::Error error;
    // An empty socket path skips listening without a message. A listen failure is only logged, and
    // the launch goes on without answering other launches.
    if (!socketPath.isEmpty() && !activationServer_->listen(socketPath, &error))
        platform::log(QStringLiteral("Brindlecove activation socket unavailable: %1").arg(error.message));
}

void AppDelegate::recoverInterruptedDucking() {
    LXSystemVolumeController::recoverInterruptedDuckingIfNeeded();
}

void AppDelegate::registerClipboardDefaults() {
    LXClipboardManager::registerDefaultPreferences();
}

void AppDelegate::createTextInserter() {
    textInserter_ = LXTextInserter::create();
}

void AppDelegate::createPipelineCoordinator() {
    pipelineCoordinator_ = std::make_shared<LXPipelineCoordinator>();
}

void AppDelegate::createWorkQueues() {
    // Transcriptions may run side by side; polish jobs run one at a time on a serial queue.
    transcriptionQueue_ = std::make_shared<platform::WorkQueue>(
        QStringLiteral("com.quolmar.brindlecove.transcription"), platform::WorkQueue::Kind::Concurrent);
    polishQueue_ = std::make_shared<platform::WorkQueue>(QStringLiteral("com.quolmar.brindlecove.polish"),
                                                         platform::WorkQueue::Kind::Serial);
}

void AppDelegate::createPipelineServices() {
    // Depends on the two steps before it: the coordinator and queues are shared pointers that stay
    // null until those steps run.
    transcriptionService_ =
        std::make_shared<LXTranscriptionService>(pipelineCoordinator_, transcriptionQueue_);
    polishService_ = std::make_shared<LXPolishService>(pipelineCoordinator_, polishQueue_);
}

void AppDelegate::installMetricsHandler() {
    // Each metrics record is persisted through the session part before the classic windows are
    // told it is stored.
    QPointer<AppDelegate> weakSelf(this);
    pipelineCoordinator_->setMetricsHandler(
        [weakSelf](const LXPipelineSession &session, const LXMetricsRecord &record) {
            if (!weakSelf)
                return;
            weakSelf->parts_.session->persistPipelineMetricsRecord(record, session);
            weakSelf->parts_.classicWindows->metricsRecordStored();
        });
}

void AppDelegate::installHistoryHandler() {
    // The record shows at once and the file is written on the history queue; a write that
    // failed is logged from there.
    const auto logFailure = [](bool stored, const platform::Error &error) {
        if (stored)
            return;
        // A failure without a message is logged as "unknown error".
        const QString reason = error.message.isEmpty() ? QStringLiteral("unknown error") : error.message;
        platform::log(QStringLiteral("Brindlecove history append failed: %1").arg(reason));
    };
    pipelineCoordinator_->setHistoryHandler(
        [logFailure](const LXPipelineSession &, const LXHistoryRecord &record) {
            LXHistoryStore::sharedStore().appendRecordInBackground(record, logFailure);
        });
}

void AppDelegate::migrateLegacyPreferences() {
    migrateLegacyPreferencesIfNeeded();
}

void AppDelegate::cleanupExpiredTemporaryAudio() {
    // Only this instance runs (the lock is held), so staging older than this moment belongs to
    // an export that was killed.
    const QDateTime launchedAt = QDateTime::currentDateTimeUtc();
    // Captured by value, the launch moment is used on the utility queue, so the clean-up does not
    // hold up the rest of the launch.
    platform::WorkQueue::utility().async([launchedAt] {
        LXAudioStrategy::cleanupExpiredTemporaryAudio();
        LXHistoryDiagnosticExporter::removeStaleStagingFolders(launchedAt);
    });
}

void AppDelegate::migrateLegacyCredentials() {
    platform::Error error;
    // A failed migration does not stop the launch; its error is kept in credentialStoreError_.
    if (!LXCredentialStore::sharedStore().migrateLegacyCredentialsIfNeeded(&error))
        credentialStoreError_ = error;
}

void AppDelegate::registerDefaults() {
    LXRegisterDefaults();
}

void AppDelegate::setupMembership() {
    parts_.account->setupMembership();
}

void AppDelegate::applySavedInterfaceAppearance() {
    LXApplySavedInterfaceAppearance();
}

void AppDelegate::applyDockVisibility() {
    parts_.presence->setShowsApplicationInDock(boolDefault(LXShowApplicationInDockDefaultsKey));
}

void AppDelegate::migrateLocalProviderAliases() {
    migrateLocalProviderAliasesIfNeeded();
}

void AppDelegate::cleanupManagedLocalProcesses() {
    parts_.localEngines->cleanupManagedLocalProcessesFromPreviousRun();
}

void AppDelegate::normalizeBuiltInProviderBaseURLs() {
    ::normalizeBuiltInProviderBaseURLs();
}

void AppDelegate::clearBundledPersonalDictionary() {
    clearBundledPersonalDictionaryIfNeeded();
}

void AppDelegate::clearBundledCustomPolishPrompt() {
    clearBundledCustomPolishPromptIfNeeded();
}

void AppDelegate::prepareRecognitionDictionary() {
    // With no personal dictionary stored, the recognition dictionary is prepared from an empty
    // string.
    LXPrepareRecognitionDictionary(LXDefault(LXPersonalDictionaryKey, QStringLiteral("")));
}

void AppDelegate::normalizePolishLevelAndSetupReleaseCheck() {
    normalizePolishLevelPreferenceIfNeeded();
    parts_.releaseStatus->setupReleaseStatusCheck();
}

void AppDelegate::toggleRecording() {
    parts_.session->toggleRecording();
}

void AppDelegate::quit() {
    requestTermination_(0);
}

void AppDelegate::createCapsule() {
    hud_ = std::make_unique<LXHUDWindow>();
    // The buttons and timers of the capsule call back later: only while the delegate lives.
    QPointer<AppDelegate> weakSelf(this);
    // Wraps a captureless lambda, converted to a function pointer, into a callback that runs only
    // while weakSelf still points at the delegate.
    auto call = [weakSelf](void (*action)(AppDelegate &)) {
        return [weakSelf, action] {
            if (weakSelf)
                action(*weakSelf);
        };
    };
    hud_->setCancelTarget(call([](AppDelegate &self) { self.parts_.session->cancelCurrentTask(); }));
    hud_->setFinishTarget(call([](AppDelegate &self) { self.parts_.session->finishRecordingFromHUD(); }));
    hud_->transientExpirationHandler =
        call([](AppDelegate &self) { self.parts_.session->handleHUDTransientExpiration(); });
    // Dismissing a persistent capsule also releases the escape hot key that was registered while
    // it showed.
    hud_->persistentDismissHandler =
        call([](AppDelegate &self) { self.parts_.shortcuts->unregisterEscapeHotKey(); });
}

bool AppDelegate::isUserApplicationCandidate(const platform::RunningApplication &application) {
    // Excludes invalid process identifiers, this program itself and processes that have already
    // exited, so that activating its own windows never replaces the remembered target application.
    return application.processIdentifier > 0 && application.processIdentifier != ::getpid() &&
           platform::processIsAlive(application.processIdentifier);
}

void AppDelegate::observeApplicationActivation() {
    platform::Workspace &workspace = platform::Workspace::shared();
    QPointer<AppDelegate> weakSelf(this);
    activationObserver_ =
        workspace.addActivationObserver([weakSelf](const platform::RunningApplication &app) {
            // Each qualifying activation becomes the remembered application and is passed to the
            // session part.
            if (weakSelf && isUserApplicationCandidate(app)) {
                weakSelf->lastUserApplication_ = app;
                weakSelf->parts_.session->workspaceApplicationActivated(app);
            }
        });
    // Seeds the remembered application with the frontmost one at launch, since the observer sees
    // only later activations.
    if (const auto front = workspace.frontmostApplication(); front && isUserApplicationCandidate(*front))
        lastUserApplication_ = front;
}

void AppDelegate::setupStatusItem() {
    parts_.statusMenu->setupStatusItem();
}

void AppDelegate::installHotKeyHandler() {
    parts_.shortcuts->installHotKeyHandler();
}

void AppDelegate::setupShortcut() {
    parts_.shortcuts->setupShortcut();
}

void AppDelegate::checkAppStatus() {
    parts_.releaseStatus->checkAppStatusForReleaseControl();
}

void AppDelegate::offerAccessibilityGuide() {
    showAccessibilityGuideIfNeeded();
}

void AppDelegate::observeNotifications() {
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // Both observers are registered with this delegate as their owner; settings changes go through
    // settingsChanged, and recovery retries go to the session part.
    center.addObserver(LXSettingsChangedNotification, nullptr, this,
                       [this](const platform::Notification &) { settingsChanged(); });
    center.addObserver(LXRecoveryTaskRetryRequestedNotification, nullptr, this,
                       [this](const platform::Notification &notification) {
                           parts_.session->retryRecoveryNotification(notification);
                       });
}

void AppDelegate::settingsChanged() {
    // The shortcut first: a changed choice, or a combination that was taken before, is
    // (re)registered before the menu shows its name.
    parts_.shortcuts->setupShortcut();
    parts_.statusMenu->refreshRecordingMenuItemTitle();
    parts_.statusMenu->refreshLevelMenu();
    parts_.statusMenu->refreshOutputModeMenuStates();
    // A newly chosen local engine starts, and the capsule says how that went.
    parts_.localEngines->reconcileTranscriptionProvider(true);
}

void AppDelegate::configureLaunchAtLogin() {
    parts_.presence->configureLaunchAtLogin();
}

void AppDelegate::reconcileTranscriptionProvider() {
    // While a forced update is required, no local engine is started at launch.
    if (!parts_.releaseStatus->forceUpdateRequired())
        parts_.localEngines->reconcileTranscriptionProvider(false);
}

void AppDelegate::openFirstWindow() {
    // An unset provider falls back to a built-in provider name. The first window depends on member
    // mode, on whether provider setup is incomplete and on dock visibility.
    const QString provider = LXDefault(LXTranscribeProviderDefaultsKey, QStringLiteral("apple-speech"));
    const bool rawTranscriptOnly = boolDefault(LXRawTranscriptOnlyDefaultsKey);
    // A required forced update means no first window opens at launch.
    if (parts_.releaseStatus->forceUpdateRequired())
        return;
    const bool memberMode = parts_.account->memberModeActive();
    const bool incomplete = LXProviderSetupIncomplete(provider, rawTranscriptOnly);
    switch (LXFirstWindowAtLaunch(memberMode, incomplete, parts_.presence->showsApplicationInDock())) {
    case LXFirstWindow::ControlCenterModels:
        parts_.statusMenu->showControlCenterModels();
        break;
    case LXFirstWindow::ControlCenterOverview:
        parts_.statusMenu->showControlCenter();
        break;
    case LXFirstWindow::None:
        break;
    }
}

void AppDelegate::scheduleSignInWindow() {
    // Already signed in means no timer is set.
    if (parts_.account->isLoggedIn())
        return;
    // The timer uses this delegate as its context, so it is dropped if the delegate is gone. The
    // second check covers a session restored during the delay.
    QTimer::singleShot(kSignInWindowDelayMs, this, [this] {
        if (!parts_.account->isLoggedIn())
            parts_.account->showMembershipAuthentication();
    });
}

QVariantMap AppDelegate::membershipState() {
    return parts_.account->membershipState();
}

void AppDelegate::showMembershipAuthentication() {
    parts_.account->showMembershipAuthentication();
}

void AppDelegate::sendMembershipCodeToEmail(const QString &email, Completion completion) {
    parts_.account->sendMembershipCodeToEmail(email, std::move(completion));
}

void AppDelegate::loginMembershipWithCode(const QString &email, const QString &code, Completion completion) {
    parts_.account->loginMembershipWithCode(email, code, std::move(completion));
}

void AppDelegate::registerMembership(const QString &email, const QString &password, const QString &code,
                                     Completion completion) {
    parts_.account->registerMembership(email, password, code, std::move(completion));
}

void AppDelegate::loginMembershipWithPassword(const QString &email, const QString &password,
                                              Completion completion) {
    parts_.account->loginMembershipWithPassword(email, password, std::move(completion));
}

void AppDelegate::refreshMembershipAccount(Completion completion) {
    parts_.account->refreshMembershipAccount(std::move(completion));
}

void AppDelegate::logoutMembership(Completion completion) {
    parts_.account->logoutMembership(std::move(completion));
}

void AppDelegate::revokeMembershipDevice(const QString &deviceIdentifier, Completion completion) {
    parts_.account->revokeMembershipDevice(deviceIdentifier, std::move(completion));
}

bool AppDelegate::setMembershipModeIdentifier(const QString &identifier, platform::Error *error) {
    return parts_.account->setMembershipModeIdentifier(identifier, error);
}

void AppDelegate::showAccessibilityGuideIfNeeded() {
    accessibilityGuide_.showIfNeeded();
}

void AppDelegate::presentAccessibilityGuideForce(bool force) {
    accessibilityGuide_.present(force);
}

void AppDelegate::openAccessibilitySettings() {
    accessibilityGuide_.openSettings();
}

void AppDelegate::openAccessibilitySettingsDirectly() {
    accessibilityGuide_.openSettingsDirectly();
}

void AppDelegate::presentAccessibilityGuide() {
    // Presents the guide even if it would not otherwise be shown.
    presentAccessibilityGuideForce(true);
}

void AppDelegate::openDeveloperLink() {
    LXOpenDeveloperLink(parts_.openWebPage);
}

bool AppDelegate::isAccessibilityBusEnabled() {
    return accessibilityGuide_.isBusEnabled();
}

void AppDelegate::beginShortcutCapture() {
    parts_.shortcuts->beginShortcutCapture();
}

void AppDelegate::endShortcutCapture() {
    parts_.shortcuts->endShortcutCapture();
    // Capture may have changed the shortcut, so the menu title is refreshed after capture ends.
    parts_.statusMenu->refreshRecordingMenuItemTitle();
}

bool AppDelegate::canRegisterShortcut(quint32 keyCode, quint32 modifiers) {
    return parts_.shortcuts->canRegisterShortcut(keyCode, modifiers);
}

bool AppDelegate::showsApplicationInDock() {
    return parts_.presence->showsApplicationInDock();
}

void AppDelegate::setShowsApplicationInDock(bool show) {
    parts_.presence->setShowsApplicationInDock(show);
}

bool AppDelegate::launchesAtLogin() {
    return parts_.presence->launchesAtLogin();
}

bool AppDelegate::setLaunchesAtLogin(bool enable, platform::Error *error) {
    return parts_.presence->setLaunchesAtLogin(enable, error);
}

void AppDelegate::selectPolishLevel(int level) {
    parts_.statusMenu->selectLevel(level);
}

void AppDelegate::selectCustomPolishStyle(const QString &identifier) {
    parts_.statusMenu->selectCustomPolishStyle(identifier);
}

void AppDelegate::activateForAnotherLaunch() {
    platform::log(QStringLiteral("Brindlecove activated by another launch"));
    // Every visible user window is restored and raised, not just the first one found.
    bool broughtForward = false;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // The tray icon's own window, the capsule and popups lead nowhere: only a window a
        // user works in is a way into the program.
        if (!window->isVisible() || !LXIsUserWindow(*window))
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        broughtForward = true;
    }
    // Without a tray host this may be the only way left to reach the running program.
    if (!broughtForward)
        parts_.statusMenu->showControlCenter();
}

// The clean-up of every ending (the menu's quit item, SIGTERM, SIGINT, a lock failure), in
// order: the dictation first (its volume back, capture stopped, session cancelled), then
// the helper processes, and the lock last, so a new instance never meets our helpers.
const AppDelegate::LaunchStep AppDelegate::kTerminationSteps[] = {
    {"tearDownDictation", &AppDelegate::tearDownDictation},
    {"stopManagedLocalEngines", &AppDelegate::stopManagedLocalEngines},
    {"stopAnsweringOtherLaunches", &AppDelegate::stopAnsweringOtherLaunches},
    {"releaseInstanceLock", &AppDelegate::releaseInstanceLock},
};

void AppDelegate::applicationWillTerminate() {
    // Set before the steps run, so an explicit call followed by the destructor's call cleans up
    // only once.
    if (terminated_)
        return;
    terminated_ = true;
    for (const LaunchStep &terminationStep : kTerminationSteps) {
        step(QString::fromLatin1(terminationStep.name));
        (this->*terminationStep.run)();
    }
}

void AppDelegate::tearDownDictation() {
    parts_.session->tearDownForTermination();
}

void AppDelegate::stopManagedLocalEngines() {
    parts_.localEngines->stopManagedServices();
}

void AppDelegate::stopAnsweringOtherLaunches() {
    // Stops following workspace activations, then destroys the activation server so other launches
    // are no longer answered before the lock is released.
    if (activationObserver_)
        platform::Workspace::shared().removeActivationObserver(*activationObserver_);
    activationObserver_.reset();
    activationServer_.reset();
}

void AppDelegate::releaseInstanceLock() {
    // When the launch stopped at the lock, no lock was kept, so there is nothing to release.
    if (instanceLock_)
        instanceLock_->release();
}
