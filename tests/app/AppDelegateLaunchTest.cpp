/*
 * Tests AppDelegate's launch, termination and the routing of its handlers, using stub parts that
 * write what they were asked into one shared Journal. makeDelegate gives the delegate a factory
 * for the parts, an accessibility bus that is always off, a guide presenter that answers "later"
 * and a recorder for termination requests. It also sets a launch-step observer that writes each
 * step's name into the same journal, so step names and the part calls made inside each step
 * interleave in one list. The fixture keeps raw pointers to the Account, Engines and Release stubs
 * the factory made, so tests can change them before launch. Log lines are gathered under a mutex
 * and read back through logged().
 */
#include "app/AppDelegate.h"
#include "app/LXDictationSessionPart.h"
#include "app/LXInstanceActivationServer.h"
#include "app/LXInstanceLock.h"
#include "audio/FileSizeLimit.h"
#include "audio/LXSystemVolumeController.h"
#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXPipelineCoordinator.h"
#include "pipeline/LXPolishService.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "pipeline/LXTranscriptionService.h"
#include "platform/AudioInput.h"
#include "platform/CuePlayer.h"
#include "platform/Defaults.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "session/LXDictationSessionController.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"
#include "support/EventLoop.h"
#include "support/FakeOutputVolume.h"
#include "support/InMemoryKeychain.h"
#include "support/ManualScheduler.h"
#include "support/TestEnvironment.h"
#include "support/TimeLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace {

// What the parts were asked to do, in order, between the launch steps.
struct Journal {
    // Entries in the order they were added; the tests compare whole lists or slices of it, so
    // order matters.
    QStringList entries;
    void add(const QString &entry) { entries << entry; }
};

// Records each session call; a retry also records the sessionIdentifier carried by the
// notification's userInfo.
struct Session : LXSessionControl {
    explicit Session(Journal &j) : journal(j) {}
    void persistPipelineMetricsRecord(const LXMetricsRecord &, const LXPipelineSession &) override {
        journal.add(QStringLiteral("session.persistMetrics"));
    }
    void cancelCurrentTask() override { journal.add(QStringLiteral("session.cancel")); }
    void finishRecordingFromHUD() override { journal.add(QStringLiteral("session.finish")); }
    void handleHUDTransientExpiration() override { journal.add(QStringLiteral("session.transientExpired")); }
    void retryRecoveryNotification(const platform::Notification &n) override {
        journal.add(QStringLiteral("session.retry ") +
                    n.userInfo.value(QStringLiteral("sessionIdentifier")).toString());
    }
    void tearDownForTermination() override { journal.add(QStringLiteral("session.tearDown")); }
    Journal &journal;
};

// Records each menu call; level tags and custom style identifiers are written into the entry so
// routed values can be checked.
struct StatusMenu : LXStatusMenu {
    explicit StatusMenu(Journal &j) : journal(j) {}
    void setupStatusItem() override { journal.add(QStringLiteral("menu.setup")); }
    void showControlCenterModels() override { journal.add(QStringLiteral("menu.showModels")); }
    void showControlCenter() override { journal.add(QStringLiteral("menu.showOverview")); }
    void refreshRecordingMenuItemTitle() override { journal.add(QStringLiteral("menu.retitle")); }
    void refreshLevelMenu() override { journal.add(QStringLiteral("menu.refreshLevels")); }
    void refreshOutputModeMenuStates() override { journal.add(QStringLiteral("menu.refreshOutputModes")); }
    void selectLevel(int tag) override { journal.add(QStringLiteral("menu.selectLevel %1").arg(tag)); }
    void selectCustomPolishStyle(const QVariant &identifier) override {
        journal.add(QStringLiteral("menu.selectCustom ") + identifier.toString());
    }
    Journal &journal;
};

// Records each shortcut call; canRegisterShortcut records the key code and modifiers it got and
// always reports that the shortcut can be registered.
struct Shortcuts : LXShortcuts {
    explicit Shortcuts(Journal &j) : journal(j) {}
    void installHotKeyHandler() override { journal.add(QStringLiteral("shortcuts.installHandler")); }
    void setupShortcut() override { journal.add(QStringLiteral("shortcuts.setup")); }
    void unregisterEscapeHotKey() override { journal.add(QStringLiteral("shortcuts.unregisterEscape")); }
    void beginShortcutCapture() override { journal.add(QStringLiteral("shortcuts.beginCapture")); }
    void endShortcutCapture() override { journal.add(QStringLiteral("shortcuts.endCapture")); }
    bool canRegisterShortcut(quint32 keyCode, quint32 modifiers) override {
        journal.add(QStringLiteral("shortcuts.probe %1 %2").arg(keyCode).arg(modifiers));
        return true;
    }
    Journal &journal;
};

