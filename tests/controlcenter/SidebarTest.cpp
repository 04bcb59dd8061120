/*
 * Checks the control center's sidebar through the test harness's controller: which rows it lists
 * and at what y, where the membership state comes from, and how the items, the account button and
 * the mode switch react. Each test builds a Harness, sometimes over a RecordingTarget whose state
 * map plays the account and whose calls list records what the controller asked of it. Membership
 * refreshes rebuild the sidebar's widgets and delete the old ones later, so those tests flush
 * deferred deletes before reading rows. Failures come in as platform::Error values set on the
 * target before the switch is made.
 */
#include "ControlCenterTestSupport.h"

#include "kit/LXCCLabel.h"
#include "kit/LXCCNavItemView.h"
#include "kit/LXCCSidebarModeSegmentedControl.h"
#include "kit/LXDeveloperLink.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using cctest::BareTarget;
using cctest::Harness;
using cctest::RecordingTarget;

// Every row of the sidebar from the top: its text and y.
QList<QPair<QString, int>> rows(const LXControlCenterWindowController &controller) {
    // Children keep the order they were added in, and the expected lists read top to bottom, so
    // the comparison also relies on the sidebar adding its rows in that order.
    QList<QPair<QString, int>> found;
    for (QObject *child : controller.sidebarNavigationView()->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Children that are not widgets are skipped.
        if (!widget)
            continue;
        // Nav items are tried before plain labels, so an item is reported by its title; widgets of
        // any other type are left out of the list.
        if (auto *item = qobject_cast<LXCCNavItemView *>(widget))
            found.append({item->title(), item->y()});
        else if (auto *label = qobject_cast<QLabel *>(widget))
            found.append({label->text(), label->y()});
    }
    return found;
}

// In free mode each group header sits 20 above its first item, items are 36 apart, and a new group
// starts 50 after the last item (260 to 310, 330 to 380).
TEST(Sidebar, MemberModeLeavesOutTheModelsItemAndTheAboutGroup) {
    RecordingTarget target;
    Harness h(&target);
    const QList<QPair<QString, int>> free = {
        {"常用", 60},      {"概览", 80},      {"模型选择", 116},    {"润色风格", 152},
        {"个人词典", 188}, {"历史记录", 224}, {"测速记录", 260},    {"系统", 310},
        {"功能设置", 330}, {"关于", 380},     {"开发者 岑远", 400},
    };
    // The default target state has nobody signed in, so the free layout and segment 0 are
    // expected.
    EXPECT_EQ(rows(*h.controller), free);
    EXPECT_EQ(h.controller->sidebarModeControl()->selectedSegment(), 0);

    target.state = {{QStringLiteral("loggedIn"), true},
                    {QStringLiteral("activeMode"), QStringLiteral("member")}};
    // The refresh rebuilds the sidebar and only schedules the old rows for deletion; without
    // flushing DeferredDelete they would still be children and show up in rows().
    h.controller->refreshMembershipChrome();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Without the models row every later row moves up by 36, for example 润色风格 152 to 116 and 系统
    // 310 to 274, and the about group is gone.
    const QList<QPair<QString, int>> member = {
        {"常用", 60},      {"概览", 80},      {"润色风格", 116}, {"个人词典", 152},
        {"历史记录", 188}, {"测速记录", 224}, {"系统", 274},     {"功能设置", 294},
    };
    EXPECT_EQ(rows(*h.controller), member);
    EXPECT_EQ(h.controller->sidebarModeControl()->selectedSegment(), 1);

    // Going back to free must reproduce the first list exactly, so the rebuild leaves no stray
    // rows behind.
    target.state[QStringLiteral("activeMode")] = QStringLiteral("free");
    h.controller->refreshMembershipChrome();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows(*h.controller), free);
}

