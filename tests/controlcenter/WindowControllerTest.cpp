/*
 * Checks the control center window controller: which pages it builds and when, how showPage maps
 * requests to pages and marks sidebar items, when notifications or activation rebuild pages, and
 * how the layout follows the window size. Pages are held through QPointer, so a page that a
 * rebuild deletes reads as null, and deferred deletes are flushed before the checks. The two
 * helpers scan every registered page and every nav item, so each check pins exactly one shown page
 * and one active item.
 */
#include "ControlCenterTestSupport.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/speedtest/LXCCSpeedtestControlCenterPage.h"
#include "controlcenter/speedtest/LXCCSpeedtestPage.h"
#include "kit/LXCCIconView.h"
#include "kit/LXCCNavItemView.h"
#include "kit/LXCCPalette.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXMetricsFile.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXSettingsKeys.h"
#include "settings/LXSettingsNotifications.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using cctest::Harness;
using cctest::RecordingTarget;

// A page counts as visible when it is not explicitly hidden, whatever the window's own state.
QStringList visiblePages(LXControlCenterWindowController &controller) {
    QStringList visible;
    for (const QString &identifier : controller.registeredPageIdentifiers())
        if (!controller.page(identifier)->isHidden())
            visible << identifier;
    return visible;
}

// Lists every nav item marked active.
QStringList activeItems(const LXControlCenterWindowController &controller) {
    QStringList active;
    const auto items = controller.navItems();
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it.value()->active())
            active << it.key();
    return active;
}

// Only the overview is built with the window. Every identifier is still registered with a base
// page under the content view, and that base page carries the title until the page is built on
// demand.
TEST(ControlCenterWindow, ConstructionShowsTheOverviewAndBuildsAPageWhenItIsAskedFor) {
    Harness h;
    LXControlCenterWindowController &c = *h.controller;
    // Only the page shown is built with the window.
    QStringList built;
    // Direct children of the content view are matched by object name against the page identifiers.
    for (const QWidget *view : c.contentView()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (LXCCPageIdentifiers().contains(view->objectName()))
            built << view->objectName();
    EXPECT_EQ(built, QStringList{QStringLiteral("overview")});
    EXPECT_EQ(c.window()->windowTitle(), QStringLiteral("Brindlecove 控制中心"));
    // 980×620 is both the opening size and the minimum.
    EXPECT_EQ(c.window()->size(), QSize(980, 620));
    EXPECT_EQ(c.window()->minimumSize(), QSize(980, 620));
    EXPECT_TRUE(c.window()->isVisible());
    QStringList registered = c.registeredPageIdentifiers();
    registered.sort();
    QStringList expected = LXCCPageIdentifiers();
    expected.sort();
    EXPECT_EQ(registered, expected);
    for (const QString &identifier : LXCCPageIdentifiers()) {
        SCOPED_TRACE(identifier.toStdString());
        EXPECT_EQ(c.page(identifier)->objectName(), identifier);
        EXPECT_EQ(c.page(identifier)->parentWidget(), c.contentView());
        EXPECT_NE(c.pageObject(identifier), nullptr);
    }
    EXPECT_EQ(c.currentPageIdentifier(), QStringLiteral("overview"));
    EXPECT_EQ(visiblePages(c), QStringList{QStringLiteral("overview")});
    EXPECT_EQ(activeItems(c), QStringList{QStringLiteral("overview")});
    // A page whose own page is not built yet shows the base page with its title.
    const auto *title = c.page(QStringLiteral("speedtest"))->findChild<QLabel *>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("测速记录"));
}

// shortcuts and accessibility lead to features, and unknown or empty identifiers fall back to the
// overview. rebuilt tells whether showing replaces the page that was there before: history and
// models are kept, the others are rebuilt on every show.
TEST(ControlCenterWindow, ShowPageRedirectsMarksItsItemAndRebuildsDynamicPagesAndTheSpeedTest) {
    Harness h;
    LXControlCenterWindowController &c = *h.controller;
    const struct {
        QString requested;
        QString shown;
        bool rebuilt;
    } cases[] = {
        {QStringLiteral("history"), QStringLiteral("history"), false},
        {QStringLiteral("shortcuts"), QStringLiteral("features"), true},
        {QStringLiteral("models"), QStringLiteral("models"), false},
        {QStringLiteral("accessibility"), QStringLiteral("features"), true},
        {QStringLiteral("nonsense"), QStringLiteral("overview"), true},
        {QString(), QStringLiteral("overview"), true},
        {QStringLiteral("speedtest"), QStringLiteral("speedtest"), true},
        {QStringLiteral("account"), QStringLiteral("account"), true},
        {QStringLiteral("polish-styles"), QStringLiteral("polish-styles"), true},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.requested.toStdString());
        // The QPointer goes null once a rebuild deletes the old page; the DeferredDelete flush
        // below makes that happen before the checks.
        QPointer<QWidget> before = c.page(step.shown);
        c.showPage(step.requested);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(c.currentPageIdentifier(), step.shown);
        EXPECT_EQ(visiblePages(c), QStringList{step.shown});
        // The account page is reached through the account button, not an item.
        EXPECT_EQ(activeItems(c),
                  step.shown == QLatin1String("account") ? QStringList() : QStringList{step.shown});
        // A rebuilt page is both deleted (null pointer) and replaced (a different object); a kept
        // page is the same object as before.
        EXPECT_EQ(before.isNull(), step.rebuilt);
        EXPECT_EQ(c.page(step.shown) != before.data(), step.rebuilt);
    }
}

