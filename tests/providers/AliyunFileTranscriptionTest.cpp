/*
 * Runs LXAliyunFunASRTranscribe against one fake HTTP server that plays five parts: the
 * upload-policy endpoint, the storage upload, the task submission, the task polls and the result
 * document. serve() installs a handler driven by a DashScopeScript, transcribe() runs the call
 * through onWorkQueue, and paths() lists the requests in the order they arrived. Tests therefore
 * check both the result and exactly which requests were sent. SetUp writes a WAV file and
 * redirects the default region host to the fake. The last test checks
 * LXAliyunTextFromTranscriptionJSON on its own.
 */
#include "ProviderTestSupport.h"
#include "audio/LXPCM16WAV.h"
#include "fakes/FakeHttpServer.h"
#include "providers/LXAliyunFileTranscription.h"
#include "providers/LXProviderErrors.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <mutex>

namespace {

using fakes::FakeRequest;
using fakes::FakeResponse;

// Compact JSON, used for the fake's response bodies.
QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The temporary storage, the task service and the result document on one fake. The upload
// host and the transcript URL point back at it unless a case says otherwise.
struct DashScopeScript {
    // Each key here replaces or adds a field of the default policy that the handler returns.
    QJsonObject policyOverrides;
    // One status per poll, in order. Polls past the end of the list are answered RUNNING.
    QStringList pollStatuses = {"PENDING", "SUCCEEDED"};
    // On SUCCEEDED, these keys are merged over the first entry of results, for example a FAILED
    // subtask_status with a message.
    QJsonObject firstResult;
    std::optional<QString> transcriptionURL; // default: the fake's /result.json
    // Two pieces with a leading and a trailing space. The expected "你好，世界" shows the pieces are
    // joined and the outer white space is removed.
    FakeResponse resultDocument =
        fakes::respond(200, R"({"transcripts":[{"text":" 你好，"},{"text":"世界 "}]})");
};

class AliyunFileTranscription : public providertest::ProviderTest {
protected:
    // Writes 3200 bytes of samples as a PCM16 WAV in the test home. It keeps the file's bytes so
    // the upload form can be compared byte for byte.
    void SetUp() override {
        ProviderTest::SetUp();
        wavPath = QDir(testsupport::homeDirectory()).filePath("take.wav");
        ASSERT_TRUE(LXWritePCM16WAV(QByteArray(3200, '\x11'), QUrl::fromLocalFile(wavPath)));
        QFile file(wavPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        wavBytes = file.readAll();
        // The policy comes from the region's own address whatever the base URL.
        redirectHost("dashscope.aliyuncs.com", server.baseURL());
    }

    void serve(DashScopeScript script) {
        // The script is captured by value, so a test may change its own copy afterwards. polls is
        // shared with the test, and the handler reads and advances it under mutex.
        server.setHandler([this, script](const FakeRequest &request) {
            const QString base = server.baseURL();
            const QByteArray path = request.path();
            if (path == "/api/v1/uploads") {
                // upload_host points back at the fake's /oss path, so the upload also lands here.
                // x_oss_forbid_overwrite is a number, and the upload form must send it as text.
                QJsonObject policy{{"upload_host", base + "/oss"},
                                   {"upload_dir", "dashscope-instant/abc"},
                                   {"oss_access_key_id", "AKID"},
                                   {"signature", "SIG"},
                                   {"policy", "POL"},
                                   {"x_oss_object_acl", "private"},
                                   {"x_oss_forbid_overwrite", 1}};
                for (auto it = script.policyOverrides.begin(); it != script.policyOverrides.end(); ++it)
                    policy.insert(it.key(), it.value());
                return fakes::respond(200, json({{"data", policy}}));
            }
            if (path == "/oss")
                return fakes::respond(200, {});
            if (path == "/api/v1/services/audio/asr/transcription")
                return fakes::respond(200, R"({"output":{"task_id":"T-1","task_status":"PENDING"}})");
            if (path == "/api/v1/tasks/T-1") {
                std::lock_guard lock(mutex);
                // value(polls++, "RUNNING") moves through the scripted statuses and, once they run
                // out, answers RUNNING.
                const QString status = script.pollStatuses.value(polls++, "RUNNING");
                QJsonObject output{{"task_id", "T-1"}, {"task_status", status}};
                if (status == "SUCCEEDED") {
                    QJsonObject first{
                        {"subtask_status", "SUCCEEDED"},
                        {"transcription_url", script.transcriptionURL.value_or(base + "/result.json")}};
                    for (auto it = script.firstResult.begin(); it != script.firstResult.end(); ++it)
                        first.insert(it.key(), it.value());
                    output.insert("results", QJsonArray{first});
                }
                return fakes::respond(200, json({{"output", output}}));
            }
            if (path == "/result.json")
                return script.resultDocument;
            // Any other path gets a 404, and it still shows up in paths() and in the request
            // counts.
            return fakes::respond(404, {});
        });
    }

    // With wait false the call returns after the submission is accepted, without polling.
    std::optional<QString> transcribe(const QString &baseURL, platform::Error *error, bool wait = true) {
        return onWorkQueue(
            [&] { return LXAliyunFunASRTranscribe(wavPath, "sk-f", baseURL, "fun-asr", wait, error); });
    }
    QList<QByteArray> paths() const {
        QList<QByteArray> result;
        for (const auto &request : server.requests())
            result.append(request.path());
        return result;
    }

    fakes::FakeHttpServer server;
    QString wavPath;
    QByteArray wavBytes;
    std::mutex mutex;
    // The position in pollStatuses. It is reset before each scripted case.
    int polls = 0;
};

TEST_F(AliyunFileTranscription, UploadsPrivatelySubmitsPollsAndFetchesTheTranscript) {
    serve({});

    platform::Error error;
    // The real region host is given as the base URL and reaches the fake through the redirect set
    // in SetUp.
    const auto text = transcribe("https://dashscope.aliyuncs.com", &error);

    EXPECT_EQ(text, "你好，世界") << error.description().toStdString();
    // One policy request, one upload and one submission, then two polls (PENDING, then SUCCEEDED),
    // then one fetch of the result.
    const QList<QByteArray> expectedPaths = {
        "/api/v1/uploads",   "/oss",        "/api/v1/services/audio/asr/transcription", "/api/v1/tasks/T-1",
        "/api/v1/tasks/T-1", "/result.json"};
    ASSERT_EQ(paths(), expectedPaths);
    const auto requests = server.requests();

    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/v1/uploads?action=getPolicy&model=fun-asr");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-f");

