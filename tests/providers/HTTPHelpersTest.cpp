/*
 * Exercises the shared request helpers the provider clients build on: joining a base URL with an
 * endpoint path, running a request and turning non-success statuses into errors, the special error
 * for the local engine A port, multipart body assembly, the bearer header, provider matching and
 * the settings-test error. Each network test starts one FakeHttpServer whose handler closure reads
 * a variable that the case loop changes, so a single server serves every case. The
 * LocalEngineARule fixture redirects loopback host names with setHostRedirectForTesting and clears
 * them in TearDown, so no redirect outlives its test.
 */
#include "fakes/FakeHttpServer.h"
#include "providers/LXHTTPHelpers.h"
#include "providers/LXMultipartBody.h"
#include "providers/LXProviderErrors.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

using fakes::FakeHttpServer;

// Every request here is a POST with a 2-second timeout, which bounds how long a case can wait on
// the fake server.
platform::http::Request post(const QString &url) {
    platform::http::Request request;
    request.method = "POST";
    request.url = QUrl(url);
    request.timeoutSeconds = 2;
    return request;
}

TEST(EndpointURL, JoinsBaseAndPathNamingTheVersionOnce) {
    struct Case {
        QString base;
        QString path;
        QString expected;
    };
    // A version segment that ends the base and also starts the path is written once, as in the
    // first two rows. A path starting with another segment, such as /api/v1/..., keeps both
    // copies, and a base without a version keeps the path's. Trailing slashes on the base are
    // dropped, and a null path leaves just the trimmed base.
    const Case cases[] = {
        {"https://api.openai.com/v1/", "/v1/audio/transcriptions",
         "https://api.openai.com/v1/audio/transcriptions"},
        {"https://dashscope.aliyuncs.com/compatible-mode/v1", "/v1/chat/completions",
         "https://dashscope.aliyuncs.com/compatible-mode/v1/chat/completions"},
        {"https://openrouter.ai/api/v1", "/chat/completions",
         "https://openrouter.ai/api/v1/chat/completions"},
        {"https://x.example/v1", "/api/v1/services/audio/asr/transcription",
         "https://x.example/v1/api/v1/services/audio/asr/transcription"},
        {"https://api.groq.com/openai", "/v1/audio/transcriptions",
         "https://api.groq.com/openai/v1/audio/transcriptions"},
        {"https://host.example///", QString(), "https://host.example"},
        {"", "/v1/chat/completions", "/v1/chat/completions"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        EXPECT_EQ(LXEndpointURL(c.base, c.path).toString(), c.expected);
    }
    // An empty base yields the path alone as a relative URL with no host, and a space in the host
    // name yields an invalid URL rather than a repaired one.
    EXPECT_TRUE(LXEndpointURL("", "/v1/chat/completions").host().isEmpty());
    EXPECT_FALSE(LXEndpointURL("http://exa mple.com", "/v1").isValid());
}

TEST(RunRequest, NonSuccessStatusesGiveTheStatusAndItsChineseReason) {
    int status = 0;
    // The challenges make a general network library turn 401 and 407 into its own
    // authentication errors; to the runners they are statuses like any other.
    FakeHttpServer server([&status](const fakes::FakeRequest &) {
        fakes::FakeResponse response = fakes::respond(status, "detail");
        response.extraHeaders = {{"WWW-Authenticate", "Basic realm=\"api\""},
                                 {"Proxy-Authenticate", "Basic realm=\"proxy\""}};
        return response;
    });
    // Each expected message is the status in parentheses, a full-width colon and a fixed reason.
    // 401 and 403 share one reason, and 407, 500 and the 302 redirect all fall back to the same
    // general reason.
    const std::pair<int, QString> cases[] = {
        {400, "API error (400)：请求参数不受服务支持。"},
        {401, "API error (401)：API Key 无效或没有模型权限。"},
        {403, "API error (403)：API Key 无效或没有模型权限。"},
        {404, "API error (404)：API 地址或模型不存在。"},
        {407, "API error (407)：服务暂时无法处理请求。"},
        {408, "API error (408)：服务请求超时。"},
        {429, "API error (429)：请求过于频繁或额度不足。"},
        {500, "API error (500)：服务暂时无法处理请求。"},
        {302, "API error (302)：服务暂时无法处理请求。"},
    };
    for (const auto &[code, message] : cases) {
        status = code;
        platform::Error error;
        EXPECT_FALSE(LXRunRequest(post(server.baseURL() + "/x"), "body", &error).has_value());
        EXPECT_EQ(error.domain, "Brindlecove");
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.message, message);
    }
    // LXRunDataRequest reports the same status differently: an ASCII colon and the response body,
    // here the handler's "detail", instead of the fixed reason.
    status = 407;
    platform::Error error;
    EXPECT_FALSE(LXRunDataRequest(post(server.baseURL() + "/x"), &error).has_value());
    EXPECT_EQ(error.message, "API error (407): detail");
}

