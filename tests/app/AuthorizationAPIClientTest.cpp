/*
 * Tests the authorization API client against a local fake status service, covering how requests
 * are built and how replies become results. Each test starts a request through
 * fetchAppStatusForVersion or performRequest with an Outcome recorder. It then spins the event
 * loop until the completion runs and checks that it ran once, on the main thread. Cases cover
 * trailing slashes in the base URL, encoding of the version in the query, HTTP status and body
 * errors, transfer failures, the HTTPS-or-loopback rule, a POST's body and headers, and a
 * destroyed client. The fake counts requests and collects the problems it saw, and tests read both
 * at the end.
 */
#include "app/LXAuthorizationAPIClient.h"
#include "app/LXSignedPayloadVerifier.h"
#include "fakes/FakeAppStatusService.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "platform/Queues.h"
#include "support/EventLoop.h"

#include <QJsonDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

using fakes::FakeAppStatusService;
using fakes::FakeResponse;
using fakes::respond;

// The completion's result, and whether it came on the main thread.
struct Outcome {
    // Stays empty until the completion runs; fetch then falls back to a default result, so a
    // missing callback shows up as failed expectations rather than a crash.
    std::optional<LXAuthorizationAPIResult> result;
    bool onMainThread = false;
    // Lets tests prove the completion runs exactly once, or never once the client is gone.
    int calls = 0;

    // The lambda captures this, so the Outcome must outlive the request; tests keep it on the
    // stack until wait returns or the client is destroyed.
    LXAuthorizationAPIClient::Completion completion() {
        return [this](const LXAuthorizationAPIResult &r) {
            result = r;
            // qApp->thread() is the thread owning the application object, so this records whether
            // the client delivered the result there.
            onMainThread = QThread::currentThread() == qApp->thread();
            ++calls;
        };
    }
    // Returns false if no call arrives within 20000 ms.
    bool wait() {
        return runUntil([this] { return calls > 0; }, 20000);
    }
};

// Runs one status request to completion and checks the delivery rules shared by every test, so
// each test only inspects the returned result.
LXAuthorizationAPIResult fetch(LXAuthorizationAPIClient &client,
                               const QString &version = QStringLiteral("1.0.4")) {
    Outcome outcome;
    client.fetchAppStatusForVersion(version, outcome.completion());
    EXPECT_TRUE(outcome.wait());
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(outcome.calls, 1);
    return outcome.result.value_or(LXAuthorizationAPIResult{});
}

// The three base URLs must all reach the same path, one request each, which is why the fake counts
// exactly 3.
TEST(AuthorizationAPIClientTest, AsksForTheStatusOfTheVersionAndHandsBackTheSignedReply) {
    FakeAppStatusService service("1.0.4");
    service.replyWithStatus({{"force_update", true}, {"message", "必须更新"}});
    // Slashes at the end of the configured address never double the one before the path.
    for (const QString &base : {service.baseURL(), service.baseURL() + "/", service.baseURL() + "///"}) {
        // The fake answers only the path it expects, so a doubled slash would be listed in
        // problems() instead of being answered.
        LXAuthorizationAPIClient client{QUrl(base)};
        const LXAuthorizationAPIResult result = fetch(client);
        ASSERT_TRUE(result.reply) << result.error.description().toStdString();
        platform::Error error;
        // The status travels inside the signed_status envelope; it must verify against the fake's
        // own public point, which shows the client handed back the body it received.
        const auto payload = LXSignedPayloadVerifier(service.signingKey().publicPoint())
                                 .verifiedPayloadForEnvelope(result.reply->value("signed_status"), &error);
        ASSERT_TRUE(payload) << error.description().toStdString();
        EXPECT_EQ(payload->value("message"), "必须更新");
    }
    EXPECT_EQ(service.requestCount(), 3);
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join('\n').toStdString();
}

TEST(AuthorizationAPIClientTest, EncodesTheVersionSoThatItStaysOneQueryItem) {
    // The fake is given the percent-encoded form, so space, plus, ampersand, equals and hash must
    // all be escaped; otherwise force=1 would become a second query item and x a fragment.
    FakeAppStatusService service("1.0%20beta%2B1%26force%3D1%23x");
    LXAuthorizationAPIClient client{QUrl(service.baseURL())};
    EXPECT_TRUE(fetch(client, QStringLiteral("1.0 beta+1&force=1#x")).reply);
    EXPECT_EQ(service.requestCount(), 1);
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join('\n').toStdString();
}

