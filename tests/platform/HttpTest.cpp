/*
 * Exercises http::send against loopback fakes: FakeHttpServer answers through a callback and
 * records every request it receives, and FakeHostileServer plays a scripted misbehaviour. Each
 * test builds a Request, sends it synchronously, and checks both the returned reply or Error and
 * what the fake recorded. This makes the number of copies of a request that went out as much a
 * part of each result as the reply itself. Host redirects and the default QSslConfiguration are
 * shared state that the tests change, so the fixture clears the one and the TLS tests restore the
 * other. Time bounds pass through testsupport::stretchedMs to allow for slow machines.
 */
#include "platform/Http.h"
#include "fakes/FakeHostileServer.h"
#include "fakes/FakeHttpServer.h"
#include "platform/Queues.h"
#include "support/TimeLimits.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSslConfiguration>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace platform;
using fakes::FakeHostileServer;
using fakes::FakeHttpServer;
using fakes::FakeResponse;
using fakes::HostileScript;
using fakes::Hostility;

namespace {

// Builds a bare POST to the given URL; tests then change the method, headers, timeout, cap or
// cancel token on the copy they get back.
http::Request post(const QString &url) {
    http::Request request;
    request.method = "POST";
    request.url = QUrl(url);
    return request;
}

// Host redirects outlive a single send, so clearing them after every test keeps a redirect set by
// one test from steering the requests of the next.
class HttpTest : public testing::Test {
protected:
    void TearDown() override { http::clearHostRedirectsForTesting(); }
};

TEST_F(HttpTest, SendsMethodHeadersAndBodyAndReturnsAnyStatusAsReply) {
    // A 404 still comes back as a response with a value, not as an Error: any status the server
    // sends is a reply.
    FakeHttpServer server([](const fakes::FakeRequest &) { return fakes::respond(404, "missing"); });
    http::Request request = post(server.baseURL() + "/v1/things?x=1");
    request.setHeader("Authorization", "Bearer first");
    // The same header set twice with different letter case checks that names match
    // case-insensitively and that the later value replaces the earlier one.
    request.setHeader("authorization", "Bearer second");
    request.setHeader("Content-Type", "application/json");

    Error error;
    const auto response = http::send(request, "{\"a\":1}", &error);

    ASSERT_TRUE(response.has_value()) << error.description().toStdString();
    EXPECT_EQ(response->statusCode, 404);
    EXPECT_EQ(response->body, "missing");
    ASSERT_EQ(server.requests().size(), 1);
    const fakes::FakeRequest sent = server.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/v1/things?x=1");
    EXPECT_EQ(sent.header("Authorization"), "Bearer second");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.body, "{\"a\":1}");
    // One request per connection, framed by the client whatever the caller set.
    EXPECT_EQ(sent.header("Connection"), "close");
    // Seven is the byte count of the body {"a":1}; the client computes it whatever the caller set.
    EXPECT_EQ(sent.header("Content-Length"), "7");
    EXPECT_EQ(sent.header("Host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toUtf8());
}

// A provider may bill every copy of a request it receives: a connection that drops is
// reported, and the request is never sent a second time, even when a second attempt would
// have been answered.
TEST_F(HttpTest, ADroppedConnectionIsReportedAndTheRequestIsNeverSentAgain) {
    struct Case {
        const char *name;
        QByteArray method;
        QByteArray body;
        bool orderlyClose;
    };
    const Case cases[] = {
        {"upload, connection reset", "POST", QByteArray(300 * 1024, 'a'), false},
        {"chat request, connection closed", "POST", "{\"a\":1}", true},
        {"query, connection reset", "GET", {}, false},
        {"query, connection closed", "GET", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server([](const fakes::FakeRequest &) { return fakes::respond(200, "second copy"); });
        // Only the first request is dropped, and the handler would answer a second copy with 200.
        // A reply here would therefore mean the client had retried.
        server.dropNextRequests(1, c.orderlyClose);
        http::Request request = post(server.baseURL() + "/once");
        request.method = c.method;
        Error error;
        EXPECT_FALSE(http::send(request, c.body, &error).has_value());
        EXPECT_EQ(error.code, http::kNetworkConnectionLost) << error.description().toStdString();
        EXPECT_EQ(server.requests().size(), 1);
    }
}

// A timer may fire a little early; the limit is measured on the monotonic clock, so a
// request is never given up before its whole time has passed.
TEST_F(HttpTest, NeverGivesUpBeforeTheTimeoutHasPassed) {
    // The fake holds every answer for 20 s, longer than any timeout below, so only the client's
    // own limit can end each request.
    FakeHttpServer silent([](const fakes::FakeRequest &) {
        FakeResponse response;
        response.delayMilliseconds = 20000;
        return response;
    });
    // None of these limits is a whole second, so a timeout rounded down to seconds, or cut short
    // by an early timer, fails the lower bound.
    for (const int milliseconds : {210, 260, 330, 410, 520, 590}) {
        SCOPED_TRACE(milliseconds);
        http::Request request = post(silent.baseURL() + "/slow");
        // timeoutSeconds is fractional: 330 ms becomes 0.33.
        request.timeoutSeconds = milliseconds / 1000.0;
        Error error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(http::send(request, "x", &error).has_value());
        EXPECT_GE(clock.elapsed(), milliseconds);
        EXPECT_EQ(error.code, http::kTimedOut);
    }
}

TEST_F(HttpTest, CancellingFromAnotherThreadEndsTheRequestAtOnce) {
    FakeHttpServer silent([](const fakes::FakeRequest &) {
        FakeResponse response;
        response.delayMilliseconds = 30000;
        return response;
    });
    // The token is shared by the sending thread and the canceller thread; the request holds it
    // through cancelToken.
    auto token = std::make_shared<CancelToken>();
    http::Request request = post(silent.baseURL() + "/never");
    request.timeoutSeconds = 20;
    request.cancelToken = token;
    std::thread canceller([&silent, token] {
        // Polls every 5 ms, for up to 10 s, until the server has recorded the request. Cancelling
        // then hits a request already in flight and not one that was never sent.
        for (int waited = 0; silent.requests().isEmpty() && waited < 10000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        token->cancel();
    });

    Error error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(http::send(request, "x", &error).has_value());
    const qint64 elapsed = clock.elapsed();
    canceller.join();

    EXPECT_LT(elapsed, testsupport::stretchedMs(2000)); // far below the 20 s limit
    EXPECT_EQ(error.domain, http::transportErrorDomain());
    EXPECT_EQ(error.code, http::kCancelled);
    EXPECT_EQ(error.message, "网络请求已取消。");
    // One recorded request confirms that the cancel ended a request that had been sent, not one
    // stopped before connecting.
    EXPECT_EQ(silent.requests().size(), 1);
}

// The request carries no token of its own, so only the active CancelScope's token, already
// cancelled, can stop it. The empty request list shows it is stopped before any connection.
TEST_F(HttpTest, ARequestBuiltUnderACancelledScopeIsNeverSent) {
    FakeHttpServer server;
    auto token = std::make_shared<CancelToken>();
    token->cancel();
    const CancelScope scope(token);
    Error error;
    EXPECT_FALSE(http::send(post(server.baseURL() + "/x"), "x", &error).has_value());
    EXPECT_EQ(error.code, http::kCancelled);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Each case maps one way a transfer fails to its code and fixed message, with the underlying
// detail kept under userInfo["detail"].
TEST_F(HttpTest, TransferFailuresCarryTheirURLLoadingCodes) {
    FakeHttpServer slow([](const fakes::FakeRequest &) {
        FakeResponse response;
        response.delayMilliseconds = 3000;
        return response;
    });
    FakeHttpServer dropping([](const fakes::FakeRequest &) {
        FakeResponse response;
        response.dropConnection = true;
        return response;
    });
    // A status line and half of the promised body: the partial body must not pass for a reply.
    FakeHttpServer cutShort([](const fakes::FakeRequest &) {
        FakeResponse response = fakes::respond(200, R"({"text":"hal)");
        // The response declares 100 bytes but sends far fewer, so the connection ends before the
        // body is complete.
        response.declaredLength = 100;
        return response;
    });
    // The message is what the capsule shows; Qt's own text stays in the user info.
    struct Case {
        const char *name;
        QString url;
        qint64 code;
        QString message;
    };
    const Case cases[] = {
        {"timed out", slow.baseURL() + "/slow", http::kTimedOut, "请求超时。"},
        {"refused", QStringLiteral("http://127.0.0.1:%1/x").arg(fakes::unusedLoopbackPort()),
         http::kCannotConnectToHost, "未能连接到服务器。"},
        {"dropped", dropping.baseURL() + "/drop", http::kNetworkConnectionLost, "网络连接已中断。"},
        {"cut short", cutShort.baseURL() + "/short", http::kNetworkConnectionLost, "网络连接已中断。"},
        {"bare path", QStringLiteral("/v1/chat/completions"), http::kUnsupportedURL, "不支持的网址。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        http::Request request = post(c.url);
        // A 0.3 s limit ends the slow case long before the fake's 3 s delay, which keeps every
        // case under the stretched 2.5 s bound.
        request.timeoutSeconds = 0.3;
        Error error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(http::send(request, "x", &error).has_value());
        EXPECT_LT(clock.elapsed(), testsupport::stretchedMs(2500));
        EXPECT_EQ(error.domain, http::transportErrorDomain());
        EXPECT_EQ(error.code, c.code) << error.message.toStdString();
        EXPECT_EQ(error.message, c.message);
        EXPECT_FALSE(error.userInfo.value("detail").toString().isEmpty());
    }
}

TEST_F(HttpTest, RefusesHeaderValuesWithControlCharactersBeforeSending) {
    FakeHttpServer server;
    // The first value would smuggle in an extra header through CR LF; the second holds a bare
    // control byte. Both must fail with kBadRequest.
    for (const QByteArray &value : {QByteArray("Bearer a\r\nX-Injected: 1"), QByteArray("Bearer \x01")}) {
        http::Request request = post(server.baseURL() + "/x");
        request.setHeader("Authorization", value);
        Error error;
        EXPECT_FALSE(http::send(request, {}, &error).has_value());
        EXPECT_EQ(error.code, http::kBadRequest);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpTest, HostRedirectSendsBuiltInHostsToTheLoopbackFake) {
    FakeHttpServer server;
    // The redirect is registered with capitals and requested in lower case, so host matching
    // ignores case. The https URL then reaches the plain loopback fake with its path and query
    // intact. The second entry names another host and must not touch this request.
    http::setHostRedirectForTesting(QStringLiteral("API.example.com"), QUrl(server.baseURL()));
    http::setHostRedirectForTesting(QStringLiteral("other.example.com"),
                                    QUrl(QStringLiteral("http://10.0.0.1:80")));

    Error error;
    const auto response =
        http::send(post(QStringLiteral("https://api.example.com/v1/audio?q=1")), {}, &error);

    ASSERT_TRUE(response.has_value()) << error.description().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().target, "/v1/audio?q=1");
}

TEST_F(HttpTest, DoesNotFollowARedirectToAnotherServer) {
    FakeHttpServer other;
    FakeHttpServer server([&other](const fakes::FakeRequest &) {
        FakeResponse response;
        response.status = 302;
        response.extraHeaders = {{"Location", (other.baseURL() + "/collect").toUtf8()}};
        return response;
    });
    http::Request request = post(server.baseURL() + "/x");
    request.setHeader("Authorization", "Bearer secret");

    // A null Error pointer is accepted, and the result is ignored; only what the other server
    // received matters.
    http::send(request, {}, nullptr);

    EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(HttpTest, HttpsSpeaksTLSAndAcceptsOnlyAVerifiedCertificate) {
    FakeHttpServer server([](const fakes::FakeRequest &) { return fakes::respond(200, "over tls"); },
                          FakeHttpServer::Transport::Tls);
    Error error;
    // Without the fake's certificate among the trusted CAs the handshake fails, and the server
    // never sees a request.
    EXPECT_FALSE(http::send(post(server.baseURL() + "/x"), "payload", &error).has_value());
    EXPECT_EQ(error.code, http::kSecureConnectionFailed) << error.description().toStdString();
    EXPECT_TRUE(server.requests().isEmpty());

    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(FakeHttpServer::loopbackCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto response = http::send(post(server.baseURL() + "/x"), "payload", &error);
    // The default configuration is restored before any ASSERT can return, so trust in the loopback
    // certificate cannot outlast this test.
    QSslConfiguration::setDefaultConfiguration(original);

    ASSERT_TRUE(response.has_value()) << error.description().toStdString();
    EXPECT_EQ(response->body, "over tls");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front().body, "payload");
}

TEST_F(HttpTest, FollowsARedirectOnTheSameServer) {
    FakeHttpServer server([](const fakes::FakeRequest &request) {
        if (request.path() == "/moved") {
            FakeResponse response;
            // 303 with a relative Location: the follow-up must be a GET to that path on the same
            // server, without the POST body.
            response.status = 303;
            response.extraHeaders = {{"Location", "/result?id=1"}};
            return response;
        }
        return fakes::respond(200, "result");
    });
    const auto response = http::send(post(server.baseURL() + "/moved"), "payload", nullptr);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->body, "result");
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_EQ(server.requests()[1].target, "/result?id=1");
    EXPECT_TRUE(server.requests()[1].body.isEmpty());
}

TEST_F(HttpTest, ConcurrentCallersEachGetTheirOwnReply) {
    FakeHttpServer server([](const fakes::FakeRequest &request) {
        FakeResponse response;
        // Each reply echoes its own request's body, and the 100 ms delay overlaps the four
        // requests, so a reply handed to the wrong caller would show as a mismatch.
        response.body = request.body;
        response.delayMilliseconds = 100;
        return response;
    });
    WorkQueue queue(QStringLiteral("http-test"), WorkQueue::Kind::Concurrent);
    // Atomic because the tasks run on different threads of the concurrent queue.
    std::atomic<int> matched = 0;
    for (int i = 0; i < 4; ++i) {
        queue.async([&, i] {
            const QByteArray body = QByteArray::number(i);
            const auto response = http::send(post(server.baseURL() + "/echo"), body, nullptr);
            if (response && response->body == body)
                ++matched;
        });
    }
    queue.waitUntilIdle();
    EXPECT_EQ(matched, 4);
}

// A server that never stops sending costs a clear error in bounded time and memory: the
// reply's cap is never exceeded in what is held, and the time limit holds while bytes keep
// arriving (+10 %).
TEST_F(HttpTest, AHostileReplyEndsAtItsCapOrTimeLimit) {
    constexpr qint64 kSmallCap = 256 * 1024;
    struct Case {
        const char *name;
        HostileScript script;
        double timeoutSeconds;
        qint64 cap;
        qint64 code;
        // Past the limit and its 10 %: a thread busy reading a steady flow waits longest for
        // its turn on a machine running many suites at once (second-long lags were seen at a
        // load of 33 on 8 cores); unloaded it ends within 10 %.
        int loadAllowanceMs = 0;
    };
    // The two drip cases stay under their cap for the whole limit and so end by timeout. In the
    // last one 65536 bytes every 50 ms is about 60 pieces, near 3.9 MB, in 3 s.
    const Case cases[] = {
        {"endless body", {Hostility::EndlessBody}, 20, kSmallCap, http::kDataLengthExceedsMaximum},
        {"endless chunked body",
         {Hostility::EndlessChunkedBody},
         20,
         kSmallCap,
         http::kDataLengthExceedsMaximum},
        {"endless body, default cap",
         {Hostility::EndlessBody},
         60,
         http::kDefaultMaxReplyBytes,
         http::kDataLengthExceedsMaximum},
        {"600 MB declared, default cap",
         {Hostility::HugeDeclaredLength},
         20,
         http::kDefaultMaxReplyBytes,
         http::kDataLengthExceedsMaximum},
        {"slow drip",
         {.hostility = Hostility::Drip, .dripIntervalMilliseconds = 20},
         3,
         http::kDefaultMaxReplyBytes,
         http::kTimedOut},
        {"steady flow below the cap",
         {.hostility = Hostility::Drip, .dripIntervalMilliseconds = 50, .dripBytes = 65536},
         3,
         http::kDefaultMaxReplyBytes,
         http::kTimedOut,
         3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHostileServer server(c.script);
        http::Request request = post(server.baseURL() + "/v1/chat/completions");
        request.timeoutSeconds = c.timeoutSeconds;
        request.maxReplyBytes = c.cap;
        // The peak counter is global, so it is reset to measure only this case's send.
        http::resetPeakReplyBytesHeldForTesting();
        Error error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(http::send(request, "{}", &error).has_value());
        const qint64 elapsed = clock.elapsed();

        EXPECT_EQ(error.code, c.code) << error.description().toStdString();
        EXPECT_FALSE(error.message.isEmpty());
        // Upper bound: the limit plus 10 % of it, stretched, plus any load allowance. At 20 s that
        // is 20000 ms plus stretchedMs(2000). The bound also applies to cases that end at their
        // cap.
        EXPECT_LE(elapsed, qint64(c.timeoutSeconds * 1000) +
                               testsupport::stretchedMs(int(c.timeoutSeconds * 100) + c.loadAllowanceMs));
        if (c.code == http::kTimedOut) {
            EXPECT_GE(elapsed, qint64(c.timeoutSeconds * 1000));
        }
        // A non-zero peak shows that reply bytes really were held, so the check against the cap
        // below is not met vacuously.
        EXPECT_GT(http::peakReplyBytesHeldForTesting(), 0);
        EXPECT_LE(http::peakReplyBytesHeldForTesting(), c.cap);
        EXPECT_EQ(server.requests().size(), 1);
    }
}

// The connection is read a piece at a time, in clear and over TLS alike: a reply many
// pieces long still arrives whole.
TEST_F(HttpTest, AReplyWithinItsCapArrivesWholeAndOneBeyondIsRefused) {
    // 3 MiB is many reads long, over plain TCP and over TLS alike.
    const QByteArray body(3 * 1024 * 1024, 'j');
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(FakeHttpServer::loopbackCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    for (const auto transport : {FakeHttpServer::Transport::Plain, FakeHttpServer::Transport::Tls}) {
        SCOPED_TRACE(transport == FakeHttpServer::Transport::Tls ? "tls" : "plain");
        FakeHttpServer server([&body](const fakes::FakeRequest &) { return fakes::respond(200, body); },
                              transport);
        http::Request request = post(server.baseURL() + "/big");
        Error error;
        const auto whole = http::send(request, "x", &error);
        ASSERT_TRUE(whole.has_value()) << error.description().toStdString();
        EXPECT_EQ(whole->body, body);

        // A cap equal to the body's size leaves no room for the status line and headers, so the
        // same reply as a whole is now larger than the cap and is refused.
        request.maxReplyBytes = body.size();
        EXPECT_FALSE(http::send(request, "x", &error).has_value());
        EXPECT_EQ(error.code, http::kDataLengthExceedsMaximum);
        EXPECT_EQ(error.message, "服务器的响应过大，已停止接收。");
    }
    QSslConfiguration::setDefaultConfiguration(original);
}

// Each copy of a request body may be billed: whatever the method and the redirect, the
// server receives the body twice at most. A redirect that turns the request into a GET
// drops the body; a request without one follows a loop as far as any client would and gets
// the last redirect.
TEST_F(HttpTest, ARequestBodyGoesOutTwiceAtMostWhateverTheMethodAndTheRedirect) {
    // BodyRepeatedOnce: the redirect keeps the method and body, the client follows it once and
    // refuses the next with kTooManyRedirects. ContinuedAsGet: the client switches to a bodiless
    // GET and follows the loop. FollowedToTheEnd: the request had no body and keeps its method all
    // the way.
    enum class Outcome { BodyRepeatedOnce, ContinuedAsGet, FollowedToTheEnd };
    struct Row {
        QByteArray method;
        QByteArray body;
        QList<int> statuses;
        Outcome outcome;
    };
    const QByteArray body = "{\"audio\":1}";
    const Row rows[] = {
        {"POST", body, {307, 308}, Outcome::BodyRepeatedOnce},
        {"POST", body, {301, 302, 303}, Outcome::ContinuedAsGet},
        {"PUT", body, {301, 302, 307, 308}, Outcome::BodyRepeatedOnce},
        {"PUT", body, {303}, Outcome::ContinuedAsGet},
        {"PATCH", body, {301, 302, 307, 308}, Outcome::BodyRepeatedOnce},
        {"PATCH", body, {303}, Outcome::ContinuedAsGet},
        // A PUT always carries a body, an empty one ("Content-Length: 0") too.
        {"PUT", {}, {301, 307}, Outcome::BodyRepeatedOnce},
        {"DELETE", body, {301, 302, 307, 308}, Outcome::BodyRepeatedOnce},
        {"DELETE", body, {303}, Outcome::ContinuedAsGet},
        {"GET", {}, {301, 302, 303, 307, 308}, Outcome::FollowedToTheEnd},
        {"HEAD", {}, {301, 302, 303, 307, 308}, Outcome::FollowedToTheEnd},
    };
    for (const Row &row : rows) {
        for (const int status : row.statuses) {
            SCOPED_TRACE(row.method.toStdString() + " " + std::to_string(status));
            // RedirectLoop answers every request with the given redirect status, so the client
            // alone decides when to stop.
            FakeHostileServer server({.hostility = Hostility::RedirectLoop, .redirectStatus = status});
            http::Request request = post(server.baseURL() + "/v1/audio");
            request.method = row.method;
            Error error;
            const auto response = http::send(request, row.body, &error);

            const QList<fakes::FakeRequest> sent = server.requests();
            ASSERT_FALSE(sent.isEmpty());
            qsizetype bodies = 0;
            for (const fakes::FakeRequest &each : sent) {
                // A request without Content-Length carries no body. Every request that does carry
                // one must keep the original method and body, so a GET after the switch never
                // carries one.
                if (!each.hasHeader("Content-Length"))
                    continue;
                ++bodies;
                EXPECT_EQ(each.method, row.method);
                EXPECT_EQ(each.body, row.body);
            }
            EXPECT_EQ(sent.front().method, row.method);
            switch (row.outcome) {
            case Outcome::BodyRepeatedOnce:
                EXPECT_FALSE(response.has_value());
                EXPECT_EQ(error.code, http::kTooManyRedirects);
                EXPECT_EQ(sent.size(), 2);
                EXPECT_EQ(bodies, 2);
                break;
            case Outcome::ContinuedAsGet:
                ASSERT_TRUE(response.has_value());
                EXPECT_EQ(response->statusCode, status);
                // 21 is the first request plus 20 followed redirects; the 21st answer is still a
                // redirect and comes back as the reply.
                EXPECT_EQ(sent.size(), 21);
                EXPECT_EQ(bodies, 1);
                for (const fakes::FakeRequest &each : sent.mid(1))
                    EXPECT_EQ(each.method, "GET");
                break;
            case Outcome::FollowedToTheEnd:
                ASSERT_TRUE(response.has_value());
                EXPECT_EQ(response->statusCode, status);
                EXPECT_EQ(sent.size(), 21);
                EXPECT_EQ(bodies, 0);
                for (const fakes::FakeRequest &each : sent)
                    EXPECT_EQ(each.method, row.method);
                break;
            }
        }
    }

    // One redirect of a body is followed as it always was.
    FakeHttpServer once([](const fakes::FakeRequest &request) {
        if (request.path() == "/moved") {
            FakeResponse response;
            response.status = 307;
            response.extraHeaders = {{"Location", "/here"}};
            return response;
        }
        return fakes::respond(200, "done");
    });
    // A single 307 is followed, and the second copy carries the same payload.
    const auto response = http::send(post(once.baseURL() + "/moved"), "payload", nullptr);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->body, "done");
    ASSERT_EQ(once.requests().size(), 2);
    EXPECT_EQ(once.requests()[1].body, "payload");
}

} // namespace
