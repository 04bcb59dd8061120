/*
 * Tests LXAccountPart against a FakeAccountService, with a RecordingEnvironment whose journal
 * lists what the part asked the interface to show. SetUp points the membership base URL default at
 * the fake before the part exists, then hands the environment to the part while keeping a raw
 * pointer to it. Each test optionally stores a sign-in, calls setupMembership, and drives the part
 * through heartbeatTimerFired, applicationDidBecomeActive or the sign-in and sign-out calls.
 * settle is called between steps with the running total of requests expected so far. The
 * assertions read the fake's request log (paths, requestsTo, problems) and the environment's
 * journal.
 */
#include "AccountEnvironment.h"
#include "account/LXMembershipErrors.h"
#include "account/LXMembershipManager.h"
#include "account/LXMembershipServiceURL.h"
#include "app/LXAccountPart.h"
#include "app/LXRecoveryApprovalAlert.h"
#include "fakes/FakeAccountService.h"
#include "platform/Defaults.h"
#include "platform/Runtime.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"
#include "support/InMemoryKeychain.h"

#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

using fakes::FakeAccountService;

class AccountPart : public testing::Test {
public:
    // Serves the account API in process; SetUp writes its baseURL into the defaults, so the
    // address must be in place before the part is set up.
    FakeAccountService service;
    // Not owned: it points into the environment the part owns, so it stays valid only while `part`
    // lives.
    RecordingEnvironment *environment = nullptr;
    std::unique_ptr<LXAccountPart> part;

    void SetUp() override {
        // Runs before the part is made, so setupMembership reads the fake's address rather than a
        // stored or built-in one.
        platform::Defaults::standard().set(LXMembershipAPIBaseURLDefaultsKey, service.baseURL());
        auto made = std::make_unique<RecordingEnvironment>();
        // The pointer is taken before the move, because after it `made` is empty and only the part
        // holds the environment.
        environment = made.get();
        part = std::make_unique<LXAccountPart>(std::move(made));
    }

    // Writes a stored sign-in into the environment's keys, so a later setupMembership starts
    // signed in; the signed-in tests expect three launch requests because of it.
    void storeSignIn() { storeAccountSignIn(*environment->keys); }

