/*
 * Checks the sidebar's Free/member switch in the whole Control Center window, built offscreen over
 * the account part and the fake account service. AccountTarget forwards each account action to the
 * part and counts the sign-in window requests. The fixture opens the account page with a
 * ManualScheduler as its clock, so the notice that briefly replaces the switch lasts only as long
 * as the test advances time. choose stands in for a click on a segment and waits for the switch to
 * settle before the test checks the page texts, the notice and the navigation.
 */
#include "AccountPageFixture.h"

#include "controlcenter/LXControlCenterActionTarget.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "kit/LXCCSidebarModeSegmentedControl.h"
#include "support/ManualScheduler.h"

#include <QApplication>
#include <QDialog>
#include <QDir>

namespace {

using accounttest::AccountPageFixture;
using fakes::FakeAccountService;

// The application's side of the Control Center as far as the account goes: every action
// reaches the account part; the sign-in requests are counted on the way.
class AccountTarget final : public LXControlCenterActionTarget, public LXControlCenterAccountActions {
public:
    // Holds a reference to the part, so the part must outlive this target; the fixture's TearDown
    // releases the target before its own teardown runs.
    explicit AccountTarget(LXAccountPart &part) : part_(part) {}

    QVariantMap membershipState() override { return part_.membershipState(); }
    // Counted before forwarding, so a test can tell whether the Control Center asked for the
    // sign-in window.
    void showMembershipAuthentication() override {
        ++signInRequests;
        part_.showMembershipAuthentication();
    }
    void sendMembershipCodeToEmail(const QString &email, Completion completion) override {
        part_.sendMembershipCodeToEmail(email, std::move(completion));
    }
    void loginMembershipWithCode(const QString &email, const QString &code, Completion completion) override {
        part_.loginMembershipWithCode(email, code, std::move(completion));
    }
    void registerMembership(const QString &email, const QString &password, const QString &code,
                            Completion completion) override {
        part_.registerMembership(email, password, code, std::move(completion));
    }
    void loginMembershipWithPassword(const QString &email, const QString &password,
                                     Completion completion) override {
        part_.loginMembershipWithPassword(email, password, std::move(completion));
    }
    void refreshMembershipAccount(Completion completion) override {
        part_.refreshMembershipAccount(std::move(completion));
    }
    void logoutMembership(Completion completion) override { part_.logoutMembership(std::move(completion)); }
    void revokeMembershipDevice(const QString &device, Completion completion) override {
        part_.revokeMembershipDevice(device, std::move(completion));
    }
    // Returns the part's answer and leaves any failure in error.
    bool setMembershipModeIdentifier(const QString &identifier, platform::Error *error) override {
        return part_.setMembershipModeIdentifier(identifier, error);
    }

    int signInRequests = 0;

private:
    LXAccountPart &part_;
};

// The Control Center over the account part and the fake account service, its notice timed by
// a clock the test moves.
class MemberSwitchTest : public AccountPageFixture {
protected:
    // The controller was made with a raw pointer to the target, so it goes first, then the target,
    // then the fixture's part and service.
    void TearDown() override {
        controller.reset();
        target.reset();
        AccountPageFixture::TearDown();
    }

    // Offscreen, with the test's clock as scheduler, so notice timing moves only with
    // clock.advance.
    void openAccountPage() {
        target = std::make_unique<AccountTarget>(*part);
        LXControlCenterWindowController::Options options;
        options.onScreen = false;
        options.scheduler = &clock;
        controller = std::make_unique<LXControlCenterWindowController>(target.get(), options);
        controller->showPage(QStringLiteral("account"));
    }