    // The form: seven fields, the ACL private, the numeric policy value as text, the file last;
    // the key never goes to the storage host.
    const FakeRequest &upload = requests[1];
    // The storage host gets no Authorization header; only the policy fields authorise the upload.
    EXPECT_FALSE(upload.hasHeader("Authorization"));
    const QByteArray contentType = upload.header("Content-Type");
    ASSERT_TRUE(contentType.startsWith("multipart/form-data; boundary=Brindlecove-Aliyun-Upload-"));
    // The boundary is taken from the header so the expected form can be built with it.
    const QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
    const QJsonObject submission = QJsonDocument::fromJson(requests[2].body).object();
    const QString fileURL = submission["input"]["file_urls"][0].toString();
    ASSERT_TRUE(fileURL.startsWith("oss://dashscope-instant/abc/")) << fileURL.toStdString();
    ASSERT_TRUE(fileURL.endsWith("-take.wav"));
    const QByteArray objectKey = fileURL.mid(6).toUtf8();
    QByteArray expectedForm;
    const std::pair<QByteArray, QByteArray> fields[] = {{"OSSAccessKeyId", "AKID"},
                                                        {"Signature", "SIG"},
                                                        {"policy", "POL"},
                                                        {"x-oss-object-acl", "private"},
                                                        {"x-oss-forbid-overwrite", "1"},
                                                        {"key", objectKey},
                                                        {"success_action_status", "200"}};
    for (const auto &[name, value] : fields)
        expectedForm += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                        "\"\r\n\r\n" + value + "\r\n";
    // The file part comes after the seven fields, followed by the closing boundary.
    expectedForm += "--" + boundary +
                    "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"take.wav\"\r\n"
                    "Content-Type: audio/wav\r\n\r\n" +
                    wavBytes + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(upload.body, expectedForm);