TEST(RunRequest, SuccessGivesTheBodyEvenWhenEmpty) {
    QByteArray body;
    FakeHttpServer server([&body](const fakes::FakeRequest &) { return fakes::respond(200, body); });
    for (const QByteArray &reply : {QByteArray(), QByteArray("{\"text\":\"hi\"}")}) {
        body = reply;
        platform::Error error;
        const auto result = LXRunRequest(post(server.baseURL() + "/x"), "payload", &error);
        // Success is judged by the status alone, so an empty 200 body still comes back as a value,
        // and the error passed in is left untouched.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, reply);
        EXPECT_TRUE(error.domain.isEmpty());
    }
    // The fake records every request, so the last one shows that the payload went out as the
    // request body.
    EXPECT_EQ(server.requests().back().body, "payload");
}

TEST(RunDataRequest, NonSuccessStatusShowsTheBodyText) {
    QByteArray body;
    FakeHttpServer server([&body](const fakes::FakeRequest &) { return fakes::respond(404, body); });
    // The body is shown as text after the status. A body that is not text is shown as <binary>,
    // and an empty body leaves nothing after the colon and space.
    const std::pair<QByteArray, QString> cases[] = {
        {"no such model", "API error (404): no such model"},
        {QByteArray("\xff\xfe\x00", 3), "API error (404): <binary>"},
        {QByteArray(), "API error (404): "},
    };
    for (const auto &[reply, message] : cases) {
        body = reply;
        platform::Error error;
        EXPECT_FALSE(LXRunDataRequest(post(server.baseURL() + "/x"), &error).has_value());
        EXPECT_EQ(error.code, 404);
        EXPECT_EQ(error.message, message);
    }
}

class LocalEngineARule : public testing::Test {
protected:
    void TearDown() override { platform::http::clearHostRedirectsForTesting(); }
};

TEST_F(LocalEngineARule, OnlyARefusedEngineAPortIsReportedAsTheEngineNotRunning) {
    // The loopback hosts are sent to a port where nothing listens, so "port 8765" in the
    // request is refused whatever runs on this machine.
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(fakes::unusedLoopbackPort()));
    platform::http::setHostRedirectForTesting("localhost", closed);
    platform::http::setHostRedirectForTesting("127.0.0.1", closed);
    struct Case {
        QString url;
        QString domain;
        qint64 code;
    };
    const Case cases[] = {
        {"http://localhost:8765/v1/audio/transcriptions", "Brindlecove", -1004},
        {"http://127.0.0.1:8765/v1/audio/transcriptions", "Brindlecove", -1004},
        {"http://127.0.0.1:8766/v1/audio/transcriptions", platform::http::transportErrorDomain(), -1004},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        platform::Error error;
        EXPECT_FALSE(LXRunRequest(post(c.url), {}, &error).has_value());
        EXPECT_EQ(error.domain, c.domain);
        EXPECT_EQ(error.code, c.code);
    }
    platform::Error error;
    // The rewritten error carries a message naming the engine as not started, and it keeps the
    // transport error as its underlying cause.
    LXRunRequest(post("http://localhost:8765/x"), {}, &error);
    EXPECT_TRUE(error.message.startsWith("本地转写渠道 A服务未启动或启动失败。"));
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->domain, platform::http::transportErrorDomain());
}

TEST_F(LocalEngineARule, ATimeoutOnTheEnginePortPassesThroughUnchanged) {
    FakeHttpServer slow([](const fakes::FakeRequest &) {
        fakes::FakeResponse response;
        response.delayMilliseconds = 2000;
        return response;
    });
    // Only localhost is redirected here, to a server that answers after 2 s while the request
    // allows 0.2 s. The engine port is reached but never answers in time, so the transport's -1001
    // must come back with its domain unchanged, unlike the refused case above.
    platform::http::setHostRedirectForTesting("localhost", QUrl(slow.baseURL()));
    platform::http::Request request = post("http://localhost:8765/x");
    request.timeoutSeconds = 0.2;
    platform::Error error;
    EXPECT_FALSE(LXRunRequest(request, {}, &error).has_value());
    EXPECT_EQ(error.domain, platform::http::transportErrorDomain());
    EXPECT_EQ(error.code, -1001);
}

