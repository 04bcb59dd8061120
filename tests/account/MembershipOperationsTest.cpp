/*
 * Exercises the account operations of LXMembershipManager against the fixture's fake service. Each
 * test makes a client with makeClient or signedInClient and drives one or more asynchronous calls
 * through run. It then checks four things: the requests the fake recorded, the Outcome given to
 * the completion, the client's state, keychain items and defaults, and the fixture's counters
 * stateChanges, revocations and recoveryRequests. Because run waits for each call before the next
 * starts, service.requests() and service.paths() list requests in call order, and the exact path
 * lists below depend on that.
 */
#include "AccountFixture.h"

#include "platform/Log.h"

#include <QJsonArray>

#include <mutex>

namespace {

using fakes::respond;
using Operations = AccountTest;
using Call = std::function<void(LXMembershipManager &, LXMembershipCompletion)>;

// Turns one asynchronous manager call into a blocking step. The completion from AccountTest::into
// fills outcome and AccountTest::wait waits on it, so the caller can inspect the result and the
// fake's recorded requests right after this returns.
Outcome run(LXMembershipManager &client, const Call &call) {
    Outcome outcome;
    call(client, AccountTest::into(outcome));
    AccountTest::wait(outcome);
    return outcome;
}

// Builds the JSON text of the app_version, device_id and device_name members exactly as they
// appear inside a serialized body. Byte-for-byte body checks work because QJsonDocument writes
// object keys in sorted order, so these three always come before email, password or
// recovery_token.
QByteArray loginFields(const LXMembershipManager &client) {
    return "\"app_version\":\"" + LXMembershipManager::appVersion().toUtf8() + "\",\"device_id\":\"" +
           client.deviceIdentifier().toUtf8() + "\",\"device_name\":\"" +
           LXMembershipManager::deviceName().toUtf8() + "\"";
}

// A successful password sign-in must put both tokens in the keychain and the email and status in
// defaults. It must also send the request without a bearer, since there is no token yet.
TEST_F(Operations, PasswordSignInStoresTheTokensAndTheAccount) {
    const auto client = makeClient();
    const Outcome outcome =
        run(*client, [](auto &c, auto done) { c.loginWithEmailPassword(kEmail, kPassword, done); });
    ASSERT_FALSE(outcome.error);
    // at(0) is the sign-in itself; a successful sign-in makes no follow-up request.
    const fakes::FakeRequest sent = service.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/auth/email/login-password");
    EXPECT_EQ(sent.body, "{" + loginFields(*client) +
                             ",\"email\":\"member@example.com\",\"password\":\"correct horse\"}");
    EXPECT_FALSE(sent.hasHeader("Authorization"));
    EXPECT_EQ(outcome.result->value("access_token").toString(), QStringLiteral("access-1"));
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_EQ(client->membershipStatus(), QStringLiteral("active"));
    EXPECT_EQ(client->membershipExpiresAt(), QStringLiteral("2027-01-31T00:00:00Z"));
    EXPECT_EQ(item(QStringLiteral("membership-access-token")), QByteArray("access-1"));
    EXPECT_EQ(item(QStringLiteral("membership-refresh-token")), QByteArray("refresh-1"));
    EXPECT_EQ(defaults().string(QStringLiteral("membershipEmail")), kEmail);
    EXPECT_EQ(defaults().string(QStringLiteral("membershipStatus")), QStringLiteral("active"));
    // One state change, not two: storing the tokens and applying the membership from the reply are
    // announced together.
    EXPECT_EQ(stateChanges, 1) << "the state change reaches observers before the caller's completion";
    EXPECT_EQ(service.problems(), QStringList());
}

// A 401 from the sign-in endpoint returns the service's status, message and code. It leaves the
// client signed out.
TEST_F(Operations, RejectedSignInChangesNothing) {
    const auto client = makeClient();
    const Outcome outcome =
        run(*client, [](auto &c, auto done) { c.loginWithEmailPassword(kEmail, "wrong", done); });
    EXPECT_EQ(outcome.status(), QStringLiteral("INVALID_CREDENTIALS"));
    EXPECT_EQ(outcome.error->message, QStringLiteral("邮箱或密码错误"));
    EXPECT_EQ(outcome.error->code, 401);
    EXPECT_FALSE(client->isLoggedIn());
    // Only one path: a 401 from an auth/ endpoint does not start the token refresh that signed-in
    // requests get.
    EXPECT_EQ(service.paths(), QStringList{"auth/email/login-password"}) << "no refresh for a sign-in";
    EXPECT_EQ(stateChanges, 0);
}

// A 200 reply with no tokens still hands the caller the parsed reply as result, alongside a
// RESPONSE_INVALID error, and stores nothing.
TEST_F(Operations, SignInReplyWithoutTokensGivesTheReplyAndAnError) {
    const auto client = makeClient();
    service.replyTo("auth/email/login-code", respond(200, R"({"email":"member@example.com"})"));
    const Outcome outcome = run(*client, [](auto &c, auto done) { c.loginWithEmailCode(kEmail, "1", done); });
    EXPECT_EQ(outcome.result, (QJsonObject{{"email", kEmail}}));
    EXPECT_EQ(outcome.status(), QStringLiteral("RESPONSE_INVALID"));
    EXPECT_FALSE(client->isLoggedIn());
}

// Covers code sign-in on one client and code registration on a second. Both clients' requests land
// in the same service list.
TEST_F(Operations, CodeSignInAndRegistration) {
    const auto client = makeClient();
    run(*client, [](auto &c, auto done) { c.sendCodeToEmail(kEmail, done); });
    Outcome outcome = run(*client, [](auto &c, auto done) {
        c.loginWithEmailCode(kEmail, fakes::FakeAccountService::kCode, done);
    });
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(client->isLoggedIn());

    const auto other = makeClient();
    run(*other, [](auto &c, auto done) { c.sendRegistrationCodeToEmail("new@example.com", done); });
    // registerWithEmail signs the new account in, so the second client's email comes from the
    // registration reply.
    outcome = run(*other, [](auto &c, auto done) {
        c.registerWithEmail("new@example.com", "secret pw", fakes::FakeAccountService::kCode, done);
    });
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(other->email(), QStringLiteral("new@example.com"));
    EXPECT_EQ(service.paths(),
              (QStringList{"auth/email/send-code", "auth/email/login-code", "auth/email/register/send-code",
                           "auth/email/register-password"}));
    EXPECT_EQ(service.requests().at(0).body, R"({"email":"member@example.com"})");
    // The expected registration body is deviceLoginFields plus code, email and password. body()
    // parses it so the comparison does not depend on key order.
    QJsonObject registration = other->deviceLoginFields();
    registration.insert("code", "246810");
    registration.insert("email", "new@example.com");
    registration.insert("password", "secret pw");
    EXPECT_EQ(body(service.requests().at(3)), registration);
    EXPECT_EQ(service.problems(), QStringList());
}

// Null QStrings are sent as empty JSON strings rather than as null or as missing keys.
TEST_F(Operations, MissingTextsGoOutEmpty) {
    const auto client = makeClient();
    run(*client, [](auto &c, auto done) { c.loginWithEmailCode(QString(), QString(), done); });
    const QJsonObject sent = body(service.requests().back());
    EXPECT_EQ(sent.value("email"), QJsonValue(QStringLiteral("")));
    EXPECT_EQ(sent.value("code"), QJsonValue(QStringLiteral("")));
}

// Walks the recovery flow. The recovery_token from the start reply is passed to every later step,
// and completion signs the client in.
TEST_F(Operations, PasswordRecoveryFromStartToCompletion) {
    const auto client = makeClient();
    Outcome outcome = run(*client, [](auto &c, auto done) { c.startPasswordRecoveryForEmail(kEmail, done); });
    const QString token = outcome.result->value("recovery_token").toString();
    EXPECT_EQ(token, QStringLiteral("recovery-1"));
    run(*client, [&](auto &c, auto done) { c.requestPasswordRecoveryEmailCode(token, done); });
    run(*client, [&](auto &c, auto done) { c.passwordRecoveryStatus(token, done); });
    // A null code leaves the code key out of the complete body (request 3); a given code adds it
    // (request 4).
    outcome = run(*client,
                  [&](auto &c, auto done) { c.completePasswordRecovery(token, "new pw", QString(), done); });
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(client->isLoggedIn());
    run(*client, [&](auto &c, auto done) { c.completePasswordRecovery(token, "new pw", "135790", done); });

    EXPECT_EQ(service.paths(),
              (QStringList{"auth/recovery/start", "auth/recovery/email/send-code", "auth/recovery/status",
                           "auth/recovery/complete", "auth/recovery/complete"}));
    const QByteArray device = client->deviceIdentifier().toUtf8();
    EXPECT_EQ(service.requests().at(0).body,
              "{" + loginFields(*client) + ",\"email\":\"member@example.com\"}");
    // The send-code and status calls carry only device_id and recovery_token, without the app and
    // device name fields that start and complete send.
    EXPECT_EQ(service.requests().at(1).body,
              "{\"device_id\":\"" + device + "\",\"recovery_token\":\"recovery-1\"}");
    EXPECT_EQ(service.requests().at(2).body, service.requests().at(1).body);
    EXPECT_EQ(service.requests().at(3).body,
              "{" + loginFields(*client) + ",\"password\":\"new pw\",\"recovery_token\":\"recovery-1\"}");
    EXPECT_EQ(body(service.requests().at(4)).value("code"), QJsonValue(QStringLiteral("135790")));
    EXPECT_EQ(service.problems(), QStringList());
}

// Table of signed-in calls. Each must hit its own path with its method and body and carry the
// bearer access-1 that signedInClient stored. GET calls send an empty body.
TEST_F(Operations, SignedInRequestsUseTheirPathsAndBodies) {
    const auto client = signedInClient();
    const QByteArray device = client->deviceIdentifier().toUtf8();
    struct Case {
        const char *path;
        QByteArray method;
        QByteArray body;
        Call call;
    };
    const Case cases[] = {
        {"me/recovery-requests/approve", "POST",
         "{\"challenge_id\":\"ch-1\",\"device_id\":\"" + device + "\"}",
         [](auto &c, auto done) { c.approveRecoveryChallenge("ch-1", done); }},
        {"me/recovery-requests/reject", "POST",
         "{\"challenge_id\":\"ch-2\",\"device_id\":\"" + device + "\"}",
         [](auto &c, auto done) { c.rejectRecoveryChallenge("ch-2", done); }},
        {"me/membership", "GET", {}, [](auto &c, auto done) { c.refreshMembership(done); }},
        {"me/devices", "GET", {}, [](auto &c, auto done) { c.refreshDevices(done); }},
        {"me/recovery-requests", "GET", {}, [](auto &c, auto done) { c.refreshRecoveryRequests(done); }},
        {"me/devices/current/heartbeat", "POST", "{\"device_id\":\"" + device + "\"}",
         [](auto &c, auto done) { c.heartbeat(done); }},
    };
    for (const Case &c : cases) {
        const Outcome outcome = run(*client, c.call);
        EXPECT_FALSE(outcome.error) << c.path;
        const fakes::FakeRequest sent = service.requests().back();
        EXPECT_EQ(sent.path(), "/api/" + QByteArray(c.path));
        EXPECT_EQ(sent.method, c.method) << c.path;
        EXPECT_EQ(sent.body, c.body) << c.path;
        EXPECT_EQ(sent.header("Authorization"), "Bearer access-1") << c.path;
    }
    // Exactly one request per case: none of these calls triggers a refresh or a follow-up request.
    EXPECT_EQ(service.requests().size(), std::size(cases));
    EXPECT_EQ(service.problems(), QStringList());
}

// A device refresh and a membership refresh each announce one state change, so two in total. The
// snapshot then shows the fake's device list, status and usage.
TEST_F(Operations, DeviceListAndMembershipRefreshUpdateTheState) {
    const auto client = signedInClient();
    service.setDevices(QJsonArray{QJsonObject{{"device_id", "lxm_other"}, {"device_name", "书房"}}});
    service.setMembership({{"status", "expired"}, {"usage", QJsonObject{{"minutes", 40}}}});
    run(*client, [](auto &c, auto done) { c.refreshDevices(done); });
    run(*client, [](auto &c, auto done) { c.refreshMembership(done); });
    const QVariantMap state = client->stateDictionary();
    EXPECT_EQ(state.value("devices").toList().size(), 1);
    EXPECT_EQ(state.value("membershipStatus"), QVariant(QStringLiteral("expired")));
    EXPECT_EQ(state.value("usage").toMap().value("minutes"), QVariant(40));
    EXPECT_EQ(stateChanges, 2);

    // A devices value that is not an array empties the stored list rather than keeping the old
    // one.
    service.replyOnceTo("me/devices", respond(200, R"({"devices":"none"})"));
    run(*client, [](auto &c, auto done) { c.refreshDevices(done); });
    EXPECT_TRUE(client->devices().isEmpty());

    // A 500 reply leaves the membership as it was.
    service.replyOnceTo("me/membership", respond(500, {}));
    run(*client, [](auto &c, auto done) { c.refreshMembership(done); });
    EXPECT_EQ(client->membershipStatus(), QStringLiteral("expired")) << "a failed refresh changes nothing";
}

// With recovery_requests not an array, the objects of the requests array are announced one by one.
// The non-object element 7 is skipped, leaving a and b.
TEST_F(Operations, RecoveryRequestsAreAnnouncedOncePerObject) {
    const auto client = signedInClient();
    service.replyOnceTo("me/recovery-requests",
                        respond(200, R"({"recovery_requests":"x","requests":[{"id":"a"},7,{"id":"b"}]})"));
    run(*client, [](auto &c, auto done) { c.refreshRecoveryRequests(done); });
    ASSERT_EQ(recoveryRequests.size(), 2);
    EXPECT_EQ(recoveryRequests[0].value("id"), QVariant(QStringLiteral("a")));
    EXPECT_EQ(recoveryRequests[1].value("id"), QVariant(QStringLiteral("b")));
}

// A heartbeat reply with a membership object applies it (one state change) and announces its
// recovery requests.
TEST_F(Operations, HeartbeatAppliesItsMembershipAndAnnouncesRequests) {
    const auto client = signedInClient();
    service.setRecoveryRequests(QJsonArray{QJsonObject{{"id", "ch-1"}, {"requested_device_name", "书房"}}});
    run(*client, [](auto &c, auto done) { c.heartbeat(done); });
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(recoveryRequests.size(), 1);

    service.replyOnceTo("me/devices/current/heartbeat",
                        respond(200, R"({"recovery_requests":[{"id":"ch-2"}]})"));
    run(*client, [](auto &c, auto done) { c.heartbeat(done); });
    // The second reply has requests but no membership. It adds an announcement without a state
    // change.
    EXPECT_EQ(stateChanges, 1) << "no membership object, no state change";
    EXPECT_EQ(recoveryRequests.size(), 2);
}

// revokeDevice completes after the revoke call. The device list is fetched afterwards, so runUntil
// waits for that later fetch to fill devices.
TEST_F(Operations, RevocationCompletesBeforeTheDeviceListIsFetchedAgain) {
    const auto client = signedInClient();
    service.setDevices(QJsonArray{QJsonObject{{"device_id", "lxm_left"}}});
    const Outcome outcome = run(*client, [](auto &c, auto done) { c.revokeDevice("lxm_gone", done); });
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(body(service.requestsTo("me/devices/revoke").at(0)).value("target_device_id"),
              QJsonValue(QStringLiteral("lxm_gone")));
    ASSERT_TRUE(runUntil([&] { return client->devices().size() == 1; }));
    EXPECT_EQ(service.paths(), (QStringList{"me/devices/revoke", "me/devices"}));
}

TEST_F(Operations, SignOutClearsEverythingEvenOffline) {
    storeSignIn();
    defaults().set(QStringLiteral("brindlecoveActiveMode"), QStringLiteral("member"));
    // unusedLoopbackPort gives a loopback address where nothing listens, so the logout request
    // fails with NETWORK_ERROR.
    const auto client =
        makeClient(nullptr, {}, QStringLiteral("http://127.0.0.1:%1/api").arg(fakes::unusedLoopbackPort()));
    const QString device = client->deviceIdentifier();
    // Logout clears local state even though the request failed. It signs out, returns to free
    // mode, sets status logged_out, removes email and tokens, and announces one change.
    const Outcome outcome = run(*client, [](auto &c, auto done) { c.logout(done); });
    EXPECT_EQ(outcome.status(), QStringLiteral("NETWORK_ERROR"));
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_EQ(client->activeMode(), 0);
    EXPECT_EQ(defaults().string(QStringLiteral("brindlecoveActiveMode")), QStringLiteral("free"));
    EXPECT_EQ(defaults().string(QStringLiteral("membershipStatus")), QStringLiteral("logged_out"));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("membershipEmail")));
    EXPECT_FALSE(item(QStringLiteral("membership-access-token")));
    EXPECT_FALSE(item(QStringLiteral("membership-refresh-token")));
    // The device identifier item survives sign-out. revocations stays 0 because this is a user
    // sign-out, not a revocation.
    EXPECT_EQ(item(QStringLiteral("membership-device-id")), device.toUtf8())
        << "the installation keeps its identity";
    EXPECT_EQ(stateChanges, 1);
    EXPECT_EQ(revocations, 0);
}