TEST(AuthorizationAPIClientTest, MapsRepliesThatAreNotAStatusToErrors) {
    struct Case {
        const char *name;
        FakeResponse reply;
        QString domain;
        qint64 code;
        QString message;
        QString status;
    };
    const QString api = LXAuthorizationAPIErrorDomain;
    // A 403 whose message and status are strings passes both through. When they are not strings,
    // or the body is not JSON, the client falls back to a fixed message and the status http_error.
    // A 200 that is empty or an array gets code -2 and no status.
    const Case cases[] = {
        {"403 with the service's message",
         respond(403, R"({"message":"版本已停用","status":"version_blocked"})"), api, 403, "版本已停用",
         "version_blocked"},
        {"500 whose members are not strings", respond(500, R"({"message":5,"status":["x"]})"), api, 500,
         "授权服务请求失败。", "http_error"},
        {"502 that is not JSON", respond(502, "<html>bad gateway</html>"), api, 502, "授权服务请求失败。",
         "http_error"},
        {"200 empty", respond(200, ""), api, -2, "授权服务返回了无效数据。", QString()},
        {"200 JSON array", respond(200, "[1,2]"), api, -2, "授权服务返回了无效数据。", QString()},
    };
    FakeAppStatusService service("1.0.4");
    LXAuthorizationAPIClient client{QUrl(service.baseURL())};
    // One client and service serve every case; replyWith sets the response for the next request,
    // so one request is made per case.
    for (const Case &c : cases) {
        service.replyWith(c.reply);
        const LXAuthorizationAPIResult result = fetch(client);
        EXPECT_FALSE(result.reply) << c.name;
        EXPECT_EQ(result.error.domain, c.domain) << c.name;
        EXPECT_EQ(result.error.code, c.code) << c.name;
        EXPECT_EQ(result.error.message, c.message) << c.name;
        EXPECT_EQ(result.error.userInfo.value("status").toString(), c.status) << c.name;
    }
    EXPECT_EQ(service.requestCount(), int(std::size(cases)));
}

// Unlike an empty body or a JSON array, which give code -2 in the API domain, non-empty text that
// fails to parse keeps the JSON reader's error domain.
TEST(AuthorizationAPIClientTest, ASuccessThatIsNotJSONGivesTheReadersError) {
    FakeAppStatusService service("1.0.4");
    service.replyWith(respond(200, "status: ok"));
    LXAuthorizationAPIClient client{QUrl(service.baseURL())};
    const LXAuthorizationAPIResult result = fetch(client);
    EXPECT_FALSE(result.reply);
    EXPECT_EQ(result.error.domain, platform::json::kErrorDomain);
    EXPECT_FALSE(result.error.message.isEmpty());
}

TEST(AuthorizationAPIClientTest, ATransferFailureIsReportedAsTheServiceBeingUnreachable) {
    FakeAppStatusService service("1.0.4");
    // Only the first request is dropped, and that request is the only one that ever reaches the
    // fake.
    service.dropNextRequests(1);
    LXAuthorizationAPIClient client{QUrl(service.baseURL())};
    const LXAuthorizationAPIResult dropped = fetch(client);
    LXAuthorizationAPIClient nobodyListens{
        QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(fakes::unusedLoopbackPort()))};
    const LXAuthorizationAPIResult refused = fetch(nobodyListens);

    // Both failures map to the API domain with status network_unavailable, keep the transport
    // error as underlying and copy its code.
    for (const LXAuthorizationAPIResult &result : {dropped, refused}) {
        EXPECT_FALSE(result.reply);
        EXPECT_EQ(result.error.domain, LXAuthorizationAPIErrorDomain);
        EXPECT_EQ(result.error.userInfo.value("status"), "network_unavailable");
        ASSERT_TRUE(result.error.underlying);
        EXPECT_EQ(result.error.underlying->domain, platform::http::transportErrorDomain());
        EXPECT_EQ(result.error.code, result.error.underlying->code);
    }
    // Only the refused connection has a known transport code; the dropped one's code is only
    // required to match its underlying error.
    EXPECT_EQ(refused.error.code, platform::http::kCannotConnectToHost);
    EXPECT_EQ(service.requestCount(), 1);
}

TEST(AuthorizationAPIClientTest, NetworkErrorLeavesOtherErrorsAlone) {
    const platform::Error other(QStringLiteral("elsewhere"), 7, QStringLiteral("x"));
    // Errors from other domains pass through unchanged, with no underlying error added.
    const platform::Error passed = LXAuthorizationNetworkError(other);
    EXPECT_EQ(passed.domain, "elsewhere");
    EXPECT_EQ(passed.code, 7);
    EXPECT_FALSE(passed.underlying);
}