TEST(MultipartBody, LaysOutFieldsFilesAndTheClosingLineByteForByte) {
    QByteArray body;
    ASSERT_TRUE(LXAppendField(body, "B", "model", "whisper-1", nullptr));
    ASSERT_TRUE(
        LXAppendDataFile(body, "B", "file", "a.wav", "audio/wav", QByteArray("\x00\x01", 2), nullptr));
    ASSERT_TRUE(
        LXAppendDataFile(body, "B", "empty", "e.bin", "application/octet-stream", QByteArray(), nullptr));
    LXAppendClosingBoundary(body, "B");
    // Each part is the dashed boundary line, its headers, a blank line, the content and a CRLF. A
    // file part adds filename and Content-Type, an empty file still keeps the blank line, and the
    // closing line is the boundary with two trailing dashes.
    const QByteArray expected =
        QByteArray("--B\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nwhisper-1\r\n"
                   "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.wav\"\r\n"
                   "Content-Type: audio/wav\r\n\r\n") +
        QByteArray("\x00\x01", 2) +
        QByteArray("\r\n--B\r\nContent-Disposition: form-data; name=\"empty\"; "
                   "filename=\"e.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n"
                   "--B--\r\n");
    EXPECT_EQ(body, expected);
    EXPECT_EQ(LXMultipartContentType("B"), "multipart/form-data; boundary=B");
}

TEST(MultipartBody, AFileThatCannotBeReadIsWrittenWithItsHeadersAndNoBytes) {
    QByteArray body;
    // A missing file still counts as success: the part keeps its headers with no content, the
    // filename is the last path component, and the uppercase .OPUS extension still gives
    // audio/ogg.
    ASSERT_TRUE(LXAppendFile(body, "B", "file", "/nonexistent/folder/take.OPUS", nullptr));
    EXPECT_EQ(body, "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"take.OPUS\"\r\n"
                    "Content-Type: audio/ogg\r\n\r\n\r\n");
}

TEST(MultipartBody, RefusesNamesThatWouldBreakOutOfTheirHeaderLine) {
    // CR, LF and a double quote in a field name or a filename are refused with code 400. The body
    // keeps its earlier contents, so a refused part leaves no half-written header.
    for (const QString &bad : {QString("a\r\nX: y"), QString("a\nb"), QString("a\"; filename=\"x")}) {
        QByteArray body = "kept";
        platform::Error error;
        EXPECT_FALSE(LXAppendField(body, "B", bad, "v", &error));
        EXPECT_EQ(error.code, 400);
        EXPECT_FALSE(LXAppendDataFile(body, "B", "file", bad, "audio/wav", "x", &error));
        EXPECT_FALSE(LXAppendDataFile(body, "B", bad, "a.wav", "audio/wav", "x", &error));
        EXPECT_EQ(body, "kept");
    }
}

TEST(MultipartBody, BoundariesAreFreshUpperCaseUUIDs) {
    // A boundary is the given prefix, a dash and an upper-case UUID, and each call makes a new
    // one.
    const QString first = LXNewMultipartBoundary("Brindlecove");
    EXPECT_TRUE(
        QRegularExpression("^Brindlecove-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
            .match(first)
            .hasMatch())
        << first.toStdString();
    EXPECT_NE(first, LXNewMultipartBoundary("Brindlecove"));
}

TEST(BearerAuthorization, RefusesKeysWithControlCharacters) {
    platform::http::Request request;
    EXPECT_TRUE(LXSetBearerAuthorization(request, "sk-abc", nullptr));
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-abc");
    // A tab is refused as well as CR and LF, and a refused key leaves the earlier Authorization
    // header in place.
    for (const QString &bad : {QString("sk-abc\n"), QString("sk\r\nX-Other: 1"), QString("sk\tabc")}) {
        platform::Error error;
        EXPECT_FALSE(LXSetBearerAuthorization(request, bad, &error));
        EXPECT_EQ(error.code, 400);
        EXPECT_EQ(request.header("Authorization"), "Bearer sk-abc");
    }
}

TEST(ProviderIdentifiers, AliyunQwenIsMatchedWithoutTrimming) {
    // The identifier match ignores case, as Aliyun-Qwen shows, but it does not trim, so a leading
    // space fails; a null string fails too.
    EXPECT_TRUE(LXProviderIsAliyunQwen("Aliyun-Qwen"));
    EXPECT_FALSE(LXProviderIsAliyunQwen(" aliyun-qwen"));
    EXPECT_FALSE(LXProviderIsAliyunQwen(QString()));
}

TEST(SettingsTestError, FallsBackToTheGenericMessage) {
    // An empty message falls back to the generic connection-failed text, while a given message and
    // code are kept as passed, in the settings-test domain.
    EXPECT_EQ(LXSettingsTestError(QString(), 400).message, "连接失败");
    const platform::Error error = LXSettingsTestError("缺少 Key", 401);
    EXPECT_EQ(error.domain, "BrindlecoveSettingsTest");
    EXPECT_EQ(error.code, 401);
    EXPECT_EQ(error.message, "缺少 Key");
}

} // namespace