// The logout request still carries the current bearer, and its body holds only device_id.
TEST_F(Operations, SignOutSendsTheBearerToTheService) {
    const auto client = signedInClient();
    run(*client, [](auto &c, auto done) { c.logout(done); });
    EXPECT_EQ(service.requests().back().header("Authorization"), "Bearer access-1");
    EXPECT_EQ(service.requests().back().body,
              "{\"device_id\":\"" + client->deviceIdentifier().toUtf8() + "\"}");
}

// A 403 DEVICE_REVOKED signs the client out, counts one revocation and hands the service's message
// to the caller. It does not try a refresh first.
TEST_F(Operations, DeviceRevokedByTheServiceSignsOutWithTheNotice) {
    const auto client = signedInClient();
    service.replyTo("me/membership",
                    fakes::FakeAccountService::errorReply(403, "DEVICE_REVOKED", "设备已下线"));
    const Outcome outcome = run(*client, [](auto &c, auto done) { c.refreshMembership(done); });
    EXPECT_EQ(outcome.status(), QStringLiteral("DEVICE_REVOKED"));
    EXPECT_EQ(outcome.error->message, QStringLiteral("设备已下线"));
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_EQ(revocations, 1);
    EXPECT_EQ(service.paths(), QStringList{"me/membership"});
}