// A bool passed to arg() is written as 1 or 0, which is why the expected entries read
// "presence.showInTaskbar 1" and "0".
struct Presence : LXApplicationPresence {
    explicit Presence(Journal &j) : journal(j) {}
    void setShowsApplicationInDock(bool show) override {
        journal.add(QStringLiteral("presence.showInTaskbar %1").arg(show));
    }
    void configureLaunchAtLogin() override { journal.add(QStringLiteral("presence.loginItem")); }
    bool setLaunchesAtLogin(bool enable, platform::Error *) override {
        journal.add(QStringLiteral("presence.setLoginItem %1").arg(enable));
        return true;
    }
    Journal &journal;
};

// loggedIn and member start false and are set by the tests; the delegate reads them to decide on
// the sign-in window and the first window.
struct Account : LXAccountIntegration {
    explicit Account(Journal &j) : journal(j) {}
    void setupMembership() override { journal.add(QStringLiteral("account.setup")); }
    bool isLoggedIn() override { return loggedIn; }
    bool memberModeActive() override { return member; }
    void showMembershipAuthentication() override { journal.add(QStringLiteral("account.showSignIn")); }
    Journal &journal;
    bool loggedIn = false;
    bool member = false;
};

// stopManagedServices records whether the instance lock is still held at that moment, so tests can
// check that the helpers stop before the lock is released; when lock is null no check is made.
struct Engines : LXLocalEngines {
    explicit Engines(Journal &j) : journal(j) {}
    void cleanupManagedLocalProcessesFromPreviousRun() override {
        journal.add(QStringLiteral("engines.cleanup"));
    }
    void reconcileTranscriptionProvider(bool feedback) override {
        journal.add(QStringLiteral("engines.reconcile %1").arg(feedback));
    }
    void stopManagedServices() override {
        QString entry = lock && lock->isAcquired() ? QStringLiteral("engines.stop (lock held)")
                                                   : QStringLiteral("engines.stop");
        if (onStop)
            entry += QStringLiteral(": ") + onStop();
        journal.add(entry);
    }
    Journal &journal;
    LXInstanceLock *lock = nullptr;
    // What the helpers find when they are stopped.
    std::function<QString()> onStop;
};

// forced is read by the delegate at launch and makes it skip the later launch work, as the
// forced-update test shows.
struct Release : LXReleaseStatusCheck {
    explicit Release(Journal &j) : journal(j) {}
    void setupReleaseStatusCheck() override { journal.add(QStringLiteral("release.setup")); }
    void checkAppStatusForReleaseControl() override { journal.add(QStringLiteral("release.check")); }
    bool forceUpdateRequired() override { return forced; }
    Journal &journal;
    bool forced = false;
};

// Always off and never enabled, so a launch that has not shown the guide yet goes on to offer it.
struct SwitchOff : platform::AccessibilityBus {
    bool isEnabled() override { return false; }
    bool enable(QString *) override { return false; }
};

// Answers every guide alert at once with Later, so no dialog waits for input.
struct Later : LXAccessibilityGuidePresenter {
    explicit Later(Journal &j) : journal(j) {}
    void presentGuideAlert(const QString &, const QString &, const QString &, const QString &,
                           std::function<void(Choice)> answer) override {
        journal.add(QStringLiteral("guide.alert"));
        answer(Choice::Later);
    }
    void showProblem(const QString &) override {}
    Journal &journal;
};

class Launch : public testing::Test {
protected:
    void SetUp() override {
        // No session bus: the keyring and the accessibility switch answer "unavailable" at once.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brindlecove-bus");
        // The program's history store is made once per process and registers its defaults
        // then; the home reset before every test forgets them, whichever test made it.
        LXHistoryStore::registerDefaultPreferences(platform::Defaults::standard());
        // Appends under logMutex, which logged() also takes, so reading the lines while another
        // thread logs does not race.
        platform::setLogObserver([this](const QString &line) {
            std::lock_guard lock(logMutex);
            logLines << line;
        });
    }
    // Removes the observer so it does not call into this fixture after the test ends.
    void TearDown() override { platform::setLogObserver({}); }