    // Lets queued requests, completions and notifications run out.
    void settle(int requests) {
        // The count is cumulative over the whole test, so settle(4) after settle(3) waits for
        // exactly one more request; a failed ASSERT here only leaves settle, and the caller's
        // expectations still run.
        ASSERT_TRUE(runUntil([&] { return service.requests().size() >= requests; }));
        // Waits for the membership queue to go idle so that completions running on it have
        // finished and posted their results to the main thread.
        platform::Runtime::current()
            .queue(QStringLiteral("com.quolmar.brindlecove.membership"),
                   platform::WorkQueue::Kind::Concurrent)
            .waitUntilIdle();
        // Several rounds, since a delivered completion can post further events, such as the alert
        // or the answer to a challenge.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(AccountPart, LaunchWhileSignedOutSendsNothing) {
    part->setupMembership();
    EXPECT_TRUE(part->heartbeatTimer().isActive());
    // 600000 ms is a ten-minute heartbeat period; the timer runs even when nobody is signed in.
    EXPECT_EQ(part->heartbeatTimer().interval(), 600000);
    part->heartbeatTimerFired();
    part->applicationDidBecomeActive();
    // With zero requests the wait returns at once, but the queue and event draining still run,
    // giving any stray request the chance to show up.
    settle(0);
    EXPECT_EQ(service.requests().size(), 0);
    EXPECT_FALSE(part->isLoggedIn());
}

TEST_F(AccountPart, LaunchWhileSignedInSendsExactlyThreeRequestsThenHeartbeats) {
    storeSignIn();
    part->setupMembership();
    settle(3);
    QStringList paths = service.paths();
    // Sorted because the three launch requests run on a concurrent queue and may reach the fake in
    // any order.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"me/devices", "me/membership", "me/recovery-requests"}));
    part->heartbeatTimerFired();
    settle(4);
    EXPECT_EQ(service.paths().size(), 4);
    // The heartbeat is the fourth request, sent after the three launch requests.
    EXPECT_EQ(service.paths().back(), QStringLiteral("me/devices/current/heartbeat"));
    EXPECT_EQ(service.problems(), QStringList());
    EXPECT_EQ(part->membershipState().value("membershipStatus"), QVariant(QStringLiteral("active")));
}

TEST_F(AccountPart, UnusableServiceAddressFallsBackToTheBuiltInOne) {
    // A URL with no scheme, a plain http one and one that cannot be parsed all end up on the
    // built-in address.
    for (const char *setting : {"accounts.example.org/api", "http://accounts.example.org/api", "::"}) {
        platform::Defaults::standard().set(LXMembershipAPIBaseURLDefaultsKey, QString::fromLatin1(setting));
        // A new part for each setting, as each one has to be read again by its own
        // setupMembership.
        LXAccountPart fresh(std::make_unique<RecordingEnvironment>());
        fresh.setupMembership();
        EXPECT_EQ(fresh.client()->apiBaseURL().toString(), LXMembershipBuiltInAPIBaseURL()) << setting;
    }
}

TEST_F(AccountPart, RecoveryRequestIsAskedOncePerChallenge) {
    storeSignIn();
    service.setRecoveryRequests(QJsonArray{
        QJsonObject{{"id", "ch-1"}, {"requested_device_name", "书房的电脑"}}, QJsonObject{{"id", 5}}});
    part->setupMembership();
    // Four requests: the three at launch plus the rejection of ch-1; the heartbeat makes the
    // fifth, after which the same challenge is not asked again.
    settle(4);
    part->heartbeatTimerFired();
    settle(5);
    EXPECT_EQ(environment->journal.count(QStringLiteral("ask 书房的电脑")), 1);
    ASSERT_EQ(service.requestsTo("me/recovery-requests/reject").size(), 1)
        << "anything but the approval rejects";
    EXPECT_EQ(service.requestsTo("me/recovery-requests/approve").size(), 0);
}

TEST_F(AccountPart, ChallengeArrivingAgainWhileItsAlertIsOpenIsAskedOnce) {
    storeSignIn();
    service.setRecoveryRequests(QJsonArray{QJsonObject{{"id", "ch-9"}}});
    // Runs while the alert is open: the heartbeat fires and completes, delivering ch-9 again, so
    // the test checks that a challenge whose alert is still pending is not queued a second time.
    environment->whileAsking = [this] {
        part->heartbeatTimerFired();
        settle(4);
    };
    part->setupMembership();
    settle(5);
    EXPECT_EQ(service.requestsTo("me/devices/current/heartbeat").size(), 1);
    // ch-9 carries no requested_device_name, so the journal shows the fallback name.
    EXPECT_EQ(environment->journal.count(QStringLiteral("ask 另一台设备")), 1);
    EXPECT_EQ(service.requestsTo("me/recovery-requests/reject").size(), 1);
}

TEST_F(AccountPart, RecoveryRequestWaitsUntilTheApplicationIsActive) {
    storeSignIn();
    // While the application is inactive the challenge is fetched but no alert is shown; becoming
    // active brings it up and its answer makes the total five requests.
    environment->active = false;
    service.setRecoveryRequests(QJsonArray{QJsonObject{{"id", "ch-2"}}});
    part->setupMembership();
    settle(3);
    EXPECT_FALSE(environment->journal.contains(QStringLiteral("ask 另一台设备")));
    environment->active = true;
    part->applicationDidBecomeActive();
    settle(5);
    EXPECT_TRUE(environment->journal.contains(QStringLiteral("ask 另一台设备")));
}

TEST_F(AccountPart, FailedApprovalIsReportedAndCanBeAskedAgain) {
    storeSignIn();
    environment->approve = true;
    service.setRecoveryRequests(QJsonArray{QJsonObject{{"id", "ch-3"}, {"requested_device_name", "笔记本"}}});
    // Only the first approval gets the 409; the second goes through to the fake's normal reply.
    service.replyOnceTo("me/recovery-requests/approve",
                        FakeAccountService::errorReply(409, "CHALLENGE_EXPIRED", "请求已过期"));
    part->setupMembership();
    settle(4);
    // The journal entry carries the server's message from the error reply.
    EXPECT_TRUE(environment->journal.contains(QStringLiteral("批准失败: 请求已过期")));
    part->heartbeatTimerFired();
    // Launch three, failed approval four, heartbeat five, second approval six; after the failure
    // the challenge counts as unanswered and is asked again.
    settle(6);
    EXPECT_EQ(environment->journal.count(QStringLiteral("ask 笔记本")), 2);
    EXPECT_EQ(service.requestsTo("me/recovery-requests/approve").size(), 2);
    part->heartbeatTimerFired();
    // The seventh request is the heartbeat alone: once an approval succeeds the challenge is not
    // asked again.
    settle(7);
    EXPECT_EQ(environment->journal.count(QStringLiteral("ask 笔记本")), 2) << "a successful answer is final";
}

TEST_F(AccountPart, ApprovalAlertAnswersReturnWithRejection) {
    const std::unique_ptr<QMessageBox> alert = LXMakeRecoveryApprovalAlert(QStringLiteral("书房"));
    EXPECT_EQ(alert->text(), QStringLiteral("允许重置 Brindlecove 密码？"));
    EXPECT_TRUE(alert->informativeText().startsWith(QStringLiteral("“书房”正在请求找回当前账号。")));
    // Reject is both the default and the escape button, so Return and Escape both decline.
    ASSERT_TRUE(alert->defaultButton());
    EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("拒绝"));
    EXPECT_EQ(alert->escapeButton(), alert->defaultButton());
    // Shown first so the key press reaches the dialog's default-button handling.
    alert->show();
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(alert.get(), &returnKey);
    ASSERT_TRUE(alert->clickedButton());
    // Return pressed the default button, which is Reject, so the alert reads as not approved.
    EXPECT_FALSE(LXRecoveryApprovalAlertApproved(*alert));