    EXPECT_EQ(requests[2].body,
              R"({"input":{"file_urls":[")" + fileURL.toUtf8() + R"("]},"model":"fun-asr","parameters":{}})");
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer sk-f");
    EXPECT_EQ(requests[2].header("X-DashScope-Async"), "enable");
    EXPECT_EQ(requests[2].header("X-DashScope-OssResourceResolve"), "enable");
    EXPECT_EQ(requests[2].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[3].header("Authorization"), "Bearer sk-f");
    // The result document is fetched without the key.
    EXPECT_FALSE(requests[5].hasHeader("Authorization"));
}

TEST_F(AliyunFileTranscription, WithoutWaitingReturnsOnceTheTaskIsAccepted) {
    serve({});
    platform::Error error;
    // An empty string, not nullopt, signals success without a transcript. The three requests are
    // policy, upload and submission, with no polls.
    EXPECT_EQ(transcribe(server.baseURL(), &error, false), "");
    EXPECT_EQ(server.requests().size(), 3);
}

// The policy comes from the region the base URL names; submission and polls go to the base
// URL itself, a proxy included.
TEST_F(AliyunFileTranscription, PolicyComesFromTheBaseURLsRegion) {
    // The proxy answers 500 to every request it gets.
    fakes::FakeHttpServer proxy;
    serve({});
    proxy.setHandler([](const FakeRequest &) { return fakes::respond(500, {}); });
    struct Case {
        QString baseURL;
        QString regionHost;
    } cases[] = {
        {"https://dashscope-intl.aliyuncs.com", "dashscope-intl.aliyuncs.com"},
        {"https://dashscope-us.aliyuncs.com/compatible-mode/v1", "dashscope-us.aliyuncs.com"},
        {proxy.baseURL(), "dashscope.aliyuncs.com"},
    };
    // Each case clears the redirects and then redirects only the region host. The policy request
    // reaching the fake therefore shows it went to that region, while the submission goes to the
    // base URL itself.
    for (const Case &c : cases) {
        platform::http::clearHostRedirectsForTesting();
        redirectHost(c.regionHost, server.baseURL());
        const auto before = server.requests().size();
        platform::Error error;
        transcribe(c.baseURL, &error, false);
        ASSERT_GT(server.requests().size(), before) << c.baseURL.toStdString();
        EXPECT_EQ(server.requests()[before].path(), "/api/v1/uploads") << c.baseURL.toStdString();
    }
    // The proxy got the submission (and answered 500, passed on as it is).
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests()[0].path(), "/api/v1/services/audio/asr/transcription");
}

