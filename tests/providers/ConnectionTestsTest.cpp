/*
 * Exercises the provider connection tests against local fake services: OpenAI-style transcription
 * uploads, local recognizers, DashScope realtime and file models, Volcengine streaming and chat
 * completions. Each test runs on a worker thread through offMainThread while the main thread turns
 * the event loop, because the fakes answer there. Table-driven cases check what passes, the error
 * domain and code, how many requests went out, and side effects such as the Opus capability
 * record, the latest transport diagnostic and leftover temporary audio folders. TearDown resets
 * installed transports and Opus cooling so no test inherits another's state.
 */
#include "ProviderTestSupport.h"
#include "audio/LXAudioStrategy.h"
#include "audio/LXPCM16WAV.h"
#include "fakes/FakeChatCompletions.h"
#include "fakes/FakeDashScopeRealtime.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeTranscriptionService.h"
#include "fakes/FakeVolcengineService.h"
#include "platform/Defaults.h"
#include "providers/LXConnectionTests.h"
#include "providers/LXProviderConnectionTests.h"
#include "providers/LXProviderErrors.h"
#include "providers/LXTranscriptionTransports.h"
#include "settings/LXProviderTable.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <future>

namespace {

using fakes::FakeChatCompletions;
using fakes::FakeDashScopeRealtime;
using fakes::FakeResponse;
using fakes::FakeTranscriptionService;
using fakes::TranscriptionUpload;

// Body of a 200 reply that is an HTML page rather than an API answer; webPage() also sets its
// content type to text/html.
const QByteArray kWebPage = "<!DOCTYPE html><html><body>Welcome to the hotel network</body></html>";

FakeResponse webPage() {
    FakeResponse response = fakes::respond(200, kWebPage);
    response.contentType = "text/html";
    return response;
}

// Result of one connection test: whether it passed, and the error it wrote when it did not.
struct Answer {
    bool passed = false;
    platform::Error error;
};

// The streaming tests' sockets answer on the main thread, so every test runs on a thread of
// its own while this one keeps the main loop turning.
template <typename Function> Answer offMainThread(Function function) {
    // The worker copies the callable and fills answer.error through the pointer, so the error
    // survives even when the test returns false.
    auto future = std::async(std::launch::async, [function] {
        Answer answer;
        answer.passed = function(&answer.error);
        return answer;
    });
    // Turns the main loop until the worker finishes, with a limit of 60000 in runUntil's units; if
    // that runs out the expectation fails and future.get() below still waits for the thread.
    EXPECT_TRUE(runUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    return future.get();
}

// Provider, key, base URL and model go in untrimmed, so tests can pass padded values and check
// that the connection test cleans them.
Answer testTranscribe(const QString &provider, const QString &key, const QString &baseURL,
                      const QString &model, const LXConnectionTestLimits &limits = {}) {
    return offMainThread([=](platform::Error *error) {
        return LXTestTranscribeConnection(provider, key, baseURL, model, error, limits);
    });
}

Answer testChat(const QString &provider, const QString &key, const QString &baseURL, const QString &model,
                const LXConnectionTestLimits &limits = {}) {
    return offMainThread([=](platform::Error *error) {
        return LXTestChatConnection(provider, key, baseURL, model, error, limits);
    });
}

// Settings a connection test turns down before it sends anything, with the error it gives.
struct RefusedInput {
    // Case label printed with every failed expectation so a table row can be found.
    const char *name;
    QString provider, key, baseURL, model;
    qint64 code;
    QString message;
};

// Every refusal comes back in the settings-test domain with the case's code and exact user-facing
// message.
void expectRefused(const Answer &answer, const RefusedInput &c) {
    EXPECT_FALSE(answer.passed) << c.name;
    EXPECT_EQ(answer.error.domain, "BrindlecoveSettingsTest") << c.name;
    EXPECT_EQ(answer.error.code, c.code) << c.name;
    EXPECT_EQ(answer.error.message, c.message) << c.name;
}

// A reply wait of a quarter second, and a service that answers long after it.
const LXConnectionTestLimits kShortWait{0.25};
// Twenty seconds, far beyond the quarter-second wait, so a pass or failure shows which limit ended
// the test.
constexpr int kLateReplyMilliseconds = 20000;

// The temporary audio folders left behind.
QStringList leftoverFolders() {
    // An empty list means every temporary folder made for the test audio was removed.
    return QDir(LXAudioStrategy::temporaryAudioRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

class ConnectionTests : public providertest::ProviderTest {
protected:
    // Clears transports installed by a test and any Opus cooling a 415 started, before the base
    // fixture tears down.
    void TearDown() override {
        LXResetTranscriptionTransports();
        LXAudioStrategy::resetAllOpusCooling();
        ProviderTest::TearDown();
    }
    static platform::Defaults &defaults() { return platform::Defaults::standard(); }
};

// --- The upload test of OpenAI-compatible services ---

class UploadConnectionTest : public ConnectionTests {
protected:
    Answer test(const QString &key = "sk-t", const LXConnectionTestLimits &limits = {}) {
        // The padded model " whisper-1\n" must reach the service as "whisper-1", and the
        // mixed-case "OpenAI" is recorded under "openai".
        return testTranscribe("OpenAI", key, service.baseURL(), " whisper-1\n", limits);
    }
    // Reads the Opus capability record kept for openai/whisper-1; "available" and "coolingDown"
    // are the states the cases below expect.
    QString opusState() const {
        return LXAudioStrategy::capability("openai", "whisper-1").value("state").toString();
    }
    bool opusSucceeded() const {
        return LXAudioStrategy::capability("openai", "whisper-1").contains("lastSuccessAt");
    }

    // Fake transcription endpoint shared by the fixture's tests; tests that need fresh state per
    // case build their own.
    FakeTranscriptionService service{"/v1/audio/transcriptions", "Brindlecove-Test"};
};

TEST_F(UploadConnectionTest, OneSecondOfSilenceGoesOutAsOggWithTheTestForm) {
    service.setHandler([](const TranscriptionUpload &) { return fakes::respond(200, R"({"text":""})"); });

    const Answer answer = test();

    EXPECT_TRUE(answer.passed) << answer.error.description().toStdString();
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join("; ").toStdString();
    ASSERT_EQ(service.uploads().size(), 1);
    const TranscriptionUpload upload = service.uploads().front();
    EXPECT_EQ(upload.authorization, "Bearer sk-t");
    // Form parts must arrive in exactly this order, with the audio file last.
    EXPECT_EQ(upload.names(), QList<QByteArray>({"model", "language", "response_format", "prompt", "file"}));
    EXPECT_EQ(upload.part("model")->data, "whisper-1");
    EXPECT_EQ(upload.part("language")->data, "zh");
    EXPECT_EQ(upload.part("response_format")->data, "json");
    EXPECT_EQ(upload.part("prompt")->data, "Brindlecove connection test.");
    EXPECT_EQ(*upload.part("file")->filename, "brindlecove-test.ogg");
    // "OggS" is the Ogg page signature, so the upload is Ogg audio and not WAV.
    EXPECT_TRUE(upload.part("file")->data.startsWith("OggS"));
    EXPECT_TRUE(opusSucceeded());

    // The connection test records a diagnostic event; an absent one becomes an empty map, which
    // fails every check below.
    const QVariantMap event = LXAudioStrategy::latestDiagnostic().value_or(QVariantMap());
    EXPECT_EQ(event.value("event"), "connection_test_audio_transport");
    EXPECT_EQ(event.value("provider"), "openai");
    EXPECT_EQ(event.value("actualTransport"), "ogg_opus");
    EXPECT_EQ(event.value("fallbackUsed"), false);
    EXPECT_EQ(event.value("fallbackReason"), "");
    EXPECT_EQ(event.value("tempCleanupResult").toMap().value("result"), "success");
    EXPECT_TRUE(leftoverFolders().isEmpty()) << leftoverFolders().join(", ").toStdString();
}

// Only a reply that a real transcription would accept passes: a wrong address answering
// 200 with a web page (a captive portal, a proxy's landing page) is not a working service.
TEST_F(UploadConnectionTest, RepliesAreJudgedAsARealTranscriptionJudgesThem) {
    // ogg answers the first upload; wav is used only when the service refuses Ogg with 415, which
    // also puts Opus into cooling.
    const struct {
        const char *name;
        FakeResponse ogg;
        FakeResponse wav; // asked only after a 415
        bool passes;
        qint64 code;
        qsizetype uploads;
        QString opusState;
    } cases[] = {
        {"text", fakes::respond(200, R"({"text":"嗯"})"), {}, true, 0, 1, "available"},
        {"wrong key", fakes::respond(401, R"({"error":"invalid key"})"), {}, false, 401, 1, "available"},
        {"web page", webPage(), {}, false, LXProviderErrorServerFailure, 1, "available"},
        {"JSON without text",
         fakes::respond(200, R"({"status":"ok"})"),
         {},
         false,
         LXProviderErrorServerFailure,
         1,
         "available"},
        {"empty body", fakes::respond(200, ""), {}, false, LXProviderErrorServerFailure, 1, "available"},
        {"Ogg refused, WAV accepted", fakes::respond(415, "{}"), fakes::respond(200, R"({"text":""})"), true,
         0, 2, "coolingDown"},
        {"Ogg refused, WAV answered by a page", fakes::respond(415, "{}"), webPage(), false,
         LXProviderErrorServerFailure, 2, "coolingDown"},
        {"Ogg refused, WAV refused", fakes::respond(415, "{}"), fakes::respond(400, "{}"), false, 400, 2,
         "coolingDown"},
    };
    for (const auto &c : cases) {
        FakeTranscriptionService fresh{"/v1/audio/transcriptions", "Brindlecove-Test"};
        // Chooses the reply by the uploaded file's content type, so the second, WAV upload gets
        // c.wav.
        fresh.setHandler([&c](const TranscriptionUpload &upload) {
            return upload.part("file")->contentType == "audio/ogg" ? c.ogg : c.wav;
        });
        // Clears cooling left by an earlier 415 case so each case starts by trying Ogg.
        LXAudioStrategy::resetAllOpusCooling();

        // A fresh service per case keeps the upload counts separate.
        const Answer answer = testTranscribe("openai", "sk-t", fresh.baseURL(), "whisper-1");

        EXPECT_EQ(answer.passed, c.passes) << c.name << ": " << answer.error.description().toStdString();
        EXPECT_EQ(answer.error.code, c.code) << c.name;
        EXPECT_EQ(fresh.uploads().size(), c.uploads) << c.name;
        EXPECT_TRUE(fresh.problems().isEmpty()) << c.name;
        EXPECT_EQ(LXAudioStrategy::capability("openai", "whisper-1").value("state"), c.opusState) << c.name;
        // A page must not teach the transport plan that the service takes Ogg.
        EXPECT_EQ(LXAudioStrategy::capability("openai", "whisper-1").contains("lastSuccessAt"),
                  c.passes && c.uploads == 1)
            << c.name;
        if (c.uploads == 2) {
            EXPECT_EQ(*fresh.uploads()[1].part("file")->filename, "brindlecove-test.wav") << c.name;
            // 32044 bytes is 32000 bytes of silent 16-bit PCM, the same one second the realtime
            // test streams, plus a 44-byte RIFF header.
            EXPECT_EQ(fresh.uploads()[1].part("file")->data.size(), 32044) << c.name;
            EXPECT_TRUE(fresh.uploads()[1].part("file")->data.startsWith("RIFF")) << c.name;
            const QVariantMap event = LXAudioStrategy::latestDiagnostic().value_or(QVariantMap());
            EXPECT_EQ(event.value("actualTransport"), "pcm_wav") << c.name;
            EXPECT_EQ(event.value("fallbackUsed"), true) << c.name;
            EXPECT_EQ(event.value("fallbackReason"), "provider_rejected_opus") << c.name;
        }
        EXPECT_TRUE(leftoverFolders().isEmpty()) << c.name;
    }
}

// The reply wait, not the late reply, must end the test: at least 250 ms but well under the 20000
// ms delay.
TEST_F(UploadConnectionTest, AServiceThatNeverAnswersFailsWhenTheReplyWaitRunsOut) {
    FakeResponse late = fakes::respond(200, R"({"text":""})");
    late.delayMilliseconds = kLateReplyMilliseconds;
    service.setHandler([late](const TranscriptionUpload &) { return late; });
    QElapsedTimer clock;
    clock.start();

    const Answer answer = test("sk-t", kShortWait);

    EXPECT_FALSE(answer.passed);
    EXPECT_EQ(answer.error.domain, platform::http::transportErrorDomain());
    EXPECT_EQ(answer.error.code, platform::http::kTimedOut);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), kLateReplyMilliseconds);
    // A timeout gives one upload and no WAV retry.
    EXPECT_EQ(service.uploads().size(), 1);
    EXPECT_TRUE(leftoverFolders().isEmpty());
}

// --- What every transcription test checks before sending anything ---

TEST_F(ConnectionTests, UnusableTranscriptionInputFailsBeforeAnythingIsSent) {
    // Would answer any request, so an empty request list proves every refusal happened before
    // sending.
    fakes::FakeHttpServer server(
        [](const fakes::FakeRequest &) { return fakes::respond(200, R"({"text":""})"); });
    const QString url = server.baseURL();
    // A blank saved App ID makes the legacy-token case fail for want of one.
    defaults().set("transcribeProvider.volcengine-doubao.appID", "");
    // Key problems give 401 and missing address or model give 400; a whitespace-only key, base URL
    // or model counts as missing.
    const RefusedInput cases[] = {
        {"no key", "openai", " \n", url, "whisper-1", 401, "请先填写有效的转写 Key。"},
        {"Volcengine key with a space", "volcengine-doubao", "123e4567-e89b 42d3", url, "m", 401,
         "请先填写豆包新版 API Key，或旧版语音应用的 Access Token。"},
        {"no base URL", "openai", "sk-t", " ", "whisper-1", 400, "请先填写转写 Base URL。"},
        {"no model", "openai", "sk-t", url, "\t", 400, "请先填写转写模型。"},
        {"legacy token without a saved App ID", "volcengine-doubao", "legacy-token", url, "m", 401,
         "使用旧版 Access Token 时还需要填写同一语音应用的 APP ID。"},
    };
    for (const auto &c : cases)
        expectRefused(testTranscribe(c.provider, c.key, c.baseURL, c.model), c);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ConnectionTests, LocalRecognizersAreCheckedWhereTheyLive) {
    fakes::FakeHttpServer health([](const fakes::FakeRequest &request) {
        return request.path() == "/health" ? fakes::respond(200, R"({"status":"ok"})")
                                           : fakes::respond(404, "");
    });
    fakes::FakeHttpServer silent([](const fakes::FakeRequest &) { return fakes::respond(200, ""); });
    QString askedModel;
    LXTranscriptionTransports transports;
    // Records the model the check was asked about and accepts only lx-asr-b1.
    transports.localEngineBRuntimeCheck = [&askedModel](const QString &model, platform::Error *) {
        askedModel = model;
        return model == "lx-asr-b1";
    };
    LXInstallTranscriptionTransports(transports);

    // apple-speech passes with no key, address or model, without touching any server.
    EXPECT_TRUE(testTranscribe("apple-speech", "", "", "").passed);
    // lx-local-a asks the given address's /health path exactly once.
    EXPECT_TRUE(testTranscribe("lx-local-a", "", health.baseURL(), "").passed);
    EXPECT_EQ(health.requests().size(), 1);
    // An empty 200 reply fails lx-local-a with an error that has no domain.
    const Answer empty = testTranscribe("lx-local-a", "", silent.baseURL(), "");
    EXPECT_FALSE(empty.passed);
    EXPECT_TRUE(empty.error.domain.isEmpty());
    // A blank model reaches the runtime check as lx-asr-b1, so blank falls back to that model.
    EXPECT_TRUE(testTranscribe("lx-local-b", "", "", " ").passed);
    EXPECT_EQ(askedModel, "lx-asr-b1");
    EXPECT_FALSE(testTranscribe("lx-local-b", "", "", "lx-asr-b2").passed);
}

// --- The realtime DashScope models go through the one-shot transcription ---

TEST_F(ConnectionTests, AliyunRealtimeModelsStreamOneSecondOfSilence) {
    // Each case scripts the realtime fake or refuses the WebSocket upgrade with the given HTTP
    // status.
    const struct {
        const char *name;
        FakeDashScopeRealtime::Script script;
        int refusal;
        bool passes;
        QString message;
    } cases[] = {
        {"nothing heard", {true, {}, {FakeDashScopeRealtime::taskFinished()}}, 0, true, ""},
        {"task failed",
         {false, {FakeDashScopeRealtime::taskFailed("Access denied.")}, {}},
         0,
         false,
         "Access denied."},
        {"wrong key", {}, 401, false, ""},
    };
    for (const auto &c : cases) {
        FakeDashScopeRealtime fake(c.script);
        // The refusal's status must come back in the error's userInfo as statusCode.
        if (c.refusal) {
            fake.server().refuseUpgrades(c.refusal, R"({"code":"InvalidApiKey"})");
        }

        const Answer answer = testTranscribe("aliyun-qwen", "sk-a", fake.url(), "Fun-ASR-Realtime");

        EXPECT_EQ(answer.passed, c.passes) << c.name << ": " << answer.error.description().toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(answer.error.message, c.message) << c.name;
        }
        if (c.refusal) {
            EXPECT_EQ(answer.error.userInfo.value("statusCode").toInt(), c.refusal) << c.name;
        }
        if (c.passes) {
            // A passing test streams one second of silence as exactly 32000 zero bytes.
            EXPECT_EQ(fake.audio(), QByteArray(32000, '\0')) << c.name;
        }
    }
}

TEST_F(ConnectionTests, AliyunFileModelsPassOnceTheUploadWorkedAndTheTaskWasAccepted) {
    fakes::FakeHttpServer server;
    QByteArray uploadedName;
    // Serves the three steps of a file-model test: an upload policy pointing at this server's
    // /oss, the upload itself, and the task submission.
    server.setHandler([&server, &uploadedName](const fakes::FakeRequest &request) {
        const QByteArray path = request.path();
        if (path == "/api/v1/uploads")
            return fakes::respond(
                200,
                QJsonDocument(QJsonObject{{"data", QJsonObject{{"upload_host", server.baseURL() + "/oss"},
                                                               {"upload_dir", "dashscope-instant/abc"},
                                                               {"oss_access_key_id", "AKID"},
                                                               {"signature", "SIG"},
                                                               {"policy", "POL"},
                                                               {"x_oss_object_acl", "private"},
                                                               {"x_oss_forbid_overwrite", 1}}}})
                    .toJson(QJsonDocument::Compact));
        if (path == "/oss") {
            const qsizetype at = request.body.indexOf("brindlecove-aliyun-test-");
            // Cuts the uploaded file name out of the form body, from its prefix up to and
            // including ".wav"; for instance with the prefix at 100 and ".wav" at 140 the length
            // is 44.
            uploadedName = request.body.mid(at, request.body.indexOf(".wav", at) + 4 - at);
            return fakes::respond(200, {});
        }
        if (path == "/api/v1/services/audio/asr/transcription")
            return fakes::respond(200, R"({"output":{"task_id":"T-1","task_status":"PENDING"}})");
        return fakes::respond(404, {});
    });
    // The file model is reached only at the DashScope host, so that host is sent to the fake.
    redirectHost("dashscope.aliyuncs.com", server.baseURL());

    const Answer answer = testTranscribe("aliyun-qwen", "sk-f", "https://dashscope.aliyuncs.com", "fun-asr");

    EXPECT_TRUE(answer.passed) << answer.error.description().toStdString();
    // The task itself is not awaited.
    EXPECT_EQ(server.requests().size(), 3);
    // Three requests in all: policy, upload, and task submission, whose PENDING status is enough
    // to pass.
    ASSERT_TRUE(uploadedName.startsWith("brindlecove-aliyun-test-")) << uploadedName.toStdString();
    // The temporary WAV written under the system temp folder under that name must be gone after
    // the test.
    EXPECT_FALSE(QFile::exists(QDir(QDir::tempPath()).filePath(QString::fromUtf8(uploadedName))));
}

TEST_F(ConnectionTests, VolcengineStreamsOneSecondOfSilenceWithTheSavedAppID) {
    fakes::FakeVolcengineService service;
    // Answers only the client frame whose flags equal 3, with an empty result.
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const fakes::VolcengineClientFrame &frame) {
        if (frame.flags == 3)
            peer.sendBinary(fakes::FakeVolcengineService::response(
                fakes::FakeVolcengineService::result("", true), 2, true));
    });
    // A key in this UUID form is accepted without a saved App ID.
    const QString key = "123e4567-e89b-42d3-a456-426614174000";

    const Answer answer = testTranscribe("volcengine-doubao", key, service.url(), "seed-asr-streaming-2.0");

    EXPECT_TRUE(answer.passed) << answer.error.description().toStdString();
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join("; ").toStdString();
    EXPECT_FALSE(service.audioFrames().isEmpty());

    // A service refusing the WebSocket upgrade with 401 must fail the test.
    fakes::FakeVolcengineService refusing;
    refusing.server().refuseUpgrades(401, "{}");
    EXPECT_FALSE(testTranscribe("volcengine-doubao", key, refusing.url(), "seed-asr-streaming-2.0").passed);
}