    const std::unique_ptr<QMessageBox> clicked = LXMakeRecoveryApprovalAlert(QStringLiteral("书房"));
    for (QAbstractButton *button : clicked->buttons()) {
        if (button->text() == QStringLiteral("允许重置"))
            button->click();
    }
    EXPECT_TRUE(LXRecoveryApprovalAlertApproved(*clicked));
}

TEST_F(AccountPart, SignOutOpensTheSignInWindow) {
    storeSignIn();
    part->setupMembership();
    settle(3);
    // Cleared so the sign-in window entry below can only come from the sign-out.
    environment->journal.clear();
    bool done = false;
    part->logoutMembership([&](const auto &, const auto &) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(runUntil([&] { return environment->journal.contains(QStringLiteral("sign-in window")); }));
    EXPECT_FALSE(part->isLoggedIn());
}

TEST_F(AccountPart, RevocationDuringADictationShowsTheNoticeButNoWindow) {
    storeSignIn();
    // replyTo rather than replyOnceTo: every heartbeat is answered as revoked.
    service.replyTo("me/devices/current/heartbeat",
                    FakeAccountService::errorReply(403, "DEVICE_REVOKED", "下线"));
    part->setupMembership();
    settle(3);
    environment->journal.clear();
    environment->dictation = true;
    part->heartbeatTimerFired();
    settle(4);
    ASSERT_TRUE(runUntil([&] { return !environment->journal.isEmpty(); }));
    // Extra rounds give a late sign-in window request time to reach the journal, so the exact
    // comparison below would catch it.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(environment->journal,
              QStringList{QStringLiteral("capsule error 账号已在其他设备登录，本设备需要重新登录")});
    EXPECT_FALSE(part->isLoggedIn());
}

TEST_F(AccountPart, ModeIdentifiers) {
    part->setupMembership();
    platform::Error error;
    // Free and unknown identifiers are accepted; the member mode is refused while signed out, with
    // TOKEN_INVALID as the error status, and the active mode stays 0.
    EXPECT_TRUE(part->setMembershipModeIdentifier(QStringLiteral("free"), &error));
    EXPECT_TRUE(part->setMembershipModeIdentifier(QStringLiteral("anything"), &error));
    EXPECT_FALSE(part->setMembershipModeIdentifier(QStringLiteral("member"), &error));
    EXPECT_EQ(LXMembershipErrorStatus(error), QStringLiteral("TOKEN_INVALID"));
    EXPECT_FALSE(part->memberModeActive());
    EXPECT_EQ(part->dictationMembershipClient()->activeMode(), 0);
}