// Nothing the client does writes a password, a code or a token into the log.
TEST_F(Operations, NoSecretReachesTheLog) {
    // Collects every log line emitted while sign-in, token refresh and failed refresh run, then
    // searches them for secrets.
    QStringList lines;
    std::mutex mutex;
    // Log lines may arrive from worker threads, so appends and the final read share the mutex.
    platform::setLogObserver([&](const QString &line) {
        std::lock_guard lock(mutex);
        lines << line;
    });
    const auto client = makeClient();
    run(*client,
        [](auto &c, auto done) { c.loginWithEmailCode(kEmail, fakes::FakeAccountService::kCode, done); });
    run(*client, [](auto &c, auto done) { c.loginWithEmailPassword(kEmail, kPassword, done); });
    // Expiring the access token makes the next request go through a successful refresh, so refresh
    // tokens and new access tokens pass through the client.
    service.expireAccessToken();
    run(*client, [](auto &c, auto done) { c.refreshMembership(done); });
    // A 401 followed by a failing refresh covers the sign-out path as well.
    service.replyOnceTo("me/devices", fakes::FakeAccountService::errorReply(401, "TOKEN_INVALID", "无效"));
    service.replyOnceTo("auth/token/refresh", fakes::respond(500, {}));
    run(*client, [](auto &c, auto done) { c.refreshDevices(done); });
    // The observer is removed before the lines are read, so no append can race the loop below.
    platform::setLogObserver({});
    std::lock_guard lock(mutex);
    for (const QString &line : lines) {
        // The prefixes access- and refresh- catch every token the fake issued in this test, such
        // as access-1 and refresh-2, whatever its number.
        for (const QString &secret : {kPassword, fakes::FakeAccountService::kCode, QStringLiteral("access-"),
                                      QStringLiteral("refresh-")})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

} // namespace
