/*
 * Drives the account page through the fixture against a fake account service and checks what it
 * shows, which requests it sends and how it answers each kind of reply. Each test signs in or sets
 * up the signed-out membership, calls build to make the page, clicks its buttons and then waits.
 * It waits with settle or runUntil, watching the service's request log, the chromeRefreshes
 * counter, the shared message and the keychain. Buttons are clicked twice in several tests to show
 * that a request already in flight blocks a second one.
 */
#include "AccountPageFixture.h"

#include "account/LXMembershipManager.h"
#include "kit/LXCCScrollView.h"
#include "support/InMemoryKeychain.h"

#include <QJsonDocument>

namespace {

using accounttest::AccountPageFixture;
using accounttest::twoDevices;
using fakes::FakeAccountService;

// The signed-out page is 395 tall. Its button only opens the sign-in window, recorded in the
// environment journal, and sends nothing to the service.
TEST_F(AccountPageFixture, SignedOutShowsTheSignInCardAndOpensTheSignInWindow) {
    part->setupMembership();
    message = {QStringLiteral("已退出登录"), false};
    build();
    EXPECT_EQ(page->document()->height(), 395);
    EXPECT_TRUE(texts().contains("登录会员账号"));
    EXPECT_FALSE(texts().contains("已退出登录")) << "the signed-out page does not show the message";
    LXCCActionView *open = button(QStringLiteral("打开登录 / 注册窗口"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->primaryStyle());
    click(open);
    EXPECT_EQ(environment->journal, QStringList{"sign-in window"});
    settle(0);
    EXPECT_EQ(service.requests().size(), 0);
}

// twoDevices holds the current workstation, another active device and an old one that is not
// listed.
TEST_F(AccountPageFixture, MemberWithTwoDevicesRevokesTheOtherOnceAndSaysSo) {
    signIn(twoDevices());
    build();
    EXPECT_TRUE(texts().contains("member@example.com"));
    EXPECT_TRUE(texts().contains("会员有效"));
    EXPECT_TRUE(texts().contains("有效期至 2027-01-31T00:00:00Z"));
    EXPECT_TRUE(texts().contains("工作站 · 当前设备"));
    EXPECT_TRUE(texts().contains("书房的电脑"));
    EXPECT_FALSE(texts().contains("旧电脑"));
    // The current device's name is set in medium weight.
    EXPECT_EQ(label("工作站 · 当前设备")->font().weight(), QFont::Medium);
    EXPECT_EQ(page->document()->height(), 500);

    const QList<LXCCActionView *> buttons = page->deviceButtons();
    ASSERT_EQ(buttons.size(), 1) << "the current device has no sign-out button";
    LXCCActionView *revoke = buttons.first();
    EXPECT_EQ(revoke->representedObject(), QVariant(QStringLiteral("lxm_other")));
    click(revoke);
    click(revoke);
    // The button is disabled as soon as the first click sends the request, which is why the second
    // click sends nothing.
    EXPECT_FALSE(revoke->isEnabled());
    // The revocation, then the device list the client reads after it.
    settle(5);
    const QList<fakes::FakeRequest> sent = service.requestsTo("me/devices/revoke");
    ASSERT_EQ(sent.size(), 1) << "a second click while the first is on its way sends nothing";
    EXPECT_EQ(QJsonDocument::fromJson(sent.first().body).object().value("target_device_id"),
              QJsonValue(QStringLiteral("lxm_other")));
    // A successful revoke leaves a non-error message that the rebuilt page shows in the secondary
    // text colour.
    EXPECT_EQ(message.text, "设备已退出");
    EXPECT_FALSE(message.isError);
    ASSERT_NE(label("设备已退出"), nullptr) << "the rebuilt page shows the result";
    EXPECT_EQ(label("设备已退出")->textColor().name(), LXCCSecondaryText().name());
    // The button is looked up again because the page was rebuilt after the reply.
    EXPECT_TRUE(button(QStringLiteral("退出设备"))->isEnabled()) << "a rebuilt page starts enabled";
    EXPECT_EQ(service.problems(), QStringList());
}

// A device with no device_id still gets a button, but clicking it neither disables it nor sends a
// request nor refreshes the chrome.
TEST_F(AccountPageFixture, DeviceButtonWithoutIdentifierDoesNothing) {
    signIn(QJsonArray{QJsonObject{{"device_name", "无名"}, {"status", "active"}}});
    build();
    const int before = service.requests().size();
    ASSERT_EQ(page->deviceButtons().size(), 1);
    LXCCActionView *revoke = page->deviceButtons().first();
    click(revoke);
    EXPECT_TRUE(revoke->isEnabled());
    settle(before);
    EXPECT_EQ(service.requests().size(), before);
    EXPECT_EQ(chromeRefreshes, 0);
}

// dropNextRequests(1) makes the logout request fail as if offline; the part still signs out
// locally and clears the stored access token.
TEST_F(AccountPageFixture, LogoutOfflineSignsOutHereAndKeepsTheFailureAsTheMessage) {
    signIn(twoDevices());
    build();
    const int before = service.requests().size();
    service.dropNextRequests(1);
    LXCCActionView *logout = button(QStringLiteral("退出登录"));
    click(logout);
    click(logout);
    // The logout is expected to be the one request after the count taken before the clicks.
    settle(before + 1);
    ASSERT_TRUE(runUntil([&] { return chromeRefreshes > 0; }));
    EXPECT_EQ(service.requestsTo("auth/logout").size(), 1);
    EXPECT_TRUE(message.isError);
    EXPECT_FALSE(message.text.isEmpty());
    EXPECT_FALSE(part->isLoggedIn());
    EXPECT_TRUE(texts().contains("登录会员账号")) << "the page turned to its signed-out card";
    EXPECT_TRUE(environment->keys->item(LXMembershipKeychainService, "membership-access-token")
                    .value_or("")
                    .isEmpty());
}

// A 503 with a service message keeps the user signed in and shows that message in red once the
// chrome refreshes.
TEST_F(AccountPageFixture, FailedRefreshShowsTheServiceMessageInRed) {
    signIn(twoDevices());
    build();
    service.replyOnceTo("me/membership", FakeAccountService::errorReply(503, "MAINTENANCE", "服务维护中"));
    const int before = service.requestsTo("me/membership").size();
    LXCCActionView *refresh = button(QStringLiteral("刷新"));
    click(refresh);
    click(refresh);
    // The second click is ignored while the first refresh is pending.
    EXPECT_FALSE(refresh->isEnabled());
    ASSERT_TRUE(runUntil([&] { return chromeRefreshes > 0; }));
    EXPECT_EQ(service.requestsTo("me/membership").size(), before + 1);
    EXPECT_TRUE(part->isLoggedIn());
    ASSERT_NE(label(QStringLiteral("服务维护中")), nullptr);
    EXPECT_EQ(label(QStringLiteral("服务维护中"))->textColor(), LXCCRedText());
    EXPECT_TRUE(button(QStringLiteral("刷新"))->isEnabled());
}

// The membership read and the token refresh both answer TOKEN_INVALID, so the part gives up on the
// session, signs out and clears the refresh token.
TEST_F(AccountPageFixture, TokenInvalidRefreshSignsOutAndAsksForASignIn) {
    signIn(twoDevices());
    build();
    service.replyOnceTo("me/membership",
                        FakeAccountService::errorReply(401, "TOKEN_INVALID", "登录已失效，请重新登录"));
    service.replyOnceTo("auth/token/refresh",
                        FakeAccountService::errorReply(401, "TOKEN_INVALID", "登录已失效，请重新登录"));
    click(button(QStringLiteral("刷新")));
    ASSERT_TRUE(runUntil([&] { return chromeRefreshes > 0; }));
    EXPECT_EQ(message.text, QStringLiteral("登录已失效，请重新登录"));
    EXPECT_TRUE(message.isError);
    EXPECT_FALSE(part->isLoggedIn());
    // The sign-in window opens once the signed-out state has settled, a turn of the event
    // loop that may come after the page's refresh.
    EXPECT_TRUE(runUntil([&] { return environment->journal.contains(QStringLiteral("sign-in window")); }));
    EXPECT_TRUE(texts().contains("登录会员账号"));
    EXPECT_TRUE(environment->keys->item(LXMembershipKeychainService, "membership-refresh-token")
                    .value_or("")
                    .isEmpty());
}

// The page is destroyed while its refresh is in flight; the replies that arrive afterwards must
// neither refresh the chrome nor set a message.
TEST_F(AccountPageFixture, ReplyAfterThePageIsGoneIsDropped) {
    signIn(twoDevices());
    build();
    const int before = service.requests().size();
    click(button(QStringLiteral("刷新")));
    page.reset();
    settle(before + 2);
    EXPECT_EQ(chromeRefreshes, 0);
    EXPECT_TRUE(message.text.isEmpty());
}

// Renders each state in light and dark and only checks that an image came back. The member page is
// built with an error message so that the message row is part of the layout.
TEST_F(AccountPageFixture, RendersSignedOutAndSignedInLightAndDark) {
    part->setupMembership();
    build();
    for (bool dark : {false, true})
        EXPECT_FALSE(render(QStringLiteral("signed-out"), dark).isNull());
    signIn(twoDevices());
    message = {QStringLiteral("登录已失效，请重新登录"), true};
    build();
    for (bool dark : {false, true})
        EXPECT_FALSE(render(QStringLiteral("member"), dark).isNull());
    // With the message row shown, the scroll view starts at y 83 and is 531 tall in the 756-wide
    // page.
    EXPECT_EQ(page->scrollView()->geometry(), QRect(0, 83, 756, 531));
    buildFrom(LXCCMemberPreviewState());
    // The preview state carries a quota, so its line appears on the page.
    EXPECT_TRUE(texts().contains("本期剩余额度 24000 s / 90000 s"));
    for (bool dark : {false, true})
        EXPECT_FALSE(render(QStringLiteral("member-preview"), dark).isNull());
}

} // namespace