// The state the frame goes by: the member sample of the "overview-member" preview before
// anything the target says, the target's own, or nobody signed in when no target answers.
TEST(Sidebar, MembershipStateComesFromThePreviewElseTheTargetElseNobody) {
    RecordingTarget signedOut;
    RecordingTarget member;
    member.state = {{QStringLiteral("loggedIn"), true},
                    {QStringLiteral("email"), QStringLiteral("a@example.com")},
                    {QStringLiteral("activeMode"), QStringLiteral("member")}};
    // The expected results treat BareTarget the same as having no target at all: logged out, free
    // mode.
    BareTarget bare;
    // Arguments as a render run gets them: program name, the render flag, an output file and the
    // preview name that selects the member sample.
    const QStringList preview = {QStringLiteral("brindlecove"), QStringLiteral("--render-control-center"),
                                 QStringLiteral("out.png"), QStringLiteral("overview-member")};
    const QStringList plain = {QStringLiteral("brindlecove")};
    const struct {
        const char *what;
        LXControlCenterActionTarget *target;
        QStringList arguments;
        bool loggedIn;
        QString email;
        QString status;
        bool memberMode;
    } cases[] = {
        {"no target", nullptr, plain, false, QStringLiteral(""), QStringLiteral("logged_out"), false},
        {"a target without the account", &bare, plain, false, QStringLiteral(""),
         QStringLiteral("logged_out"), false},
        {"the target's", &member, plain, true, QStringLiteral("a@example.com"), QString(), true},
        {"the preview without a target", nullptr, preview, true, QStringLiteral("member@example.com"),
         QStringLiteral("active"), true},
        {"the preview over the target", &signedOut, preview, true, QStringLiteral("member@example.com"),
         QStringLiteral("active"), true},
    };
    // Each case builds its own Harness, so the state is read as the controller sets it up at
    // construction.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(c.target, c.arguments);
        const QVariantMap state = h.controller->membershipState();
        EXPECT_EQ(state.value(QStringLiteral("loggedIn")).toBool(), c.loggedIn);
        EXPECT_EQ(state.value(QStringLiteral("email")).toString(), c.email);
        // Nobody signed in reports logged_out; the member target sets no status, so an empty one
        // is expected; the preview reports active.
        EXPECT_EQ(state.value(QStringLiteral("membershipStatus")).toString(), c.status);
        EXPECT_EQ(h.controller->memberMode(), c.memberMode);
        // Member mode drives both the segment (1 for member, 0 for free) and whether the models
        // item exists.
        EXPECT_EQ(h.controller->sidebarModeControl()->selectedSegment(), c.memberMode ? 1 : 0);
        EXPECT_EQ(h.controller->navItems().contains(QStringLiteral("models")), !c.memberMode);
    }
}

// buildSidebar makes new items, so the active mark has to be carried over from the current page
// instead of falling back to the overview.
TEST(Sidebar, RebuildKeepsTheCurrentItemHighlighted) {
    Harness h;
    h.controller->showPage(QStringLiteral("models"));
    h.controller->buildSidebar();
    EXPECT_TRUE(h.controller->navItems().value(QStringLiteral("models"))->active());
    EXPECT_FALSE(h.controller->navItems().value(QStringLiteral("overview"))->active());
}

// Without a target the developer item opens the link through the harness; with a target the call
// goes to the target and no URL is opened. Either way the current page and its highlight stay put.
TEST(Sidebar, DeveloperItemOpensTheLinkWithoutChangingThePage) {
    {
        Harness h;
        h.controller->showPage(QStringLiteral("history"));
        emit h.controller->navItems().value(QStringLiteral("developer"))->triggered();
        // The classic windows' footer link opens the same page.
        EXPECT_EQ(h.openedUrls, QStringList{LXDeveloperLinkAddress()});
        // Only the scheme is checked, not the address itself.
        EXPECT_TRUE(h.openedUrls.value(0).startsWith(QStringLiteral("https://")));
        EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("history"));
        EXPECT_TRUE(h.controller->navItems().value(QStringLiteral("history"))->active());
        EXPECT_FALSE(h.controller->navItems().value(QStringLiteral("developer"))->active());
    }
    RecordingTarget target;
    Harness h(&target);
    emit h.controller->navItems().value(QStringLiteral("developer"))->triggered();
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("developer")});
    EXPECT_TRUE(h.openedUrls.isEmpty());
}

TEST(Sidebar, ItemsNavigate) {
    Harness h;
    emit h.controller->navItems().value(QStringLiteral("dictionary"))->triggered();
    EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("dictionary"));
}

// The item painted alone, without its icon and title: clear where it shows neither a
// selection, a hover nor a focus ring.
bool paintsNothing(QWidget *item) {
    // Premultiplied ARGB filled with transparent, so any pixel with nonzero alpha means the item
    // drew something.
    QImage image(item->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty RenderFlags leave out both the window background and the children, so only the item's
    // own painting (selection, hover, ring) reaches the image.
    item->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// Tab focus gives the overview item a visible ring; a mouse pick of models must take focus from it
// and leave it painting nothing.
TEST(Sidebar, PickingAPageWithTheMouseTakesTheRingTheKeyboardLeft) {
    Harness h;
    QWidget *window = h.controller->window();
    // WA_DontShowOnScreen lets the window count as shown, so it can take focus without appearing
    // on screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // Focus only lands in an active window, hence the ASSERT that follows.
    QApplication::setActiveWindow(window);
    LXCCNavItemView *overview = h.controller->navItems().value(QStringLiteral("overview"));
    LXCCNavItemView *models = h.controller->navItems().value(QStringLiteral("models"));
    overview->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(overview->hasFocus());

    const QPointF centre = QRectF(models->rect()).center();
    // Press and release are sent straight to the models item at its centre, so the item's own
    // mouse handling does the navigation.
    QMouseEvent press(QEvent::MouseButtonPress, centre, models->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(models, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, models->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(models, &release);

    EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("models"));
    EXPECT_FALSE(overview->hasFocus());
    EXPECT_TRUE(paintsNothing(overview)) << "the old item still shows a ring";
    // Tab from the picked item shows the ring again.
    overview->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(paintsNothing(overview));
    window->hide();
}

// Until loggedIn is true, the account button and a switch to segment 1 each ask the target for
// sign-in and the segment snaps back to 0; once signed in, the button opens the account page.
TEST(Sidebar, AccountButtonAndModeSwitchAskForSignInUntilLoggedIn) {
    RecordingTarget target;
    Harness h(&target);
    h.controller->sidebarAccountButton()->click();
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("sign-in")});
    EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("overview"));

    // membershipModeChanged reads the segment the control shows, so the segment is set first.
    h.controller->sidebarModeControl()->setSelectedSegment(1);
    h.controller->membershipModeChanged();
    EXPECT_EQ(h.controller->sidebarModeControl()->selectedSegment(), 0);
    EXPECT_EQ(target.calls, QStringList({QStringLiteral("sign-in"), QStringLiteral("sign-in")}));

    target.state = {{QStringLiteral("loggedIn"), true},
                    {QStringLiteral("activeMode"), QStringLiteral("free")}};
    h.controller->sidebarAccountButton()->click();
    EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("account"));
}

