#include "platform/Http.h"
#include "fakes/FakeHttpServer.h"
#include "platform/Queues.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>

using namespace platform;
using fakes::FakeHttpServer;
using fakes::FakeResponse;

namespace {

http::Request post(const QString &url) {
    http::Request request;
    request.method = "POST";
    request.url = QUrl(url);
    return request;
}

class HttpTest : public testing::Test {
protected:
    void TearDown() override { http::clearHostRedirectsForTesting(); }
};

TEST_F(HttpTest, SendsMethodHeadersAndBodyAndReturnsAnyStatusAsReply) {
    FakeHttpServer server([](const fakes::FakeRequest &) { return fakes::respond(404, "missing"); });
    http::Request request = post(server.baseURL() + "/v1/things?x=1");
    request.setHeader("Authorization", "Bearer first");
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
}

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
        request.timeoutSeconds = 0.3;
        Error error;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(http::send(request, "x", &error).has_value());
        EXPECT_LT(clock.elapsed(), 2500);
        EXPECT_EQ(error.domain, http::transportErrorDomain());
        EXPECT_EQ(error.code, c.code) << error.message.toStdString();
        EXPECT_EQ(error.message, c.message);
        EXPECT_FALSE(error.userInfo.value("detail").toString().isEmpty());
    }
}

TEST_F(HttpTest, RefusesHeaderValuesWithControlCharactersBeforeSending) {
    FakeHttpServer server;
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

    http::send(request, {}, nullptr);

    EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(HttpTest, ConcurrentCallersEachGetTheirOwnReply) {
    FakeHttpServer server([](const fakes::FakeRequest &request) {
        FakeResponse response;
        response.body = request.body;
        response.delayMilliseconds = 100;
        return response;
    });
    WorkQueue queue(QStringLiteral("http-test"), WorkQueue::Kind::Concurrent);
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

} // namespace