// --- The chat test ---

class ChatConnectionTest : public ConnectionTests {
protected:
    // Fake chat endpoint built with sk-c, the key the chat tests send.
    FakeChatCompletions chat{"sk-c"};
};

TEST_F(ChatConnectionTest, AUserDefinedProviderGetsTheTwoMessageChatAtItsOwnAddress) {
    chat.replyWithContent("Hello there, not OK at all");

    // Key and model are trimmed and the "/ " tail of the base URL is dropped, so the request goes
    // to /v1/chat/completions; any content in a reply passes.
    const Answer answer = testChat("Custom-Lab", " sk-c\n", chat.baseURL() + "/ ", " lab-model ");

    EXPECT_TRUE(answer.passed) << answer.error.description().toStdString();
    EXPECT_TRUE(chat.problems().isEmpty()) << chat.problems().join("; ").toStdString();
    ASSERT_EQ(chat.requests().size(), 1);
    EXPECT_EQ(chat.requests()[0].path(), "/v1/chat/completions");
    const QJsonObject expected{
        {"model", "lab-model"},
        {"temperature", 0},
        {"max_tokens", 8},
        {"messages", QJsonArray{QJsonObject{{"role", "system"},
                                            {"content", "You are a connection test. Reply with OK only."}},
                                QJsonObject{{"role", "user"}, {"content", "OK"}}}}};
    EXPECT_EQ(chat.lastBody(), expected);
    // A compact body has no space after its colons.
    EXPECT_FALSE(chat.requests()[0].body.contains("\": ")); // compact
}