TEST_F(AccountPart, AccountRefreshDeliversTheMembershipWhenTheDeviceListFails) {
    storeSignIn();
    part->setupMembership();
    settle(3);
    // Only the device list fails; refreshMembershipAccount still passes the membership object to
    // the callback, together with the device error.
    service.replyOnceTo("me/devices", FakeAccountService::errorReply(500, "BROKEN", "坏了"));
    std::optional<QJsonObject> result;
    std::optional<platform::Error> error;
    bool done = false;
    part->refreshMembershipAccount([&](const auto &r, const auto &e) {
        result = r;
        error = e;
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value("status").toString(), QStringLiteral("active"));
    EXPECT_EQ(LXMembershipErrorStatus(*error), QStringLiteral("BROKEN"));
}

TEST_F(AccountPart, SuccessfulSignInRefreshesDevicesAndShowsTheAccount) {
    service.setPassword(QStringLiteral("member@example.com"), QStringLiteral("pw"));
    part->setupMembership();
    // Showing the sign-in window leaves a callback in environment->signedIn, which the test calls
    // itself after the login to stand for the window's success path.
    part->showMembershipAuthentication();
    ASSERT_TRUE(environment->signedIn);
    bool done = false;
    part->loginMembershipWithPassword(QStringLiteral("member@example.com"), QStringLiteral("pw"),
                                      [&](const auto &, const auto &error) { done = !error; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_TRUE(part->isLoggedIn());
    environment->signedIn();
    // The window, the capsule message and then the account page, in that order.
    EXPECT_EQ(environment->journal,
              (QStringList{"sign-in window", QStringLiteral("capsule result 登录成功"), "account page"}));
    settle(2);
    // Login plus one device refresh; no membership or recovery requests follow the sign-in.
    EXPECT_EQ(service.paths(), (QStringList{"auth/email/login-password", "me/devices"}));
}

TEST_F(AccountPart, MemberDictationReachesTheServiceThroughTheControllersClient) {
    storeSignIn();
    part->setupMembership();
    settle(3);
    // Passing nullptr as the error is accepted when no error is reported.
    ASSERT_TRUE(part->setMembershipModeIdentifier(QStringLiteral("member"), nullptr));
    const std::shared_ptr<LXMembershipClient> dictation = part->dictationMembershipClient();
    EXPECT_EQ(dictation->activeMode(), 1);
    QTemporaryDir folder;
    QFile audio(folder.filePath(QStringLiteral("take.m4a")));
    ASSERT_TRUE(audio.open(QIODevice::WriteOnly));
    // "m4a bytes" is nine bytes long, which is what the fake's transcript reports back.
    audio.write("m4a bytes");
    audio.close();

    dictation->prepareTaskSession(QStringLiteral("S-1"), QStringLiteral("full"));
    platform::Error error;
    const QString transcript = dictation->transcribeAudio(audio.fileName(), QStringLiteral("S-1"), &error);
    EXPECT_EQ(transcript, QStringLiteral("转写了 9 字节"));
    EXPECT_EQ(dictation->polishTranscript(transcript, QString(), QStringLiteral("S-1"), &error),
              QStringLiteral("润色：转写了 9 字节"));
    dictation->finishPipelineIdentifier(QStringLiteral("S-1"));
    // mid(3) skips the three launch requests, leaving the dictation calls in the order they were
    // made.
    EXPECT_EQ(service.paths().mid(3),
              (QStringList{"member/task/create", "member/transcribe", "member/polish"}));
    // The .m4a file goes up as audio/mp4.
    EXPECT_EQ(service.requestsTo("member/transcribe").at(0).header("Content-Type"), "audio/mp4");
    EXPECT_EQ(service.problems(), QStringList());
}

} // namespace
