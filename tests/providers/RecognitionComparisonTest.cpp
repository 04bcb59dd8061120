/*
 * Tests the recognition comparison, which transcribes one recording four times (no hints, scene
 * only, dictionary only, both) and reports a result for each variant. The fixture's run helper
 * starts LXRunRecognitionComparison with a fake local engine B, a progress callback and a
 * completion callback. It records events in arrival order and whether every callback ran on the
 * main queue, then turns the event loop until completion arrives. Configuration problems end up in
 * every variant's error while the whole-run error stays empty; only a missing recording fails the
 * run itself. The remote tests point providers at fakes through per-provider defaults keys and
 * inspect what each replay sent.
 */
#include "ProviderTestSupport.h"
#include "audio/LXPCM16WAV.h"
#include "fakes/FakeDashScopeRealtime.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeVolcengineService.h"
#include "platform/Defaults.h"
#include "platform/Queues.h"
#include "providers/LXRecognitionComparison.h"
#include "settings/LXPersonalDictionary.h"
#include "support/EventLoop.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <mutex>

namespace {

using fakes::FakeDashScopeRealtime;
using fakes::FakeVolcengineService;

const QString kVolcengineKey = "123e4567-e89b-42d3-a456-426614174000";

// One engine-B call as the comparison made it.
struct EngineBCall {
    QString model;
    QString sceneLabel;
    bool includeScene = false;
    bool includeDictionary = false;
};

class RecognitionComparison : public providertest::ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        // One correction and one plain term, so a test can tell which variants carried the
        // dictionary by finding either in what was sent.
        LXPrepareRecognitionDictionary("吉特 -> Git\nKubernetes\n");
    }
    void TearDown() override {
        LXPrepareRecognitionDictionary("");
        ProviderTest::TearDown();
    }

    static platform::Defaults &defaults() { return platform::Defaults::standard(); }

    // A fifth of a second of samples: paced replays take real time.
    QString recording() {
        const QString path = QDir(testsupport::homeDirectory()).filePath("comparison.wav");
        QByteArray pcm(6400, '\0');
        for (qsizetype i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<char>((i * 7) % 251);
        EXPECT_TRUE(LXWritePCM16WAV(pcm, QUrl::fromLocalFile(path)));
        return path;
    }

    struct Run {
        // "progress <index>/<count> <identifier> <title>" and "completion", in arrival order.
        QStringList events;
        bool allOnMainThread = true;
        QList<LXRecognitionComparisonResult> results;
        std::optional<platform::Error> error;
        bool done = false;
    };

    // engineCalls is shared with the tests and is not cleared here, so each test is expected to
    // call run once before reading it.
    Run run(const QString &provider, const QString &audioPath, const QString &sceneLabel = "Figma") {
        Run run;
        LXRunRecognitionComparison(
            provider, audioPath, sceneLabel,
            [this](const QString &, const QString &model, const QString &label, bool scene, bool dictionary,
                   platform::Error *error) {
                // Guards engineCalls, since the engine callback may be called from a thread other
                // than the one that later reads the list.
                std::lock_guard lock(mutex);
                engineCalls.append({model, label, scene, dictionary});
                // Only the scene-only variant fails, so a test can check that one failing variant
                // leaves the other three intact.
                if (scene && !dictionary) {
                    platform::setError(error, platform::Error("Brindlecove.LocalB", 500, "本地识别失败"));
                    return QString();
                }
                // The count is taken after the append, so it is the call's 1-based position: the
                // first call returns the padded string for 1, which the comparison trims.
                return QString(" 本地结果 %1 ").arg(engineCalls.size());
            },
            [&run](const QString &identifier, const QString &title, int index, int count) {
                // Stays true only if every callback ran with the main queue current.
                run.allOnMainThread = run.allOnMainThread && platform::MainQueue::isCurrent();
                run.events << QString("progress %1/%2 %3 %4").arg(index).arg(count).arg(identifier, title);
            },
            [&run](const QList<LXRecognitionComparisonResult> &results,
                   const std::optional<platform::Error> &error) {
                run.allOnMainThread = run.allOnMainThread && platform::MainQueue::isCurrent();
                run.events << "completion";
                run.results = results;
                run.error = error;
                run.done = true;
            });
        // Blocks by pumping the main loop until the completion callback sets done, or until the
        // 40000 limit passes.
        EXPECT_TRUE(runUntil([&] { return run.done; }, 40000));
        return run;
    }

    // Collects each variant's error string in result order, with an empty string for success.
    static QStringList errors(const Run &run) {
        QStringList list;
        for (const LXRecognitionComparisonResult &result : run.results)
            list << result.error;
        return list;
    }

    std::mutex mutex;
    QList<EngineBCall> engineCalls;
};