    // The factory is called by the delegate with itself; it keeps raw pointers to the stubs, which
    // stay valid as long as the delegate owns its parts.
    std::unique_ptr<AppDelegate> makeDelegate() {
        auto delegate = std::make_unique<AppDelegate>(
            [this](AppDelegate &delegate) {
                LXAppParts parts;
                // makeSession, when set, puts a real dictation part in place of the journalling
                // Session.
                parts.session = makeSession ? makeSession(delegate) : std::make_unique<Session>(journal);
                parts.statusMenu = std::make_unique<StatusMenu>(journal);
                parts.shortcuts = std::make_unique<Shortcuts>(journal);
                parts.presence = std::make_unique<Presence>(journal);
                parts.account = std::make_unique<Account>(journal);
                // The casts hold because the parts were made as these exact types a few lines
                // above.
                account = static_cast<Account *>(parts.account.get());
                parts.localEngines = std::make_unique<Engines>(journal);
                engines = static_cast<Engines *>(parts.localEngines.get());
                parts.releaseStatus = std::make_unique<Release>(journal);
                release = static_cast<Release *>(parts.releaseStatus.get());
                parts.openWebPage = [this](const QUrl &url) {
                    openedPages << url;
                    return true;
                };
                return parts;
            },
            bus, std::make_unique<Later>(journal), [this](int status) { terminationRequests << status; });
        // Step names go into the same journal as the part calls, so each call appears after the
        // step that made it.
        delegate->setLaunchStepObserver([this](const QString &step) { journal.add(step); });
        return delegate;
    }