// For a signed-in free account, a switch to member asks the target to refresh before it sets the
// mode, in that order; the mode control is then hidden behind a notice view with the switched
// text, and the models item goes away.
TEST(Sidebar, SwitchingToMemberModeRefreshesTheAccountFirstAndSaysSo) {
    RecordingTarget target;
    target.state = {{QStringLiteral("loggedIn"), true},
                    {QStringLiteral("activeMode"), QStringLiteral("free")}};
    Harness h(&target);
    h.controller->sidebarModeControl()->setSelectedSegment(1);
    h.controller->membershipModeChanged();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(target.calls, QStringList({QStringLiteral("refresh"), QStringLiteral("mode member")}));
    EXPECT_TRUE(h.controller->sidebarModeControl()->isEnabled());
    EXPECT_EQ(h.controller->sidebarModeControl()->selectedSegment(), 1);
    EXPECT_FALSE(h.controller->navItems().contains(QStringLiteral("models")));
    EXPECT_FALSE(h.controller->sidebarModeNoticeView()->isHidden());
    EXPECT_TRUE(h.controller->sidebarModeControl()->isHidden());
    EXPECT_EQ(h.controller->sidebarModeNoticeLabel()->text(), QStringLiteral("已切换到会员模式"));

    // Switching back sends "mode free" and brings the models item back.
    h.controller->sidebarModeControl()->setSelectedSegment(0);
    h.controller->membershipModeChanged();
    EXPECT_EQ(target.calls.last(), QStringLiteral("mode free"));
    EXPECT_TRUE(h.controller->navItems().contains(QStringLiteral("models")));
}

// Every failure leaves segment 0 with the control enabled and keeps an error message: the refresh
// error's own text, a stock text when the mode error carries none, or the expired-login text.
TEST(Sidebar, AFailedSwitchFallsBackToFreeAndKeepsTheReason) {
    const struct {
        const char *what;
        std::optional<platform::Error> refreshError;
        std::optional<platform::Error> modeError;
        QString message;
        bool signIn;
    } cases[] = {
        {"refresh fails", platform::Error(QStringLiteral("m"), 1, QStringLiteral("网络不可用")), std::nullopt,
         QStringLiteral("网络不可用"), false},
        {"mode refused without a reason", std::nullopt, platform::Error(),
         QStringLiteral("暂时无法切换会员模式"), false},
        {"token expired",
         platform::Error(QStringLiteral("m"), 401, QStringLiteral("登录已过期"),
                         {{QStringLiteral("status"), QStringLiteral("TOKEN_EXPIRED")}}),
         std::nullopt, QStringLiteral("登录已过期"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingTarget target;
        target.state = {{QStringLiteral("loggedIn"), true},
                        {QStringLiteral("activeMode"), QStringLiteral("free")}};
        // Only one of the two calls is made to fail in each case.
        target.refreshError = c.refreshError;
        target.modeError = c.modeError;
        Harness h(&target);
        h.controller->sidebarModeControl()->setSelectedSegment(1);
        h.controller->membershipModeChanged();
        EXPECT_EQ(h.controller->sidebarModeControl()->selectedSegment(), 0);
        EXPECT_TRUE(h.controller->sidebarModeControl()->isEnabled());
        EXPECT_EQ(h.controller->membershipAccountMessage(), c.message);
        EXPECT_TRUE(h.controller->membershipAccountMessageIsError());
        // Only the TOKEN_EXPIRED status in the error's details leads to a new sign-in request; the
        // other cases show an alert instead.
        EXPECT_EQ(target.calls.contains(QStringLiteral("sign-in")), c.signIn);
        // Otherwise an alert on the window says why.
        EXPECT_EQ(h.controller->window()->findChildren<QDialog *>().size(), c.signIn ? 0 : 1);
    }
}

// With no target, neither control leaves the overview or keeps segment 1.
TEST(Sidebar, WithoutATargetTheAccountControlsDoNothing) {
    Harness h;
    h.controller->sidebarAccountButton()->click();
    h.controller->sidebarModeControl()->setSelectedSegment(1);
    h.controller->membershipModeChanged();
    EXPECT_EQ(h.controller->sidebarModeControl()->selectedSegment(), 0);
    EXPECT_EQ(h.controller->currentPageIdentifier(), QStringLiteral("overview"));
}

} // namespace