TEST_F(RecognitionComparison, ReportsEachVariantsProgressBeforeTheCompletionOnTheMainThread) {
    // The comparison does not support this provider. The run still reports four progress events
    // with 1-based indexes, then completion, and no whole-run error.
    const Run result = run("openai", recording());
    EXPECT_TRUE(result.allOnMainThread);
    EXPECT_EQ(result.events, (QStringList{"progress 1/4 none 无提示", "progress 2/4 scene 仅场景",
                                          "progress 3/4 dictionary 仅个人词典",
                                          "progress 4/4 both 场景 + 个人词典", "completion"}));
    EXPECT_FALSE(result.error);
    ASSERT_EQ(result.results.size(), 4);
    for (const LXRecognitionComparisonResult &r : result.results) {
        // Every variant carries the unsupported message, yet its duration is still filled in and
        // its scene echoes the label.
        EXPECT_EQ(r.error, "该渠道不支持此对比测试。");
        EXPECT_EQ(r.transcript, "");
        EXPECT_GE(r.seconds, 0);
        EXPECT_EQ(r.scene, "Figma");
    }
    EXPECT_EQ(result.results[3].identifier, "both");
    EXPECT_EQ(result.results[3].title, "场景 + 个人词典");
}

TEST_F(RecognitionComparison, AMissingRecordingFailsTheWholeRunWithoutProgress) {
    // Both a deleted file and an empty path fail before any variant starts, so no progress is
    // reported and the run error has code 404.
    for (const QString &path : {QDir(testsupport::homeDirectory()).filePath("deleted.wav"), QString()}) {
        const Run result = run("aliyun-qwen", path);
        EXPECT_EQ(result.events, QStringList{"completion"});
        EXPECT_TRUE(result.results.isEmpty());
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, LXRecognitionComparisonErrorDomain);
        EXPECT_EQ(result.error->code, 404);
        EXPECT_EQ(result.error->message, "测试音频不存在，请重新录音。");
    }
}

TEST_F(RecognitionComparison, ConfigurationErrorsAreReportedInEveryVariant) {
    const QString path = recording();
    struct Case {
        const char *name;
        QString provider;
        std::function<void()> setUp;
        QString message;
    } cases[] = {
        {"aliyun without key", " Aliyun-Qwen ",
         [] { defaults().set("transcribeProvider.aliyun-qwen.model", "fun-asr"); },
         "请先在模型选择中填写通义千问 API Key。"},
        {"aliyun file model", "aliyun-qwen",
         [] { setKey("aliyun-qwen", LXProviderCredentialPurposeTranscribe, "sk-a"); },
         "同音频测试仅支持通义千问实时模型。"},
        {"volcengine without key", "Volcengine-Doubao", [] {},
         "请先在模型选择中配置豆包 API Key，或 APP ID 与 Access Token。"},
        {"volcengine legacy token without app id", "volcengine-doubao",
         [] { setKey("volcengine-doubao", LXProviderCredentialPurposeTranscribe, "legacy-token"); },
         "请先在模型选择中配置豆包 API Key，或 APP ID 与 Access Token。"},
        {"local engine A", "lx-local-a", [] {}, "该渠道不支持此对比测试。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const Run result = run(c.provider, path);
        EXPECT_FALSE(result.error);
        EXPECT_EQ(errors(result), QStringList(4, c.message));
        for (const LXRecognitionComparisonResult &r : result.results)
            EXPECT_TRUE(r.transcript.isEmpty());
    }
}

TEST_F(RecognitionComparison, AliyunReplaysTheRecordingOncePerVariantWithItsContext) {
    FakeDashScopeRealtime fake({true,
                                {},
                                {FakeDashScopeRealtime::result(1, "  打开 Kubernetes。 ", true),
                                 FakeDashScopeRealtime::taskFinished()}});
    setKey("aliyun-qwen", LXProviderCredentialPurposeTranscribe, "sk-a");
    defaults().set("transcribeProvider.aliyun-qwen.model", "fun-asr-realtime");
    defaults().set("transcribeProvider.aliyun-qwen.baseURL", fake.url());

    const Run result = run("aliyun-qwen", recording());

    ASSERT_EQ(result.results.size(), 4);
    EXPECT_EQ(errors(result), QStringList(4, ""));
    for (const LXRecognitionComparisonResult &r : result.results) {
        EXPECT_EQ(r.transcript, "打开 Kubernetes。");
        EXPECT_GE(r.seconds, 0);
    }
    // Each variant opens its own connection: four upgrades, each authorized with the stored key.
    EXPECT_EQ(fake.server().upgradeRequests().size(), 4);
    for (const fakes::FakeRequest &upgrade : fake.server().upgradeRequests())
        EXPECT_EQ(upgrade.header("Authorization"), "Bearer sk-a");

    QList<QJsonObject> runTasks;
    for (const QByteArray &text : fake.texts()) {
        const QJsonObject message = QJsonDocument::fromJson(text).object();
        // Only run-task messages carry the recognition input, so there is one per variant, in
        // variant order.
        if (message.value("header").toObject().value("action") == "run-task")
            runTasks << message.value("payload").toObject().value("input").toObject();
    }
    ASSERT_EQ(runTasks.size(), 4);
    struct Expected {
        bool scene;
        bool dictionary;
    } expected[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QString context = QJsonDocument(runTasks[i]).toJson(QJsonDocument::Compact);
        // The context field is left out entirely when both switches are off, so the first variant
        // sends none.
        EXPECT_EQ(runTasks[i].contains("context"), expected[i].scene || expected[i].dictionary)
            << context.toStdString();
        EXPECT_EQ(context.contains("当前场景词汇：Figma"), expected[i].scene) << context.toStdString();
        EXPECT_EQ(context.contains("Kubernetes"), expected[i].dictionary) << context.toStdString();
        // The dictionary variants carry the correction in arrow form alongside the plain term.
        EXPECT_EQ(context.contains("吉特→Git"), expected[i].dictionary) << context.toStdString();
    }
}

TEST_F(RecognitionComparison, AStreamingRecognizerThatCannotConnectFailsEachVariantWithItsOwnError) {
    setKey("aliyun-qwen", LXProviderCredentialPurposeTranscribe, "sk-a");
    defaults().set("transcribeProvider.aliyun-qwen.model", "fun-asr-realtime");
    defaults().set("transcribeProvider.aliyun-qwen.baseURL",
                   QString("ws://127.0.0.1:%1/api-ws/v1/inference").arg(fakes::unusedLoopbackPort()));
    const Run result = run("aliyun-qwen", recording());
    EXPECT_FALSE(result.error);
    ASSERT_EQ(result.results.size(), 4);
    for (const LXRecognitionComparisonResult &r : result.results) {
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.transcript.isEmpty());
        // Unlike the direct replay, which writes -1 when a call ends early, each comparison result
        // keeps a non-negative duration even when the variant failed.
        EXPECT_GE(r.seconds, 0);
    }
}