    QStringList logged() {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    // Runs the events until `done` holds, or for `limitMs` stretched as a busy machine needs.
    void runEventsUntil(const std::function<bool()> &done, int limitMs = 10000) {
        const int stretchedLimitMs = testsupport::stretchedMs(limitMs);
        QElapsedTimer clock;
        clock.start();
        // Each round processes events for at most 20 ms; the loop also ends once the stretched
        // limit has passed, even if `done` never holds.
        while (!done() && clock.elapsed() < stretchedLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    Journal journal;
    // Null: the journalling session.
    std::function<std::unique_ptr<LXSessionControl>(AppDelegate &)> makeSession;
    QList<int> terminationRequests;
    QList<QUrl> openedPages;
    SwitchOff bus;
    Account *account = nullptr;
    Engines *engines = nullptr;
    Release *release = nullptr;
    std::mutex logMutex;
    QStringList logLines;
};

TEST_F(Launch, RunsEveryStepInOrderAndCallsEachPartFromItsStep) {
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    // The full list of launch steps, each followed by the part calls it makes.
    EXPECT_EQ(journal.entries, QStringList({
                                   "acquireInstanceLock",
                                   "keepInstanceLock",
                                   "recoverInterruptedDucking",
                                   "registerClipboardDefaults",
                                   "createTextInserter",
                                   "createPipelineCoordinator",
                                   "createWorkQueues",
                                   "createPipelineServices",
                                   "installMetricsHandler",
                                   "installHistoryHandler",
                                   "migrateLegacyPreferences",
                                   "cleanupExpiredTemporaryAudio",
                                   "migrateLegacyCredentials",
                                   "registerDefaults",
                                   "setupMembership",
                                   "account.setup",
                                   "applySavedInterfaceAppearance",
                                   "applyDockVisibility",
                                   // The registered value: the defaults exist by now.
                                   "presence.showInTaskbar 1",
                                   "migrateLocalProviderAliases",
                                   "cleanupManagedLocalProcesses",
                                   "engines.cleanup",
                                   "normalizeBuiltInProviderBaseURLs",
                                   "clearBundledPersonalDictionary",
                                   "clearBundledCustomPolishPrompt",
                                   "prepareRecognitionDictionary",
                                   "normalizePolishLevelAndSetupReleaseCheck",
                                   "release.setup",
                                   "createCapsule",
                                   "observeApplicationActivation",
                                   "setupStatusItem",
                                   "menu.setup",
                                   "installHotKeyHandler",
                                   "shortcuts.installHandler",
                                   "setupShortcut",
                                   "shortcuts.setup",
                                   "checkAppStatus",
                                   "release.check",
                                   "offerAccessibilityGuide",
                                   "observeNotifications",
                                   "configureLaunchAtLogin",
                                   "presence.loginItem",
                                   "reconcileTranscriptionProvider",
                                   "engines.reconcile 0",
                                   "openFirstWindow",
                                   // A fresh install has no chat key.
                                   "menu.showModels",
                                   "scheduleSignInWindow",
                               }));
    EXPECT_TRUE(delegate->instanceLock() && delegate->instanceLock()->isAcquired());
    EXPECT_TRUE(delegate->textInserter() && delegate->pipelineCoordinator() &&
                delegate->transcriptionService() && delegate->polishService());
    EXPECT_EQ(delegate->transcriptionService()->workQueue()->label(),
              QStringLiteral("com.quolmar.brindlecove.transcription"));
    // The polish service runs on a serial queue, so its requests are handled one at a time.
    EXPECT_EQ(delegate->polishService()->workQueue()->kind(), platform::WorkQueue::Kind::Serial);
    // Without a keyring the key migration fails; its error waits for the models page.
    EXPECT_TRUE(delegate->credentialStoreError().has_value());
    EXPECT_TRUE(logged().contains(QStringLiteral("Brindlecove launch finished")));
    EXPECT_TRUE(terminationRequests.isEmpty());

    // Later: the guide (0.85 s) and the sign-in window (1.15 s), nobody being signed in.
    journal.entries.clear();
    // Waits for the two delayed entries, which come in timer order.
    runEventsUntil([&] { return journal.entries.size() >= 2; });
    EXPECT_EQ(journal.entries, QStringList({"guide.alert", "account.showSignIn"}));

    // Termination: the dictation, then the helpers while the lock is still held, the lock
    // last, and all of it only once.
    journal.entries.clear();
    // Set only now, so the stop entry shows whether the lock was still held when the helpers
    // stopped.
    engines->lock = delegate->instanceLock();
    delegate->applicationWillTerminate();
    // The second call adds nothing to the journal.
    delegate->applicationWillTerminate();
    EXPECT_EQ(journal.entries,
              QStringList({"tearDownDictation", "session.tearDown", "stopManagedLocalEngines",
                           "engines.stop (lock held)", "stopAnsweringOtherLaunches", "releaseInstanceLock"}));
    EXPECT_FALSE(delegate->instanceLock()->isAcquired());
    // A new lock on the same file can be taken, which shows the delegate's lock was really
    // released.
    LXInstanceLock next(LXInstanceLock::defaultLockFilePath());
    EXPECT_TRUE(next.tryAcquire());
}

TEST_F(Launch, ForcedUpdateSkipsReconciliationAndTheFirstWindowAndASignedInUserGetsNoSignInWindow) {
    auto delegate = makeDelegate();
    // With a forced update, reconcileTranscriptionProvider and openFirstWindow still run as steps
    // but call no part.
    release->forced = true;
    account->loggedIn = true;
    // The guide counts as already shown, so no alert is offered later.
    platform::Defaults::standard().set(LXDidShowAccessibilityGuideDefaultsKey, true);
    delegate->applicationDidFinishLaunching();
    const QStringList tail =
        journal.entries.mid(journal.entries.indexOf(QStringLiteral("configureLaunchAtLogin")));
    EXPECT_EQ(tail,
              QStringList({"configureLaunchAtLogin", "presence.loginItem", "reconcileTranscriptionProvider",
                           "openFirstWindow", "scheduleSignInWindow"}));
    journal.entries.clear();
    // Past the moments the guide and the sign-in window would have come.
    runEventsUntil([] { return false; }, 1500);
    EXPECT_EQ(journal.entries, QStringList());
}

TEST_F(Launch, FirstWindowFollowsMemberModeAndTaskbarPresence) {
    const struct {
        bool member;
        bool shownInTaskbar;
        const char *expected; // nullptr: no window
    } cases[] = {
        {true, true, "menu.showOverview"},
        {true, false, nullptr},
        {false, false, "menu.showModels"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "member " << c.member << " taskbar " << c.shownInTaskbar);
        // Resets home between cases so defaults and files from one case do not carry over into the
        // next.
        testsupport::resetHome();
        journal.entries.clear();
        platform::Defaults::standard().set(LXShowApplicationInDockDefaultsKey, c.shownInTaskbar);
        auto delegate = makeDelegate();
        account->member = c.member;
        delegate->applicationDidFinishLaunching();
        const qsizetype at = journal.entries.indexOf(QStringLiteral("openFirstWindow"));
        ASSERT_GE(at, 0);
        // When no window opens, the next entry is the sign-in scheduling step.
        EXPECT_EQ(journal.entries.value(at + 1),
                  c.expected ? QString::fromLatin1(c.expected) : QStringLiteral("scheduleSignInWindow"));
    }
}

// A second launch asks through the activation socket. With nothing open to bring
// forward, the Control Center opens on its overview, whatever the taskbar setting: on a
// desktop without a tray host there is no other way back in. Only a window a user works in
// counts: not the capsule, nor the tray icon's docked window, a popup or a tool window.
TEST_F(Launch, ASecondLaunchWithNoWindowOpenOpensTheOverview) {
    // Makes a factory for a top-level widget with the given flags, so each case opens its own
    // window only after launch.
    const auto window = [](Qt::WindowFlags flags) {
        return [flags] { return std::make_unique<QWidget>(nullptr, flags); };
    };
    const struct {
        const char *name;
        bool shownInTaskbar;
        bool capsuleShown;
        // The window shown besides; null for none.
        std::function<std::unique_ptr<QWidget>()> open;
        QStringList expected;
    } cases[] = {
        {"nothing open", true, false, {}, {"menu.showOverview"}},
        {"nothing open, no taskbar entry", false, false, {}, {"menu.showOverview"}},
        {"only the capsule", false, true, {}, {"menu.showOverview"}},
        // The flags Qt gives its XEmbed tray icon.
        {"the tray icon's window",
         true,
         false,
         window(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint),
         {"menu.showOverview"}},
        {"a popup", true, false, window(Qt::Popup), {"menu.showOverview"}},
        {"a tool window", true, false, window(Qt::Tool), {"menu.showOverview"}},
        {"a window open", true, false, window(Qt::Window), {}},
        {"a dialog open", true, false, window(Qt::Dialog), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        platform::Defaults::standard().set(LXShowApplicationInDockDefaultsKey, c.shownInTaskbar);
        // Neither the guide nor the sign-in window comes later to open a window of its own.
        platform::Defaults::standard().set(LXDidShowAccessibilityGuideDefaultsKey, true);
        auto delegate = makeDelegate();
        // Signed in, so no sign-in window is opened later.
        account->loggedIn = true;
        delegate->applicationDidFinishLaunching();
        const std::unique_ptr<QWidget> shown = c.open ? c.open() : nullptr;
        if (shown)
            shown->show();
        if (c.capsuleShown)
            delegate->hud()->showResult(QStringLiteral("未检测到语音"));
        journal.entries.clear();

        // A separate process makes the second launch, connecting to the running delegate's
        // activation socket with the "activate" argument.
        QProcess secondLaunch;
        secondLaunch.start(QStringLiteral(BRINDLECOVE_INSTANCE_LOCK_HOLDER),
                           {QStringLiteral("activate"), LXInstanceActivationServer::defaultSocketPath()});
        runEventsUntil([&] { return secondLaunch.state() == QProcess::NotRunning; });
        EXPECT_EQ(secondLaunch.exitCode(), 0);
        // Only menu entries are compared, as these are what show whether a window opened.
        EXPECT_EQ(journal.entries.filter(QStringLiteral("menu.")).join(u',').toStdString(),
                  c.expected.join(u',').toStdString());
        // Terminating releases the lock and the socket so the next case can launch again.
        delegate->applicationWillTerminate();
    }
}

TEST_F(Launch, StopsAfterTheLockWhenItIsNotAcquired) {
    const struct {
        const char *name;
        std::function<void()> prepare;
        int exitStatus;
        QString logLine; // a prefix; empty: nothing logged about the lock
    } cases[] = {
        {"another instance holds it", [] {}, 0, {}},
        {"a link at the lock file's place",
         [] {
             // The lock file's folder must exist for the link to be made at the lock path.
             QDir().mkpath(QFileInfo(LXInstanceLock::defaultLockFilePath()).absolutePath());
             QFile::link(QDir::tempPath(), LXInstanceLock::defaultLockFilePath());
         },
         1,
         QStringLiteral("Brindlecove instance lock failed: com.quolmar.brindlecove.instance-lock 2: "
                        "无法打开 Brindlecove 单实例锁文件。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        journal.entries.clear();
        {
            std::lock_guard lock(logMutex);
            logLines.clear();
        }
        LXInstanceLock other(LXInstanceLock::defaultLockFilePath());
        // Only the first case holds the lock with `other`; in the second the lock fails because of
        // the link alone.
        if (c.exitStatus == 0) {
            ASSERT_TRUE(other.tryAcquire());
        }
        c.prepare();
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        // Launch stops right after the lock step: no other step runs and no coordinator is made.
        EXPECT_EQ(journal.entries, QStringList{QStringLiteral("acquireInstanceLock")});
        EXPECT_EQ(terminationRequests, QList<int>{c.exitStatus});
        terminationRequests.clear();
        EXPECT_EQ(delegate->instanceLock(), nullptr);
        EXPECT_FALSE(delegate->pipelineCoordinator());
        const QStringList lines = logged();
        const bool lockLine = std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.startsWith(QStringLiteral("Brindlecove instance lock failed"));
        });
        EXPECT_EQ(lockLine, !c.logLine.isEmpty());
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                return line.startsWith(c.logLine);
            })) << lines.join(QLatin1Char('\n')).toStdString();
        }
        // The guide step never ran, so its default was never written.
        EXPECT_FALSE(platform::Defaults::standard().hasStoredValue(LXDidShowAccessibilityGuideDefaultsKey));
    }
}

