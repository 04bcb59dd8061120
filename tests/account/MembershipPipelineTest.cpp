/*
 * Tests performRequest, the request pipeline that the account operations use. It covers how HTTP
 * replies map to results or errors, transport failures, refusal of clear-text remote addresses,
 * the headers and body encodings sent, the single token refresh and retry after an auth failure,
 * sign-out when that refresh is rejected, and dropping of replies that arrive after the client is
 * gone. send builds an LXMembershipRequest and blocks on its Outcome, so the fake's recorded
 * requests can be checked in order.
 */
#include "AccountFixture.h"

#include "platform/Http.h"
#include "platform/Runtime.h"

namespace {

using fakes::respond;
using Pipeline = AccountTest;

// allowRefresh defaults to true. Passing false shows the plain reply mapping without the refresh
// round trip that an auth failure would otherwise start.
Outcome send(LXMembershipManager &client, const QString &path, const QByteArray &method = "GET",
             bool allowRefresh = true) {
    LXMembershipRequest request;
    request.method = method;
    request.path = path;
    request.allowRefresh = allowRefresh;
    Outcome outcome;
    client.performRequest(request, AccountTest::into(outcome));
    AccountTest::wait(outcome);
    return outcome;
}

TEST_F(Pipeline, RepliesMapToResultsAndErrors) {
    struct Case {
        const char *name;
        QString path;
        fakes::FakeResponse reply;
        bool succeeds;
        QString status;
        QString message;
        qint64 code;
    };
    // 2xx replies whose body is empty or not a JSON object succeed with an empty object. For
    // errors, the reply's own status and message are used when present; otherwise REQUEST_FAILED
    // is used with a message naming the HTTP code.
    const Case cases[] = {
        {"2xx with an empty body", "me/devices", respond(204, {}), true, {}, {}, 0},
        {"2xx with a JSON array", "me/devices", respond(200, "[1,2]"), true, {}, {}, 0},
        {"500 without a body", "me/devices", respond(500, {}), false, "REQUEST_FAILED",
         QStringLiteral("会员服务请求失败（HTTP 500）"), 500},
        {"service's own status and message", "me/devices",
         fakes::FakeAccountService::errorReply(429, "RATE_LIMITED", "请求过于频繁"), false, "RATE_LIMITED",
         QStringLiteral("请求过于频繁"), 429},
        {"404 on me/ keeps the reply's status", "me/devices",
         fakes::FakeAccountService::errorReply(404, "NOT_FOUND", "没有"), false, "NOT_FOUND",
         QStringLiteral("没有"), 404},
        {"404 on me/ without a status", "me/devices", respond(404, "not json"), false, "REQUEST_FAILED",
         QStringLiteral("会员服务请求失败（HTTP 404）"), 404},
        {"404 on auth/ means no account service", "auth/email/send-code",
         fakes::FakeAccountService::errorReply(404, "NOT_FOUND", "没有"), false,
         "ACCOUNT_SERVICE_UNAVAILABLE", QStringLiteral("当前服务器尚未启用账号服务，请稍后重试"), 404},
    };
    const auto client = makeClient();
    for (const Case &c : cases) {
        // replyOnceTo applies to the next request only, so each case sends exactly one request and
        // then the fake returns to its default reply.
        service.replyOnceTo(c.path, c.reply);
        const Outcome outcome = send(*client, c.path, "POST", false);
        if (c.succeeds) {
            EXPECT_EQ(outcome.result, QJsonObject()) << c.name;
            EXPECT_FALSE(outcome.error) << c.name;
            continue;
        }
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_FALSE(outcome.result) << c.name;
        EXPECT_EQ(outcome.status(), c.status) << c.name;
        EXPECT_EQ(outcome.error->message, c.message) << c.name;
        EXPECT_EQ(outcome.error->code, c.code) << c.name;
        // Every error from the pipeline carries the same domain, whatever its status.
        EXPECT_EQ(outcome.error->domain, QStringLiteral("com.quolmar.brindlecove.membership"));
    }
    EXPECT_EQ(service.requests().size(), std::size(cases));
}

// A refused connection becomes NETWORK_ERROR with the transport's kCannotConnectToHost code as the
// error code.
TEST_F(Pipeline, NoReplyIsANetworkErrorWithTheTransportCode) {
    const auto client =
        makeClient(nullptr, {}, QStringLiteral("http://127.0.0.1:%1/api").arg(fakes::unusedLoopbackPort()));
    const Outcome refused = send(*client, "me/devices");
    EXPECT_EQ(refused.status(), QStringLiteral("NETWORK_ERROR"));
    EXPECT_EQ(refused.error->message, QStringLiteral("无法连接会员服务，请检查网络后重试"));
    EXPECT_EQ(refused.error->code, platform::http::kCannotConnectToHost);

    const auto dropped = makeClient();
    // The fake accepts the next request and closes without answering; the pipeline reports
    // NETWORK_ERROR and does not retry.
    service.dropNextRequests(1);
    const Outcome outcome = send(*dropped, "me/devices");
    EXPECT_EQ(outcome.status(), QStringLiteral("NETWORK_ERROR"));
    EXPECT_EQ(service.requests().size(), 1) << "a dropped request is never sent again";
}

// A plain http base address on a non-loopback host fails as NETWORK_ERROR with kUnsupportedURL.
// storeSignIn ensures there is a bearer that such a request could have carried.
TEST_F(Pipeline, ClearTextAddressToAnotherHostSendsNothing) {
    storeSignIn();
    const auto client = makeClient(nullptr, {}, QStringLiteral("http://accounts.example.org/api"));
    const Outcome outcome = send(*client, "me/devices");
    EXPECT_EQ(outcome.status(), QStringLiteral("NETWORK_ERROR"));
    EXPECT_EQ(outcome.error->code, platform::http::kUnsupportedURL);
}

// Device and task-session headers go on every request. The bearer goes only on me/ and member/
// paths and on auth/logout, not on the other auth/ endpoints, including refresh.
TEST_F(Pipeline, RequestsCarryTheDeviceAlwaysAndTheBearerOnlyForTheSignedInUser) {
    const auto client = signedInClient();
    const QString device = client->deviceIdentifier();
    for (const char *path : {"me/devices", "member/task/create", "auth/logout", "auth/email/send-code",
                             "auth/token/refresh", "auth/recovery/status"}) {
        LXMembershipRequest request;
        request.path = path;
        // Setting json makes the body JSON and the Content-Type application/json.
        request.json = QJsonObject{{"device_id", device}};
        request.taskSessionID = QStringLiteral("ts-9");
        Outcome outcome;
        client->performRequest(request, into(outcome));
        wait(outcome);
        const fakes::FakeRequest sent = service.requests().back();
        EXPECT_EQ(sent.header("X-Brindlecove-Device-ID"), device.toUtf8()) << path;
        EXPECT_EQ(sent.header("X-Brindlecove-Task-Session"), "ts-9") << path;
        EXPECT_EQ(sent.header("Content-Type"), "application/json") << path;
        const bool user = QByteArray(path).startsWith("me/") || QByteArray(path).startsWith("member/") ||
                          QByteArray(path) == "auth/logout";
        EXPECT_EQ(sent.header("Authorization"), user ? "Bearer access-1" : QByteArray()) << path;
    }
    EXPECT_EQ(service.problems(), QStringList());
}

// A raw body goes out unchanged as application/octet-stream. A GET with neither json nor body has
// no Content-Type and no body.
TEST_F(Pipeline, RawBodiesCarryTheirContentTypeAndGetsNone) {
    const auto client = makeClient();
    LXMembershipRequest request;
    request.path = QStringLiteral("auth/email/send-code");
    // The explicit length 5 keeps the leading NUL byte, which would otherwise end the C string.
    request.body = QByteArray("\x00\x01raw", 5);
    Outcome outcome;
    client->performRequest(request, into(outcome));
    wait(outcome);
    EXPECT_EQ(service.requests().back().body, QByteArray("\x00\x01raw", 5));
    EXPECT_EQ(service.requests().back().header("Content-Type"), "application/octet-stream");

    send(*client, "me/devices", "GET");
    EXPECT_FALSE(service.requests().back().hasHeader("Content-Type"));
    EXPECT_TRUE(service.requests().back().body.isEmpty());
}

// After an expired-token reply, one refresh is sent with device_id and refresh-1. The original
// request is then repeated with access-2, and both new tokens replace the old ones in the
// keychain.
TEST_F(Pipeline, ExpiredTokenIsRefreshedOnceAndTheRequestRepeated) {
    const auto client = signedInClient();
    service.expireAccessToken();
    const Outcome outcome = send(*client, "me/devices");
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(service.paths(), (QStringList{"me/devices", "auth/token/refresh", "me/devices"}));
    const QList<fakes::FakeRequest> refreshes = service.requestsTo("auth/token/refresh");
    EXPECT_EQ(refreshes[0].body, QByteArray("{\"device_id\":\"") + client->deviceIdentifier().toUtf8() +
                                     "\",\"refresh_token\":\"refresh-1\"}");
    EXPECT_EQ(service.requests().back().header("Authorization"), "Bearer access-2");
    EXPECT_EQ(item(QStringLiteral("membership-access-token")), QByteArray("access-2"));
    EXPECT_EQ(item(QStringLiteral("membership-refresh-token")), QByteArray("refresh-2"));
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_EQ(service.problems(), QStringList());
}

// The repeated request fails again with TOKEN_INVALID. That error is returned without a second
// refresh, and the client stays signed in because the refresh itself succeeded.
TEST_F(Pipeline, RepeatedRequestThatFailsAgainIsNotRefreshedTwice) {
    const auto client = signedInClient();
    service.replyTo("me/devices", fakes::FakeAccountService::errorReply(401, "TOKEN_INVALID", "无效"));
    const Outcome outcome = send(*client, "me/devices");
    EXPECT_EQ(outcome.status(), QStringLiteral("TOKEN_INVALID"));
    EXPECT_EQ(service.paths(), (QStringList{"me/devices", "auth/token/refresh", "me/devices"}));
    EXPECT_TRUE(client->isLoggedIn());
}

// setTokens makes the fake reject access-1 and refresh-1. The failed refresh signs the client out
// and removes the tokens, returning the original TOKEN_INVALID, and it is not counted as a
// revocation.
TEST_F(Pipeline, RejectedTokenWithAFailedRefreshSignsOut) {
    const auto client = signedInClient();
    service.setTokens(QStringLiteral("other-access"), QStringLiteral("other-refresh"));
    const Outcome outcome = send(*client, "me/membership");
    EXPECT_EQ(outcome.status(), QStringLiteral("TOKEN_INVALID"));
    EXPECT_EQ(outcome.error->code, 401);
    EXPECT_EQ(service.paths(), (QStringList{"me/membership", "auth/token/refresh"}));
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_FALSE(item(QStringLiteral("membership-access-token")));
    EXPECT_EQ(revocations, 0);
    EXPECT_GE(stateChanges, 1);
}

// A refresh reply missing the email is treated as a failed refresh. Unlike a rejected refresh, it
// keeps the client signed in with the old tokens and returns the original TOKEN_EXPIRED.
TEST_F(Pipeline, ExpiredTokenWithoutARefreshFailsWithoutSigningOut) {
    const auto client = signedInClient();
    service.replyTo("auth/token/refresh", respond(200, fakes::FakeAccountService::signInReply({}, "a", "r")));
    service.expireAccessToken();
    const Outcome outcome = send(*client, "me/membership");
    EXPECT_EQ(outcome.status(), QStringLiteral("TOKEN_EXPIRED"));
    EXPECT_EQ(service.paths(), (QStringList{"me/membership", "auth/token/refresh"}))
        << "a refresh reply without an e-mail is a failed refresh";
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_EQ(item(QStringLiteral("membership-access-token")), QByteArray("access-1"));
}

// With no stored token, the request carries no bearer and its auth failure is returned without a
// refresh.
TEST_F(Pipeline, TokenFailureWhileSignedOutSendsNoRefresh) {
    const auto client = makeClient();
    const Outcome outcome = send(*client, "me/membership");
    EXPECT_EQ(outcome.status(), QStringLiteral("TOKEN_INVALID"));
    EXPECT_EQ(service.paths(), QStringList{"me/membership"});
    EXPECT_FALSE(service.requests().back().hasHeader("Authorization"));
}

// The reply is held back for 3000 ms. The client is destroyed once the fake has received the
// request, and the completion must never run.
TEST_F(Pipeline, ReplyAfterTheClientEndedIsDropped) {
    auto client = signedInClient();
    fakes::FakeResponse slow = respond(200, "{}");
    slow.delayMilliseconds = 3000;
    service.replyOnceTo("me/devices", slow);
    Outcome outcome;
    LXMembershipRequest request;
    request.method = "GET";
    request.path = QStringLiteral("me/devices");
    client->performRequest(request, into(outcome));
    // Waiting for the request to reach the fake ensures the client is destroyed while the reply is
    // still pending, not before sending.
    ASSERT_TRUE(runUntil([&] { return service.requests().size() == 1; }));
    client.reset();
    // Draining the membership work queue and then the event loop gives any late completion a
    // chance to run before outcome.called is checked.
    platform::Runtime::current()
        .queue(QStringLiteral("com.quolmar.brindlecove.membership"), platform::WorkQueue::Kind::Concurrent)
        .waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome.called);
}

} // namespace