TEST_F(RecognitionComparison, VolcengineSendsTheVariantsHintsInItsFullRequest) {
    FakeVolcengineService service;
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const fakes::VolcengineClientFrame &frame) {
        if (frame.flags == 3)
            peer.sendBinary(
                FakeVolcengineService::response(FakeVolcengineService::result(" 打开飞书 ", true), 9, true));
    });
    setKey("volcengine-doubao", LXProviderCredentialPurposeTranscribe, kVolcengineKey);
    defaults().set("transcribeProvider.volcengine-doubao.baseURL", service.url());

    const Run result = run("volcengine-doubao", recording());

    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join('\n').toStdString();
    ASSERT_EQ(result.results.size(), 4);
    EXPECT_EQ(errors(result), QStringList(4, ""));
    QStringList fullRequests;
    for (const fakes::VolcengineClientFrame &frame : service.frames()) {
        // Message type 1 frames are the full requests: one per variant, each carrying that
        // variant's hints.
        if (frame.messageType == 1)
            fullRequests << QString::fromUtf8(frame.payload);
    }
    ASSERT_EQ(fullRequests.size(), 4);
    const bool scene[] = {false, true, false, true};
    const bool dictionary[] = {false, false, true, true};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.results[i].transcript, "打开飞书");
        // The scene label appears only in scene variants, and the dictionary term only in
        // dictionary variants.
        EXPECT_EQ(fullRequests[i].contains("Figma"), scene[i]) << fullRequests[i].toStdString();
        EXPECT_EQ(fullRequests[i].contains("Kubernetes"), dictionary[i]) << fullRequests[i].toStdString();
    }
}

TEST_F(RecognitionComparison, LocalEngineBGetsTheSwitchesAndOneFailureLeavesTheOthers) {
    defaults().set("transcribeProvider.lx-local-b.model", "lx-asr-b2");
    // The model comes from the per-provider key, and the padded, mixed-case provider name still
    // selects local engine B.
    const Run result = run(" LX-Local-B ", recording(), "Figma");

    ASSERT_EQ(engineCalls.size(), 4);
    const bool scene[] = {false, true, false, true};
    const bool dictionary[] = {false, false, true, true};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engineCalls[i].model, "lx-asr-b2");
        EXPECT_EQ(engineCalls[i].sceneLabel, "Figma");
        EXPECT_EQ(engineCalls[i].includeScene, scene[i]);
        EXPECT_EQ(engineCalls[i].includeDictionary, dictionary[i]);
        EXPECT_GE(result.results[i].seconds, 0);
    }
    EXPECT_EQ(result.results[0].transcript, "本地结果 1");
    // The failed scene-only call gives an empty transcript and the engine's own message. Later
    // calls keep counting, so the third result is numbered 3, not 2.
    EXPECT_EQ(result.results[1].transcript, "");
    EXPECT_EQ(result.results[1].error, "本地识别失败");
    EXPECT_EQ(result.results[2].transcript, "本地结果 3");
    EXPECT_EQ(result.results[3].transcript, "本地结果 4");
    EXPECT_FALSE(result.error);
}

TEST_F(RecognitionComparison, WithoutAFrontApplicationTheSceneIsGenericAndNoSceneTermIsSent) {
    // With an empty label the results report an empty scene, while engine B still receives the
    // generic scene label in the scene-only call.
    const Run result = run("lx-local-b", recording(), "");
    ASSERT_EQ(result.results.size(), 4);
    for (const LXRecognitionComparisonResult &r : result.results)
        EXPECT_EQ(r.scene, "");
    ASSERT_EQ(engineCalls.size(), 4);
    EXPECT_EQ(engineCalls[1].sceneLabel, "通用");
}

} // namespace