TEST_F(Launch, HandlersReachTheirPartsAndAFailedHistoryWriteIsLoggedWithTheRecordKept) {
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    journal.entries.clear();

    LXHUDWindow *hud = delegate->hud();
    ASSERT_TRUE(hud);
    // Each HUD control and handler goes to its part; the persistent dismiss handler unregisters
    // the Escape shortcut.
    hud->hudView()->cancelButton()->click();
    hud->hudView()->finishButton()->click();
    hud->transientExpirationHandler();
    hud->persistentDismissHandler();
    platform::NotificationCenter::defaultCenter().post(LXSettingsChangedNotification);
    platform::NotificationCenter::defaultCenter().post(
        LXRecoveryTaskRetryRequestedNotification, nullptr,
        {{QStringLiteral("sessionIdentifier"), QStringLiteral("S-RETRY")}});
    EXPECT_EQ(journal.entries,
              QStringList({"session.cancel", "session.finish", "session.transientExpired",
                           "shortcuts.unregisterEscape",
                           // The settings changed: the shortcut first, then
                           // the menu that shows its name, then the engines.
                           "shortcuts.setup", "menu.retitle", "menu.refreshLevels", "menu.refreshOutputModes",
                           "engines.reconcile 1", "session.retry S-RETRY"}));

    // A dictation ends: the history shows it at once, and its file is written on another
    // thread after the handler returned.
    LXHistoryStore &history = LXHistoryStore::sharedStore();
    history.waitUntilLoaded();
    const auto coordinator = delegate->pipelineCoordinator();
    const auto endDictation = [&] {
        const LXPipelineSession session = coordinator->beginRecordingInRawMode(true);
        EXPECT_TRUE(coordinator->attachHistoryContext(
            std::make_shared<LXPipelineHistoryContext>(QStringLiteral("openai"), QStringLiteral("whisper-1"),
                                                       QString(), QString(), QString(), QString()),
            session));
        EXPECT_TRUE(coordinator->failSession(session, nullptr));
        return session;
    };
    const auto inHistory = [&](const LXPipelineSession &session) {
        const auto records = history.records();
        return std::any_of(records.begin(), records.end(), [&](const LXHistoryRecord &record) {
            return record.sessionIdentifier() == session.identifierString();
        });
    };
    std::promise<void> writeMayEnd;
    std::atomic<bool> writeEnded = false, writtenOnTheMainThread = false;
    // Runs inside the history file's atomic write: it records whether the write is on the main
    // thread, then holds the write until the test lets it end.
    platform::setAtomicWriteInterruptionForTesting([&, mayEnd = writeMayEnd.get_future().share()] {
        writtenOnTheMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        // Bounded, so that a write on the main thread cannot hold the test for good.
        mayEnd.wait_for(std::chrono::seconds(2));
        writeEnded = true;
    });
    const LXPipelineSession written = endDictation();
    // The record is already in history while its write is still held, so the handler returned
    // before the file was written.
    EXPECT_FALSE(writeEnded);
    EXPECT_TRUE(inHistory(written));
    writeMayEnd.set_value();
    // Waits for the now-released write to finish before the hook is removed and the results are
    // read.
    history.waitForWrites();
    platform::setAtomicWriteInterruptionForTesting({});
    EXPECT_TRUE(writeEnded);
    EXPECT_FALSE(writtenOnTheMainThread);

    // Another ends while the disk is full: the history keeps it and the log says why.
    journal.entries.clear();
    LXPipelineSession session;
    {
        // Writes larger than the tiny limit fail within this scope, so the history append fails
        // while the record stays in memory.
        ScopedFileSizeLimit diskFull(1);
        session = endDictation();
        history.waitForWrites();
    }
    // The metrics handler still ran for the failed write.
    EXPECT_EQ(journal.entries, QStringList{QStringLiteral("session.persistMetrics")});
    const QStringList lines = logged();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line == QStringLiteral("Brindlecove history append failed: 无法写入历史记录临时文件。");
    })) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(inHistory(session));

    // Once the delegate is gone, the handlers it gave away do nothing.
    delegate.reset();
    journal.entries.clear();
    const LXPipelineSession later = coordinator->beginRecordingInRawMode(true);
    coordinator->failSession(later, nullptr);
    EXPECT_EQ(journal.entries, QStringList());
}