TEST_F(ChatConnectionTest, ABuiltInProviderIsTestedAtItsOwnAddressWhateverWasTyped) {
    const QUrl builtIn(LXProviderBaseURL("deepseek", "chat"));
    // Sends the built-in DeepSeek host to the fake, so requests reach it only if that host is
    // used.
    redirectHost(builtIn.host(), chat.baseURL());

    // The typed base URL is ignored for a built-in provider; the request must go to the built-in
    // address.
    const Answer answer = testChat("DeepSeek", "sk-c", "https://attacker.example", "deepseek-chat");

    EXPECT_TRUE(answer.passed) << answer.error.description().toStdString();
    ASSERT_EQ(chat.requests().size(), 1);
    EXPECT_TRUE(chat.requests()[0].path().endsWith("/chat/completions"));
    // The built-in base path and the completions path are joined without repeating /v1.
    EXPECT_FALSE(chat.requests()[0].path().startsWith("/v1/v1"));
    // The provider's low-latency option goes with it.
    EXPECT_EQ(chat.lastBody().value("thinking").toObject().value("type"), "disabled");
}

TEST_F(ChatConnectionTest, OnlyAChatCompletionWithAMessagePasses) {
    const struct {
        const char *name;
        FakeResponse reply;
        bool passes;
        QString domain;
        qint64 code;
    } cases[] = {
        {"completion", fakes::respond(200, FakeChatCompletions::completionBody("OK")), true, "", 0},
        {"empty content", fakes::respond(200, FakeChatCompletions::completionBody("")), true, "", 0},
        {"wrong key", fakes::respond(401, R"({"error":{"message":"Incorrect API key"}})"), false,
         "Brindlecove", 401},
        {"web page", webPage(), false, "BrindlecoveJSON", -1},
        {"empty body", fakes::respond(200, ""), false, "BrindlecoveJSON", -1},
        {"JSON without choices", fakes::respond(200, R"({"status":"ok"})"), false, "Brindlecove", 502},
        {"choice without message", fakes::respond(200, R"({"choices":[{"text":"OK"}]})"), false,
         "Brindlecove", 502},
    };
    // The same fake is reused, each case replacing its reply.
    for (const auto &c : cases) {
        chat.replyWith(c.reply);
        const Answer answer = testChat("custom", "sk-c", chat.baseURL(), "m");
        EXPECT_EQ(answer.passed, c.passes) << c.name << ": " << answer.error.description().toStdString();
        EXPECT_EQ(answer.error.domain, c.domain) << c.name;
        // A code of -1 means the case checks only the domain, since a JSON parse error's code is
        // not fixed.
        if (c.code >= 0) {
            EXPECT_EQ(answer.error.code, c.code) << c.name;
        }
    }
}