TEST(AuthorizationAPIClientTest, AllowsHTTPSAnywhereAndPlainHTTPOnlyToThisMachine) {
    const std::pair<const char *, bool> cases[] = {
        {"https://status.example.com/api", true}, {"HTTPS://status.example.com", true},
        {"http://127.0.0.1:8080/api", true},      {"http://localhost/api", true},
        {"http://LOCALHOST/api", true},           {"http://[::1]:9/api", true},
        {"http://127.0.0.2/api", false},          {"http://status.example.com/api", false},
        {"http://localhost.example.com", false},  {"ftp://127.0.0.1/api", false},
        {"status.example.com/api", false},        {"", false},
    };
    for (const auto &[url, allowed] : cases)
        EXPECT_EQ(LXAuthorizationAPIClient::isAllowedURL(QUrl(QString::fromLatin1(url))), allowed) << url;
}

TEST(AuthorizationAPIClientTest, RefusesAPlainAddressElsewhereBeforeSendingAndStillAnswersLater) {
    FakeAppStatusService service("1.0.4");
    // Every host the test could name is sent to the fake, so a request that went out would
    // be counted there.
    platform::http::setHostRedirectForTesting(QStringLiteral("status.example.com"), QUrl(service.baseURL()));
    LXAuthorizationAPIClient client{QUrl(QStringLiteral("http://status.example.com/api"))};
    Outcome outcome;
    client.fetchAppStatusForVersion(QStringLiteral("1.0.4"), outcome.completion());
    // Checked straight after the call returns: even an error known before sending is delivered
    // later, through the event loop.
    EXPECT_EQ(outcome.calls, 0) << "the completion never runs inside the call";
    ASSERT_TRUE(outcome.wait());
    // Cleared once the request has settled so later tests see no redirect.
    platform::http::clearHostRedirectsForTesting();
    EXPECT_TRUE(outcome.onMainThread);
    ASSERT_TRUE(outcome.result);
    EXPECT_FALSE(outcome.result->reply);
    EXPECT_EQ(outcome.result->error.domain, LXAuthorizationAPIErrorDomain);
    // Code -1 marks the refused address, and requestCount 0 shows nothing was sent.
    EXPECT_EQ(outcome.result->error.code, -1);
    EXPECT_EQ(outcome.result->error.message, "授权服务必须使用 HTTPS，本机测试除外。");
    EXPECT_EQ(service.requestCount(), 0);
}

TEST(AuthorizationAPIClientTest, SendsAJSONBodyWithItsType) {
    // A bare server that answers every request with the same JSON, so the request can be inspected
    // exactly as it arrived.
    fakes::FakeHttpServer server([](const fakes::FakeRequest &) { return respond(200, R"({"ok":true})"); });
    LXAuthorizationAPIClient client{QUrl(server.baseURL())};
    Outcome outcome;
    // URLForPath joins the base and the path, which the server then sees as the target /devices.
    client.performRequest("POST", client.URLForPath(QStringLiteral("devices")), QJsonObject{{"name", "书房"}},
                          outcome.completion());
    ASSERT_TRUE(outcome.wait());
    ASSERT_EQ(server.requests().size(), 1);
    const fakes::FakeRequest request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/devices");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), (QJsonObject{{"name", "书房"}}));
    EXPECT_TRUE(outcome.result && outcome.result->reply);
}

TEST(AuthorizationAPIClientTest, AClientThatIsGoneNeverCallsBack) {
    FakeAppStatusService service("1.0.4");
    FakeResponse slow = respond(200, R"({"signed_status":{}})");
    // Sixty seconds is longer than any wait below, so no reply can arrive while the test runs.
    slow.delayMilliseconds = 60000;
    service.replyWith(slow);
    Outcome outcome;
    {
        LXAuthorizationAPIClient client{QUrl(service.baseURL())};
        client.fetchAppStatusForVersion(QStringLiteral("1.0.4"), outcome.completion());
        // Waiting until the fake has seen the request ensures the client is destroyed while the
        // request is still in flight.
        ASSERT_TRUE(runUntil([&] { return service.requestCount() == 1; }));
    }
    // The request gives up at once instead of holding the queue for the reply.
    ASSERT_TRUE(platform::WorkQueue::utility().waitUntilIdle(20000));
    // Posted events are flushed so that any completion queued for the main thread would already
    // have run before calls is checked.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(outcome.calls, 0);
}

} // namespace