// Dictations made while the window was closed or on another page: the speed-test page
// shows them when it is opened, keeping its filter.
TEST(ControlCenterWindow, TheSpeedTestPageShowsTheRecordsMadeWhileItWasOutOfSight) {
    Harness h;
    LXControlCenterWindowController &c = *h.controller;
    const QVariantMap row{{"time", "12-01 10:00:00"},
                          {"transcribeProvider", "openai"},
                          {"transcribeModel", "whisper-1"},
                          {"chatProvider", "deepseek"},
                          {"polishModel", "deepseek-chat"},
                          {"totalSeconds", 2.0},
                          {"status", "完成"}};
    // Opening the page builds it while there are no records yet, so the first figure reads 0 次.
    c.showPage(QStringLiteral("speedtest"));
    ASSERT_NE(LXControlCenterSpeedtestPage(c), nullptr);
    EXPECT_EQ(LXControlCenterSpeedtestPage(c)->figureTexts().value(0), QStringLiteral("0 次"));

    c.showPage(QStringLiteral("history"));
    // Two records are saved while another page is shown and three after the window closes; the
    // count expected later is 3, the size of the last save, not 5.
    ASSERT_TRUE(LXSaveMetricsRecords({row, row}));
    // close() returning true while the window stays usable: closing hides it rather than
    // destroying it.
    ASSERT_TRUE(c.window()->close());
    ASSERT_TRUE(LXSaveMetricsRecords({row, row, row}));
    // Lets any queued change notification arrive while the window is hidden.
    QApplication::processEvents();
    c.showPage(QStringLiteral("speedtest"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The flush removes the replaced speed-test page before its figure and the visible pages are
    // read.
    EXPECT_EQ(LXControlCenterSpeedtestPage(c)->figureTexts().value(0), QStringLiteral("3 次"));
    EXPECT_EQ(visiblePages(c), QStringList{QStringLiteral("speedtest")});
}

TEST(ControlCenterWindow, ActiveItemIconTakesTheAccentAndTheOthersTheSecondaryColour) {
    Harness h;
    h.controller->showPage(QStringLiteral("dictionary"));
    const auto items = h.controller->navItems();
    for (auto it = items.begin(); it != items.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const auto *icon = it.value()->findChild<LXCCIconView *>(QStringLiteral("icon"));
        ASSERT_NE(icon, nullptr);
        // Only the active item's icon takes the accent colour; every other item uses the secondary
        // text colour.
        EXPECT_EQ(icon->iconColor(),
                  it.key() == QLatin1String("dictionary") ? LXCCAccent() : LXCCSecondaryText());
    }
}

TEST(ControlCenterWindow, ClosingHidesAndShowPageBringsBackTheSameWindowAndPages) {
    Harness h;
    LXControlCenterWindowController &c = *h.controller;
    c.showPage(QStringLiteral("history"));
    QWidget *history = c.page(QStringLiteral("history"));
    QWidget *models = c.page(QStringLiteral("models"));
    // After closing, showPage shows the same window again and reuses the pages built before.
    ASSERT_TRUE(c.window()->close());
    EXPECT_FALSE(c.window()->isVisible());
    c.showPage(QStringLiteral("models"));
    EXPECT_TRUE(c.window()->isVisible());
    EXPECT_EQ(c.page(QStringLiteral("history")), history);
    EXPECT_EQ(c.page(QStringLiteral("models")), models);
    EXPECT_EQ(visiblePages(c), QStringList{QStringLiteral("models")});
}

TEST(ControlCenterWindow, MemberModeSendsTheModelsPageToTheOverview) {
    RecordingTarget target;
    target.state = {{QStringLiteral("loggedIn"), true},
                    {QStringLiteral("activeMode"), QStringLiteral("member")}};
    Harness h(&target);
    // In member mode a request for models lands on the overview.
    h.controller->showPage(QStringLiteral("models"));
    EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("overview"));
    // The target's state is read again at each showPage, so changing the map is enough to leave
    // member mode.
    target.state[QStringLiteral("activeMode")] = QStringLiteral("free");
    h.controller->showPage(QStringLiteral("models"));
    EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("models"));
    // Turning member mode on while the models page is shown moves to the overview.
    target.state[QStringLiteral("activeMode")] = QStringLiteral("member");
    // The chrome refresh both drops the models item and moves away from its page.
    h.controller->refreshMembershipChrome();
    EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("overview"));
    EXPECT_FALSE(h.controller->navItems().contains(QStringLiteral("models")));
}