    // Chooses a segment of the sidebar's switch as a click does, and waits for the answer.
    void choose(int segment) {
        // Setting the segment alone does not switch; membershipModeChanged is called as a click's
        // action would call it.
        controller->sidebarModeControl()->setSelectedSegment(segment);
        controller->membershipModeChanged();
        // The switch is waited on until it is enabled again, which marks the answer as in; the
        // extra event rounds let the page rebuild that follows land.
        ASSERT_TRUE(runUntil([&] { return controller->sidebarModeControl()->isEnabled(); }));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QStringList accountPageTexts() const {
        QStringList found;
        for (const LXCCTextLabel *label :
             controller->page(QStringLiteral("account"))->findChildren<LXCCTextLabel *>())
            found << label->text();
        return found;
    }

    // The Control Center as a person sees it; written to BRINDLECOVE_RENDER_DIR when set.
    void renderWindow(const QString &name, bool dark) {
        LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
        QCoreApplication::processEvents();
        QImage image(controller->window()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        controller->window()->render(&image);
        // The top-left pixel must be fully opaque, so the window paints its own background.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
        const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(QDir(folder).filePath(
                QStringLiteral("%1-%2.png")
                    .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }

    // The notice counts as shown only while it is visible and the switch it replaces is hidden.
    bool noticeShown() const {
        return !controller->sidebarModeNoticeView()->isHidden() &&
               controller->sidebarModeControl()->isHidden();
    }

    testsupport::ManualScheduler clock;
    std::unique_ptr<AccountTarget> target;
    std::unique_ptr<LXControlCenterWindowController> controller;
};

TEST_F(MemberSwitchTest, SwitchingToMemberModeRefreshesShowsTheNoticeForItsTimeAndRebuildsThePage) {
    signIn(accounttest::twoDevices());
    openAccountPage();
    EXPECT_TRUE(accountPageTexts().contains(QStringLiteral("Free 模式")));
    const int before = service.requests().size();

    choose(1);
    // Switching to member mode first reads the account from the service.
    EXPECT_GT(service.requests().size(), before) << "the account is refreshed before the switch";
    EXPECT_EQ(controller->sidebarModeControl()->selectedSegment(), 1);
    EXPECT_TRUE(accountPageTexts().contains(QStringLiteral("会员模式")));
    // In member mode the sidebar has no models item.
    EXPECT_FALSE(controller->navItems().contains(QStringLiteral("models")));
    ASSERT_TRUE(noticeShown());
    EXPECT_EQ(controller->sidebarModeNoticeLabel()->text(), QStringLiteral("已切换到会员模式"));
    for (const bool dark : {false, true})
        renderWindow(QStringLiteral("member-switch-notice"), dark);

    // A second notice within the 1.8 s keeps its own full time.
    clock.advance(1.0);
    controller->showMembershipModeNotice(QStringLiteral("再次提示"));
    clock.advance(0.8);
    EXPECT_TRUE(noticeShown()) << "the first notice's time is up, the second's is not";
    clock.advance(0.9);
    EXPECT_TRUE(noticeShown());
    clock.advance(0.1);
    EXPECT_FALSE(noticeShown());
    // Once the notice goes, the switch is shown again.
    EXPECT_FALSE(controller->sidebarModeControl()->isHidden());

    // Back to Free: no notice, and the page says so.
    choose(0);
    EXPECT_EQ(controller->sidebarModeControl()->selectedSegment(), 0);
    EXPECT_FALSE(noticeShown());
    EXPECT_TRUE(accountPageTexts().contains(QStringLiteral("Free 模式")));
    EXPECT_EQ(target->signInRequests, 0);
}

// The switch's refresh finds the session invalid: both the membership read and the token refresh
// answer TOKEN_INVALID.
TEST_F(MemberSwitchTest, AnInvalidSignInFoundBySwitchingOpensTheSignInWindowInsteadOfAnAlert) {
    signIn(accounttest::twoDevices());
    openAccountPage();
    service.replyOnceTo("me/membership",
                        FakeAccountService::errorReply(401, "TOKEN_INVALID", "登录已失效，请重新登录"));
    service.replyOnceTo("auth/token/refresh",
                        FakeAccountService::errorReply(401, "TOKEN_INVALID", "登录已失效，请重新登录"));

    choose(1);
    // The switch falls back to Free and shows no notice.
    EXPECT_EQ(controller->sidebarModeControl()->selectedSegment(), 0);
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(controller->membershipAccountMessage(), QStringLiteral("登录已失效，请重新登录"));
    EXPECT_TRUE(controller->membershipAccountMessageIsError());
    EXPECT_EQ(target->signInRequests, 1);
    EXPECT_TRUE(environment->journal.contains(QStringLiteral("sign-in window")));
    // No dialog is opened in the window; the error is kept as the account message and the sign-in
    // window is asked for once.
    EXPECT_TRUE(controller->window()->findChildren<QDialog *>().isEmpty());
    // The sign-in was dropped, so the page now asks for one.
    ASSERT_TRUE(runUntil([&] { return accountPageTexts().contains(QStringLiteral("登录会员账号")); }));
    // Advancing past the 1.8 s notice time confirms no notice was left pending.
    clock.advance(2);
    EXPECT_FALSE(noticeShown());
}

} // namespace