TEST_F(Launch, TheControlCenterReachesShortcutsPresenceStylesAndTheDeveloperPageThroughTheDelegate) {
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    journal.entries.clear();
    LXControlCenterActionTarget *target = delegate.get();
    // Each capability is the delegate itself seen through another action interface; all four must
    // be present.
    auto *shortcuts = LXControlCenterCapability<LXControlCenterShortcutActions>(target);
    auto *presence = LXControlCenterCapability<LXControlCenterPresenceActions>(target);
    auto *styles = LXControlCenterCapability<LXControlCenterPolishStyleActions>(target);
    auto *links = LXControlCenterCapability<LXControlCenterDeveloperLinkActions>(target);
    ASSERT_TRUE(shortcuts && presence && styles && links);
    shortcuts->beginShortcutCapture();
    EXPECT_TRUE(shortcuts->canRegisterShortcut(40, 4096));
    // The new shortcut's name reaches the menu once capture ends.
    shortcuts->endShortcutCapture();
    presence->setShowsApplicationInDock(false);
    EXPECT_TRUE(presence->setLaunchesAtLogin(false, nullptr));
    // The polish level reaches the menu as a level selection with the same tag.
    styles->selectPolishLevel(2);
    styles->selectCustomPolishStyle(QStringLiteral("s1"));
    EXPECT_EQ(journal.entries,
              QStringList({"shortcuts.beginCapture", "shortcuts.probe 40 4096", "shortcuts.endCapture",
                           "menu.retitle", "presence.showInTaskbar 0", "presence.setLoginItem 0",
                           "menu.selectLevel 2", "menu.selectCustom s1"}));
    // The page the classic windows' footer link opens.
    links->openDeveloperLink();
    // openWebPage was replaced by the fixture, so the developer link is recorded instead of being
    // opened.
    EXPECT_EQ(openedPages, QList<QUrl>{QUrl(LXDeveloperLinkAddress())});
}