TEST_F(AliyunFileTranscription, FailuresAreErrorsThatSendNothingFurther) {
    using Adjust = std::function<void(DashScopeScript &)>;
    const auto policy = [](const char *key, const QJsonValue &value) -> Adjust {
        return [=](DashScopeScript &s) { s.policyOverrides.insert(key, value); };
    };
    const auto succeededWith = [](const QJsonObject &first) -> Adjust {
        return [=](DashScopeScript &s) {
            s.pollStatuses = {"SUCCEEDED"};
            s.firstResult = first;
        };
    };
    struct Case {
        const char *name;
        Adjust adjust;
        qint64 code;
        QString message;
        // Requests counts what reached the fake. A failed job stops after policy, upload,
        // submission and one poll (4). A bad upload host stops after the policy (1). A result that
        // answers 500 adds the fetch of the result (5).
        qsizetype requests; // how many reached the fake
    } cases[] = {
        {"job failed", [](DashScopeScript &s) { s.pollStatuses = {"FAILED"}; }, 502,
         "阿里 fun-asr 任务失败：FAILED", 4},
        {"subtask failed",
         succeededWith({{"subtask_status", "FAILED"}, {"message", "Audio format unsupported."}}), 502,
         "Audio format unsupported.", 4},
        {"subtask failed silently", succeededWith({{"subtask_status", "FAILED"}}), 502,
         "阿里 fun-asr 子任务失败。", 4},
        // Addresses from the replies are followed only when secure (or on this machine).
        {"upload host not https", policy("upload_host", "http://oss.example.com"), 502, {}, 1},
        {"upload host a file", policy("upload_host", "file:///tmp/voice"), 502, {}, 1},
        {"public ACL", policy("x_oss_object_acl", "public-read"), 502, "public-read", 1},
        {"policy without folder", policy("upload_dir", ""), 502,
         "阿里临时文件上传凭证缺少 upload_host 或 upload_dir。", 1},
        {"result URL a data URL",
         [](DashScopeScript &s) {
             s.pollStatuses = {"SUCCEEDED"};
             s.transcriptionURL = R"(data:application/json,{"text":"x"})";
         },
         502,
         {},
         4},
        // A result that cannot be fetched is not silence: the 5xx stays, so a retry remains.
        {"result URL answers 500",
         [](DashScopeScript &s) {
             s.pollStatuses = {"SUCCEEDED"};
             s.resultDocument = fakes::respond(500, "down");
         },
         500,
         {},
         5},
    };
    for (const Case &c : cases) {
        // Each case's poll statuses start again from the first.
        polls = 0;
        DashScopeScript script;
        c.adjust(script);
        serve(script);
        const auto before = server.requests().size();
        platform::Error error;
        const auto text = transcribe(server.baseURL(), &error);
        EXPECT_FALSE(text) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name << error.description().toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(error.message.contains(c.message)) << c.name << error.description().toStdString();
        }
        // The difference in request counts shows that nothing was sent after the failure.
        EXPECT_EQ(server.requests().size() - before, c.requests) << c.name;
    }
}

TEST_F(AliyunFileTranscription, SubmissionRefusedKeepsTheHTTPError) {
    serve({});
    // Policy and upload still go to the fake through the default region redirect. The submission
    // goes to this server, whose 401 becomes the error code.
    fakes::FakeHttpServer refusing([](const FakeRequest &) { return fakes::respond(401, "{}"); });
    platform::Error error;
    EXPECT_FALSE(transcribe(refusing.baseURL(), &error));
    EXPECT_EQ(error.code, 401);
    EXPECT_EQ(error.message, "API error (401)：API Key 无效或没有模型权限。");
}

// A trimmed top-level text wins. An empty one falls back to output.text. Without either, the text
// fields of the transcripts are joined, skipping entries that are not objects and empty texts. A
// transcripts value that is not an array gives "".
TEST(AliyunTranscriptText, TakesTextThenOutputTextThenTheTranscriptsJoined) {
    struct Case {
        const char *document;
        QString expected;
    } cases[] = {
        {R"({"text":" 整段 ","output":{"text":"内层"}})", "整段"},
        {R"({"text":"","output":{"text":" 内层\n"}})", "内层"},
        {R"({"transcripts":[{"text":"一"},"x",{"text":""},{"text":"二 "}]})", "一二"},
        {R"({"transcripts":"none"})", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXAliyunTextFromTranscriptionJSON(QJsonDocument::fromJson(c.document).object()), c.expected)
            << c.document;
}

} // namespace
