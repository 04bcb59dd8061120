/*
 * Checks the guide that offers to turn on the desktop's accessibility bus. Most tests wire the
 * guide to a fake bus whose state and enable outcome the test sets. Its presenter records each
 * alert's four texts and answers at once with a preset choice, so one present call finishes the
 * whole exchange. These tests check that the launch offer is scheduled after a delay and recorded
 * in the defaults, and what each choice does to the bus, the problem list, the capsule and the
 * enable announcement. The last tests use the real alert presenter to check that its alert blocks
 * no other window, is reused while shown, is replaced once answered, and renders in light and
 * dark.
 */
#include "app/LXAccessibilityGuide.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCConfirmationAlert.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The desktop's switch, with the answers a test chooses.
struct FakeBus : platform::AccessibilityBus {
    // The bus state the guide reads; enable sets it, and tests set it directly to start with the
    // switch already on.
    bool enabled = false;
    // When false, enable fails with the problem text the tests later expect in the problem list,
    // and enabled stays unchanged.
    bool canEnable = true;
    // Counts every enable attempt, successful or not, so a test can tell that nothing was tried.
    int enableCalls = 0;
    bool isEnabled() override { return enabled; }
    bool enable(QString *problem) override {
        ++enableCalls;
        if (!canEnable) {
            *problem = QStringLiteral("cannot here");
            return false;
        }
        enabled = true;
        return true;
    }
};

// Shared by presenter and test: the test sets the choice before presenting and reads the recorded
// alerts and problems afterwards.
struct Answers {
    LXAccessibilityGuidePresenter::Choice choice = LXAccessibilityGuidePresenter::Choice::Later;
    QStringList alerts;
    QStringList problems;
};

struct FakePresenter : LXAccessibilityGuidePresenter {
    explicit FakePresenter(Answers &answers) : answers(answers) {}
    void presentGuideAlert(const QString &message, const QString &informativeText, const QString &openTitle,
                           const QString &laterTitle, std::function<void(Choice)> answer) override {
        // The four texts are joined with a bar in this order, so a single string comparison checks
        // them all.
        answers.alerts << QStringList{message, informativeText, openTitle, laterTitle}.join(QLatin1Char('|'));
        // Answering before returning makes the exchange synchronous, so effects can be checked
        // right after present.
        answer(answers.choice);
    }
    void showProblem(const QString &line) override { answers.problems << line; }
    Answers &answers;
};

// Members are built in declaration order, so bus, answers and capsule exist before the guide
// receives references to them. The capsule callback captures this, so a Guide is built in place
// and never copied.
struct Guide {
    FakeBus bus;
    Answers answers;
    QStringList capsule;
    LXAccessibilityGuide guide{bus, std::make_unique<FakePresenter>(answers),
                               [this](const QString &text) { capsule << text; }};
};

// Lets the delayed alert fire, if one was scheduled.
void runEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    // Keeps processing events, timers included, until the time has passed, whether or not anything
    // fires.
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool guideFlag() {
    // An unset flag counts as not yet shown.
    return platform::Defaults::standard().boolean(LXDidShowAccessibilityGuideDefaultsKey).value_or(false);
}