// An empty request list afterwards shows every refusal came before sending.
TEST_F(ChatConnectionTest, UnusableInputFailsBeforeAnythingIsSent) {
    const RefusedInput cases[] = {
        {"no key", "custom", "\n", chat.baseURL(), "m", 401, "请先填写润色 Key。"},
        {"user-defined without base URL", "custom-lab", "sk-c", "  ", "m", 400, "请先填写润色 Base URL。"},
        {"no model", "openai", "sk-c", "", " ", 400, "请先填写润色模型。"},
    };
    for (const auto &c : cases)
        expectRefused(testChat(c.provider, c.key, c.baseURL, c.model), c);
    EXPECT_TRUE(chat.requests().isEmpty());
}

// As with uploads, the quarter-second wait ends the test long before the 20000 ms reply.
TEST_F(ChatConnectionTest, AServiceThatNeverAnswersFailsWhenTheReplyWaitRunsOut) {
    FakeResponse late = fakes::respond(200, FakeChatCompletions::completionBody("OK"));
    late.delayMilliseconds = kLateReplyMilliseconds;
    chat.replyWith(late);
    QElapsedTimer clock;
    clock.start();

    const Answer answer = testChat("custom", "sk-c", chat.baseURL(), "m", kShortWait);

    EXPECT_FALSE(answer.passed);
    EXPECT_EQ(answer.error.code, platform::http::kTimedOut);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), kLateReplyMilliseconds);
}

// --- What a window shows ---

TEST_F(ChatConnectionTest, TheClientHandsWindowsTheErrorTextOrOneOfItsOwn) {
    // The client gives windows an outcome with text: the API's error for a refused call, and text
    // of its own when the error brings none.
    LXProviderConnectionTestClient client;
    chat.replyWith(fakes::respond(401, "{}"));
    const LXConnectionTestOutcome refused =
        std::async(std::launch::async, [&] {
            return client.testChatConnection("custom", "sk-c", chat.baseURL(), "m");
        }).get();
    EXPECT_FALSE(refused.succeeded);
    EXPECT_TRUE(refused.errorText.startsWith("API error (401)")) << refused.errorText.toStdString();

    fakes::FakeHttpServer silent([](const fakes::FakeRequest &) { return fakes::respond(200, ""); });
    const LXConnectionTestOutcome empty =
        std::async(std::launch::async, [&] {
            return client.testTranscribeConnection("lx-local-a", "", silent.baseURL(), "");
        }).get();
    EXPECT_FALSE(empty.succeeded);
    EXPECT_FALSE(empty.errorText.isEmpty());
}

} // namespace