// A silent cue player: the cue timing is the scheduler's, no sound needs to play.
struct SilentCues : platform::CuePlayer {
    void play(const QUrl &, double) override {}
    void beep() override {}
};

std::vector<float> tone(int seconds) {
    // 48000 samples for each second; tone(3) gives 144000 samples of a 440 Hz sine at amplitude
    // 0.3.
    std::vector<float> samples(size_t(48000 * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    return samples;
}

TEST_F(Launch, QuittingDuringARecordingRestoresTheVolumeStopsTheCaptureAndTheHelpersBeforeTheLock) {
    // The in-memory keychain lets the keys below be stored; the saved one is put back at the end,
    // and the process cache is cleared both times so no stale credential leaks between tests.
    const auto savedKeychain = platform::Keychain::standard();
    platform::Keychain::setStandard(std::make_shared<platform::InMemoryKeychain>());
    LXCredentialStore::sharedStore().clearProcessCache();
    platform::Defaults &d = platform::Defaults::standard();
    d.set(LXTranscribeProviderDefaultsKey, QStringLiteral("openai"));
    d.set(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1"));
    d.set(LXChatProviderDefaultsKey, QStringLiteral("deepseek"));
    d.set(LXSystemVolumeDuckingEnabledDefaultsKey, true);
    ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider(
        QStringLiteral("sk-t"), QStringLiteral("openai"), LXProviderCredentialPurposeTranscribe));
    ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider(
        QStringLiteral("sk-c"), QStringLiteral("deepseek"), LXProviderCredentialPurposeChat));
    auto volume = std::make_shared<doubles::FakeOutputVolume>();
    // The speaker starts at 0.8, the level it must be back at once the dictation is torn down.
    volume->addDevice(QStringLiteral("speaker"), 1, 0.8f);
    volume->defaultDevice = QStringLiteral("speaker");
    // Time moves only when the test advances it, so ducking happens at a step the test chooses.
    testsupport::ManualScheduler clock;
    // Its own store: the shared one registers its defaults once per process, when first made.
    LXHistoryStore history(QDir(testsupport::homeDirectory()).filePath(QStringLiteral("history.json")), d);

    makeSession = [&](AppDelegate &delegate) {
        // A real dictation part replaces the journalling Session, with the audio, volume, clock,
        // cues and history given here.
        return std::make_unique<LXDictationSessionPart>(delegate, [&](LXDictationDependencies &deps) {
            deps.makeAudioInput = [] {
                return std::make_unique<platform::SignalAudioInput>(tone(3), 1, 48000);
            };
            deps.volumeControls = volume;
            deps.scheduler = &clock;
            deps.cuePlayer = std::make_shared<SilentCues>();
            deps.historyStore = &history;
        });
    };
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    auto *part = static_cast<LXDictationSessionPart *>(delegate->parts().session.get());
    // What the helpers find when they are stopped.
    engines->onStop = [&] {
        return QStringLiteral("volume %1, capture %2")
            .arg(double(volume->level(QStringLiteral("speaker"))))
            .arg(part->controller()->isCaptureRunning() ? "running" : "stopped");
    };
    engines->lock = delegate->instanceLock();

    delegate->toggleRecording();
    ASSERT_TRUE(part->controller());
    ASSERT_TRUE(runUntil([&] { return part->controller()->isCaptureRunning(); }));
    // Advancing the clock lets ducking run, which lowers the speaker from 0.8 to 0.15.
    clock.advance(1);
    EXPECT_FLOAT_EQ(volume->level(QStringLiteral("speaker")), 0.15f);
    ASSERT_FALSE(part->controller()->activeSession().isNull());

    journal.entries.clear();
    delegate->applicationWillTerminate();
    // The real part writes no session entry; by the time the helpers stop, the volume is back at
    // 0.8, capture has ended and the lock is still held.
    EXPECT_EQ(journal.entries, QStringList({"tearDownDictation", "stopManagedLocalEngines",
                                            "engines.stop (lock held): volume 0.8, capture stopped",
                                            "stopAnsweringOtherLaunches", "releaseInstanceLock"}));
    EXPECT_EQ(delegate->pipelineCoordinator()->state(), LXPipelineState::Cancelled);
    // Cancelled without a record: nothing reached the history.
    EXPECT_FALSE(QFile::exists(LXHistoryStore::defaultHistoryFilePath()));
    EXPECT_TRUE(history.records().isEmpty());
    EXPECT_FALSE(delegate->instanceLock()->isAcquired());

    delegate.reset();
    platform::Keychain::setStandard(savedKeychain);
    LXCredentialStore::sharedStore().clearProcessCache();
}

TEST_F(Launch, TheControlCenterReachesTheConnectionTestsAndComparisonsThroughTheDelegate) {
    auto delegate = makeDelegate();
    auto *tests = LXControlCenterCapability<LXControlCenterConnectionTestActions>(delegate.get());
    ASSERT_NE(tests, nullptr);
    // Input errors answer before anything is sent.
    platform::Error chatError;
    // A key of one space is treated as empty, so the check fails with a message before any request
    // is made.
    EXPECT_FALSE(tests->testChatConnectionWithProvider("deepseek", " ", "", "deepseek-chat", &chatError));
    EXPECT_EQ(chatError.message, "请先填写润色 Key。");
    platform::Error transcribeError;
    EXPECT_FALSE(
        tests->testTranscribeConnectionWithProvider("openai", "", "", "whisper-1", &transcribeError));
    EXPECT_EQ(transcribeError.message, "请先填写有效的转写 Key。");

    auto *actions = LXControlCenterCapability<LXControlCenterComparisonActions>(delegate.get());
    ASSERT_NE(actions, nullptr);

    std::optional<platform::Error> transcriptError;
    bool transcribed = false;
    actions->transcribePolishComparisonAudioURL(
        QDir(testsupport::homeDirectory()).filePath("gone.wav"),
        [&](const QString &, const std::optional<platform::Error> &error) {
            transcriptError = error;
            transcribed = true;
        });
    ASSERT_TRUE(runUntil([&] { return transcribed; }));
    ASSERT_TRUE(transcriptError);
    EXPECT_EQ(transcriptError->code, 404);

    // No application was in front yet: the scene is the generic one, whose term is empty.
    const QString recording = QDir(testsupport::homeDirectory()).filePath("test.wav");
    QFile file(recording);
    // An empty recording is enough, since the answer below is that the provider does not support
    // this comparison.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QList<LXRecognitionComparisonResult> results;
    bool compared = false;
    actions->runRecognitionComparisonWithProvider(
        "openai", recording, nullptr,
        [&](const QList<LXRecognitionComparisonResult> &list, const std::optional<platform::Error> &) {
            results = list;
            compared = true;
        });
    ASSERT_TRUE(runUntil([&] { return compared; }));
    // Four results, each carrying the same unsupported-provider error; the first is for the
    // generic scene.
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results[0].scene, "");
    EXPECT_EQ(results[0].error, "该渠道不支持此对比测试。");
}

} // namespace