TEST(AccessibilityGuide, IsOfferedOnceAndOnlyWhileTheSwitchIsOff) {
    const struct {
        const char *name;
        bool flagBefore;
        bool enabled;
        int alerts;
        bool flagAfter;
    } cases[] = {
        {"first launch without the switch", false, false, 1, true},
        {"already offered", true, false, 0, true},
        {"switch already on", false, true, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty QVariant leaves the flag unset. The third case depends on this: the first case
        // leaves the flag true, and the third expects it false afterwards.
        platform::Defaults::standard().set(LXDidShowAccessibilityGuideDefaultsKey,
                                           c.flagBefore ? QVariant(true) : QVariant());
        Guide g;
        g.bus.enabled = c.enabled;
        // With the switch already on, nothing is scheduled and the flag stays unset, so a later
        // launch with the switch off still offers the guide.
        g.guide.showIfNeeded();
        // The flag is stored at once; the alert follows later.
        EXPECT_EQ(guideFlag(), c.flagAfter);
        EXPECT_TRUE(g.answers.alerts.isEmpty());
        // Waiting 300 ms past the launch delay gives the scheduled alert time to fire.
        runEventsFor(LXAccessibilityGuide::kLaunchDelayMs + 300);
        EXPECT_EQ(g.answers.alerts.size(), c.alerts);
        // The presenter answers Later by default, so no case tries to enable the bus.
        EXPECT_EQ(g.bus.enableCalls, 0);
    }
}

// Counts the announcements that the program turned the bus on.
struct BusAnnouncements {
    // Each enable announcement posted to the default center raises count; the observer is
    // registered with owner as its context.
    BusAnnouncements() {
        platform::NotificationCenter::defaultCenter().addObserver(
            platform::AccessibilityBusDidEnableNotification, {}, &owner,
            [this](const platform::Notification &) { ++count; });
    }
    QObject owner;
    int count = 0;
};

// Each choice shows what came of it: the capsule's line and an announcement when the switch
// went on, the problem when it could not.
TEST(AccessibilityGuide, ChangesNothingUnlessTheButtonIsClicked) {
    const QStringList switchOn{QStringLiteral("辅助功能权限已开启")};
    const struct {
        const char *name;
        LXAccessibilityGuidePresenter::Choice choice;
        bool canEnable;
        int enableCalls;
        QStringList problems;
        QStringList capsule;
    } cases[] = {
        {"later", LXAccessibilityGuidePresenter::Choice::Later, true, 0, {}, {}},
        {"open, switch turned on",
         LXAccessibilityGuidePresenter::Choice::OpenSettings,
         true,
         1,
         {},
         switchOn},
        {"open, switch unavailable",
         LXAccessibilityGuidePresenter::Choice::OpenSettings,
         false,
         1,
         {QStringLiteral("cannot here")},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the guide so that an announcement made during present is counted.
        BusAnnouncements announced;
        Guide g;
        g.answers.choice = c.choice;
        g.bus.canEnable = c.canEnable;
        // The switch starts off, so present(false) shows the alert, and the fake presenter answers
        // it before present returns.
        g.guide.present(false);
        ASSERT_EQ(g.answers.alerts.size(), 1);
        EXPECT_EQ(g.answers.alerts.constFirst(),
                  QStringLiteral(
                      "请开启 Brindlecove 的辅助功能权限|"
                      "Brindlecove 需要辅助功能权限，才能在语音处理完成后自动回到原来的输入框并粘贴文字。\n\n"
                      "点击“开启辅助功能总线”，Brindlecove 会开启桌面的辅助功能总线（AT-SPI）。"
                      "开启后建议退出并重新打开 Brindlecove 和要输入文字的应用。|开启辅助功能总线|稍后"));
        EXPECT_EQ(g.bus.enableCalls, c.enableCalls);
        EXPECT_EQ(g.answers.problems, c.problems);
        EXPECT_EQ(g.capsule, c.capsule);
        // There is one announcement per switch actually turned on, matching the capsule lines: one
        // when enabling succeeds, none for later or for a failed attempt.
        EXPECT_EQ(announced.count, c.capsule.size());
    }
}

TEST(AccessibilityGuide, WithTheSwitchOnOnlyAForcedGuideSaysSoInTheCapsule) {
    for (const bool force : {false, true}) {
        Guide g;
        g.bus.enabled = true;
        // With the switch on, no alert appears either way, and only a forced request reports the
        // state in the capsule.
        g.guide.present(force);
        EXPECT_TRUE(g.answers.alerts.isEmpty());
        EXPECT_EQ(g.capsule, force ? QStringList{QStringLiteral("辅助功能权限已开启")} : QStringList());
    }
}

TEST(AccessibilityGuide, TheSettingsActionTurnsTheSwitchOnWhateverItsState) {
    Guide g;
    g.bus.enabled = true;
    // Enable is called even though the bus is already on, and no alert is shown first.
    g.guide.openSettingsDirectly();
    EXPECT_EQ(g.bus.enableCalls, 1);
    EXPECT_TRUE(g.answers.alerts.isEmpty());
    EXPECT_EQ(g.capsule, QStringList{QStringLiteral("辅助功能权限已开启")});

    g.bus.enabled = false;
    g.bus.canEnable = false;
    // A failed attempt shows its problem and adds no capsule line, so the count stays at the one
    // line from the first call.
    g.guide.openSettingsDirectly();
    EXPECT_EQ(g.answers.problems, QStringList{QStringLiteral("cannot here")});
    EXPECT_EQ(g.capsule.size(), 1);
}

// The alerts of the real presenter on screen now.
QList<QDialog *> shownAlerts() {
    QList<QDialog *> alerts;
    // Only visible dialogs count: an answered alert is hidden at once but may still exist until
    // its deferred deletion runs.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            alerts << dialog;
    return alerts;
}

QAbstractButton *buttonTitled(QWidget *alert, const QString &title) {
    // Returns the first button whose text equals the title exactly, or null when none does.
    for (QAbstractButton *button : alert->findChildren<QAbstractButton *>())
        if (button->text() == title)
            return button;
    return nullptr;
}

// A click as the window system delivers it to a window, where Qt holds it back from windows
// that a modal window blocks.
void clickInWindow(QWidget *window, const QPoint &at) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press holds the left button, and the release reports no button held, as after a real
        // release.
        QMouseEvent event(type, QPointF(at), QPointF(window->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // Sending to the QWindow instead of the widget lets Qt's modal blocking apply, so the
        // click reaches the widget only if no modal window blocks it. The widget must be shown,
        // since windowHandle gives null before that.
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    }
}

// The guide's alert as the launch shows it: the toolkit's alert in a window of its own that
// blocks nothing. While it is up, another window takes a click, the tray's menu opens and its
// item takes a click, and asking for the guide again brings the same alert forward.
TEST(AccessibilityGuideAlert, BlocksNeitherTheOtherWindowsNorTheTrayMenu) {
    FakeBus bus;
    // The real presenter without a capsule callback; only what appears on screen is checked.
    LXAccessibilityGuide guide(bus, LXAccessibilityGuidePresenter::makeAlertPresenter(), {});
    QWidget other;
    other.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("按钮"), &other);
    button->setGeometry(20, 20, 120, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    QMenu trayMenu;
    QAction *item = trayMenu.addAction(QStringLiteral("概览"));
    int chosen = 0;
    QObject::connect(item, &QAction::triggered, [&] { ++chosen; });

    struct {
        bool ran = false;
        QWidget *modal = nullptr;
        QWindow *modalWindow = nullptr;
        qsizetype alerts = 0;
        bool toolkitAlert = false;
        int clicks = 0;
        int chosen = 0;
        qsizetype alertsAfterSecondRequest = 0;
    } seen;
    // Looked at from inside the event loop, where a modal alert would be running its own.
    QTimer::singleShot(0, [&] {
        // The timer was scheduled before present, so it fires in the first event loop that runs.
        // Had the alert been modal, that would be the alert's own loop, and the checks below would
        // find it as the active modal widget.
        seen.ran = true;
        const QList<QDialog *> alerts = shownAlerts();
        seen.alerts = alerts.size();
        // With no alert, seen keeps its zeros and the expectations after the wait fail.
        if (alerts.isEmpty())
            return;
        seen.toolkitAlert = qobject_cast<LXCCAlert *>(alerts.front()) != nullptr;
        seen.modal = QApplication::activeModalWidget();
        seen.modalWindow = QGuiApplication::modalWindow();
        clickInWindow(&other, button->geometry().center());
        // The menu is popped up before the click, because the click is sent to its window.
        trayMenu.popup(QPoint(300, 300));
        clickInWindow(&trayMenu, trayMenu.actionGeometry(item).center());
        seen.clicks = clicks;
        seen.chosen = chosen;
        // Asking again while the alert is up brings the same alert forward instead of adding a
        // second one.
        guide.present(true);
        seen.alertsAfterSecondRequest = shownAlerts().size();
        // Answering later closes the alert, which ends the wait below without enabling the bus.
        if (QAbstractButton *later = buttonTitled(alerts.front(), QStringLiteral("稍后")))
            later->click();
    });
    guide.present(false);
    // Waits both for the timer's checks to run and for the alert to close.
    ASSERT_TRUE(runUntil([&] { return seen.ran && shownAlerts().isEmpty(); }));
    EXPECT_EQ(seen.alerts, 1);
    EXPECT_TRUE(seen.toolkitAlert);
    EXPECT_EQ(seen.modal, nullptr);
    EXPECT_EQ(seen.modalWindow, nullptr);
    EXPECT_EQ(seen.clicks, 1);
    EXPECT_EQ(seen.chosen, 1);
    EXPECT_EQ(seen.alertsAfterSecondRequest, 1);
    EXPECT_EQ(bus.enableCalls, 0);

    // The first button keeps its promise.
    guide.present(false);
    ASSERT_EQ(shownAlerts().size(), 1);
    QAbstractButton *open = buttonTitled(shownAlerts().front(), QStringLiteral("开启辅助功能总线"));
    ASSERT_NE(open, nullptr);
    // Clicking open answers the alert, and the bus is enabled by the time the alert is gone.
    open->click();
    EXPECT_TRUE(runUntil([&] { return shownAlerts().isEmpty(); }));
    EXPECT_EQ(bus.enableCalls, 1);
}

// An answered alert is only hidden until its deferred deletion runs: asking again at once,
// before any event is processed, shows a new alert whose buttons keep their promises.
TEST(AccessibilityGuideAlert, AskingAgainRightAfterLaterShowsTheAlertAgain) {
    FakeBus bus;
    LXAccessibilityGuide guide(bus, LXAccessibilityGuidePresenter::makeAlertPresenter(), {});
    guide.present(false);
    ASSERT_EQ(shownAlerts().size(), 1);
    QDialog *first = shownAlerts().front();
    // The click hides the first alert at once, though it is not deleted yet.
    buttonTitled(first, QStringLiteral("稍后"))->click();
    ASSERT_TRUE(shownAlerts().isEmpty());

    guide.present(false);
    ASSERT_EQ(shownAlerts().size(), 1);
    QDialog *second = shownAlerts().front();
    // The hidden first alert is not reused; a new one is created.
    EXPECT_NE(second, first);
    buttonTitled(second, QStringLiteral("开启辅助功能总线"))->click();
    // The new alert's open button enables the bus without waiting for an event loop turn.
    EXPECT_EQ(bus.enableCalls, 1);
    EXPECT_TRUE(shownAlerts().isEmpty());
    // Both answered alerts were left to a deletion that no event loop of this test runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The alert and the problem alert in both appearances, as PNG in $BRINDLECOVE_RENDER_DIR.
TEST(AccessibilityGuideAlert, RendersInTheToolkitLookLightAndDark) {
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "BRINDLECOVE_RENDER_DIR is not set";
    // The appearance in effect before the test is restored after both renders.
    const platform::AppearanceMode previous = platform::applicationAppearance();
    for (const bool dark : {false, true}) {
        LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
        FakeBus bus;
        // A failing enable makes the open button produce the problem alert for the second
        // screenshot.
        bus.canEnable = false;
        LXAccessibilityGuide guide(bus, LXAccessibilityGuidePresenter::makeAlertPresenter(), {});
        guide.present(false);
        ASSERT_EQ(shownAlerts().size(), 1);
        QDialog *alert = shownAlerts().front();
        alert->grab().save(
            QDir(folder).filePath(QStringLiteral("accessibility-guide-%1.png")
                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        buttonTitled(alert, QStringLiteral("开启辅助功能总线"))->click();
        // The problem alert appears only after events are processed, as a new dialog distinct from
        // the answered one.
        ASSERT_TRUE(runUntil([&] { return shownAlerts().size() == 1 && shownAlerts().front() != alert; }));
        shownAlerts().front()->grab().save(
            QDir(folder).filePath(QStringLiteral("accessibility-problem-%1.png")
                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
    LXCCSetAppearanceMode(previous);
}

} // namespace