TEST(ControlCenterWindow, ActivationRefreshWaitsForTheGuardMoment) {
    Harness h;
    LXControlCenterWindowController &c = *h.controller;
    // h.clock counts seconds: the guard ends 0.75 after now, so the first activation keeps the
    // page and the one at +0.76 rebuilds the overview as a new object.
    c.setSuppressActivationRefreshUntil(h.clock + 0.75);
    QPointer<QWidget> overview = c.page(QStringLiteral("overview"));
    c.applicationDidBecomeActive();
    EXPECT_EQ(c.page(QStringLiteral("overview")), overview.data());
    h.clock += 0.76;
    c.applicationDidBecomeActive();
    EXPECT_NE(c.page(QStringLiteral("overview")), overview.data());
    EXPECT_EQ(visiblePages(c), QStringList{QStringLiteral("overview")});
    // A hidden window refreshes nothing.
    c.window()->hide();
    overview = c.page(QStringLiteral("overview"));
    c.applicationDidBecomeActive();
    EXPECT_EQ(c.page(QStringLiteral("overview")), overview.data());
}

// While history is shown, neither change rebuilds the polish-styles or overview page. With its
// page shown, a style change rebuilds at once, while a history change waits for processEvents.
TEST(ControlCenterWindow, PolishStyleAndHistoryChangesRefreshOnlyTheirPagesWhileVisible) {
    Harness h;
    LXControlCenterWindowController &c = *h.controller;
    auto &center = platform::NotificationCenter::defaultCenter();
    QPointer<QWidget> styles = c.page(QStringLiteral("polish-styles"));

    c.showPage(QStringLiteral("history"));
    styles = c.page(QStringLiteral("polish-styles"));
    QPointer<QWidget> overview = c.page(QStringLiteral("overview"));
    center.post(LXPolishStyleDidChangeNotification);
    center.post(LXHistoryStoreDidChangeNotification);
    QApplication::processEvents();
    EXPECT_EQ(c.page(QStringLiteral("polish-styles")), styles.data());
    EXPECT_EQ(c.page(QStringLiteral("overview")), overview.data());

    c.showPage(QStringLiteral("polish-styles"));
    styles = c.page(QStringLiteral("polish-styles"));
    center.post(LXPolishStyleDidChangeNotification);
    EXPECT_NE(c.page(QStringLiteral("polish-styles")), styles.data());
    EXPECT_EQ(visiblePages(c), QStringList{QStringLiteral("polish-styles")});

    c.showPage(QStringLiteral("overview"));
    overview = c.page(QStringLiteral("overview"));
    center.post(LXHistoryStoreDidChangeNotification);
    EXPECT_EQ(c.page(QStringLiteral("overview")), overview.data()); // queued to the main thread
    QApplication::processEvents();
    EXPECT_NE(c.page(QStringLiteral("overview")), overview.data());

    c.window()->hide();
    // Once the window is hidden, a style change leaves the overview page as it is.
    styles = c.page(QStringLiteral("overview"));
    center.post(LXPolishStyleDidChangeNotification);
    EXPECT_EQ(c.page(QStringLiteral("overview")), styles.data());
}

TEST(ControlCenterWindow, GrowsWithTheWindowAndNeverBelowItsMinimum) {
    Harness h;
    LXControlCenterWindowController &c = *h.controller;
    c.window()->resize(1500, 900);
    // At 1500×900 the sidebar stays 224 wide and the content gets the rest: 1500 − 224 = 1276.
    // Pages take 1180 of it, centred: (1276 − 1180) / 2 = 48.
    EXPECT_EQ(c.contentMaterialView()->geometry(), QRect(224, 0, 1276, 900));
    EXPECT_EQ(c.sidebarView()->geometry(), QRect(0, 0, 224, 900));
    EXPECT_EQ(c.contentView()->geometry(), QRect(0, 0, 1276, 900));
    // The bottom controls follow the height: the account button ends 25 above the bottom (843 + 32
    // = 875), and the mode control moves from 842 to 562 when the height drops by 280.
    EXPECT_EQ(c.sidebarAccountButton()->geometry(), QRect(14, 843, 32, 32));
    EXPECT_EQ(c.sidebarModeControl()->geometry(), QRect(54, 842, 156, 32));
    EXPECT_EQ(c.sidebarModeNoticeView()->geometry(), c.sidebarModeControl()->geometry());
    for (const QString &identifier : c.registeredPageIdentifiers())
        EXPECT_EQ(c.page(identifier)->geometry(), QRect(48, 0, 1180, 900)) << identifier.toStdString();
    // The minimum size stops the window from shrinking below 980×620.
    c.window()->resize(900, 500);
    EXPECT_GE(c.window()->width(), 980);
    EXPECT_GE(c.window()->height(), 620);
    c.window()->resize(980, 620);
    // At the minimum the overview spans the whole content width, 980 − 224 = 756, starting at x 0
    // instead of 48.
    EXPECT_EQ(c.page(QStringLiteral("overview"))->geometry(), QRect(0, 0, 756, 620));
    EXPECT_EQ(c.sidebarModeControl()->geometry(), QRect(54, 562, 156, 32));
}

} // namespace
