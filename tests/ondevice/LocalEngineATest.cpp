/*
 * Runs LXLocalEngineA's managed helper lifecycle: launch, health polling, refusal of a server it
 * didn't start, and failures. Each test builds an engine on a port and installs, or withholds, the
 * resource layout under dataFolder/EngineA. It then starts the service with
 * ensureLocalAServiceWithCompletion and checks the Outcome, the engine's state flags, stored
 * defaults and the helper record. FakeHttpServer instances play whatever already answers on the
 * engine's port. TearDown stops the managed service before the engine is destroyed, so a helper
 * left running is told to stop.
 */
#include "EngineFixture.h"

#include "fakes/FakeHttpServer.h"
#include "ondevice/LXLocalEngineA.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"

#include <QDir>

#include <optional>

namespace {

class LocalEngineA : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // An unused port makes the first health check find nothing, so the engine launches its own
        // helper.
        engine = std::make_unique<LXLocalEngineA>(fakes::unusedLoopbackPort());
        root = QDir(dataFolder).filePath("EngineA");
    }
    void TearDown() override {
        engine->stopManagedLocalAService();
        engine.reset();
        EngineFixture::TearDown();
    }

    // The resource layout, complete.
    QString installResources() {
        writeFile(root + "/models/primary/asset.int8.onnx");
        writeFile(root + "/models/primary/vocab.dat");
        writeFile(root + "/lib/engine-a-core.so");
        writeFile(root + "/lib/engine-a-runtime.so");
        return installHelper(root + "/engine-a");
    }

    std::unique_ptr<LXLocalEngineA> engine;
    QString root;
};

TEST_F(LocalEngineA, LaunchesTheHelperWithItsEnvironmentAndPollsUntilHealthy) {
    const QString helper = installResources();
    qputenv("FAKE_ENGINE_MODE", "serve");
    qputenv("LD_LIBRARY_PATH", "/opt/x");
    qputenv("LX_ENGINE_A_THREADS", "8");
    qputenv("LX_ENGINE_A_HOST", "0.0.0.0");
    int notifications = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "BrindlecoveLocalRuntimeStateDidChange", {}, nullptr, [&](const auto &) { ++notifications; });

    Outcome outcome;
    engine->ensureLocalAServiceWithCompletion(outcome.completion());
    EXPECT_TRUE(outcome.wait());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(outcome.ok) << outcome.error.message.toStdString();
    EXPECT_TRUE(engine->localAReady());
    EXPECT_FALSE(engine->localAStarting());
    // At least two state-change notifications are expected during a single successful start.
    EXPECT_GE(notifications, 2);

    const auto record = helperRecord();
    ASSERT_TRUE(record);
    // The helper gets no arguments beyond its own path and runs in the resource root.
    EXPECT_EQ(record->arguments, QStringList{helper});
    EXPECT_EQ(record->folder, root);
    const std::pair<const char *, QString> expected[] = {
        {"LD_LIBRARY_PATH", root + "/lib:/opt/x"},
        {"LX_ENGINE_A_MODEL", root + "/models/primary/asset.int8.onnx"},
        {"LX_ENGINE_A_VOCAB", root + "/models/primary/vocab.dat"},
        {"LX_ENGINE_A_LANGUAGE", "auto"},
        {"LX_ENGINE_A_ITN", "1"},
        {"LX_ENGINE_A_CHUNK_SECONDS", "25"},
        {"LX_ENGINE_A_THREADS", "8"},
        {"LX_ENGINE_A_BACKEND", "coreml"},
        {"LX_ENGINE_A_HOST", "127.0.0.1"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(record->variable(name), value) << name;
    auto &defaults = platform::Defaults::standard();
    EXPECT_EQ(defaults.string("managedLocalAProcessExecutable"), helper);
    EXPECT_EQ(LXLocalALastRuntimeMode(), "原生 helper · CoreML");

    // A second ensure only repeats the health check.
    const auto task = engine->localATask();
    // With the helper already healthy, a second ensure succeeds and keeps the same task instead of
    // launching another.
    Outcome again;
    engine->ensureLocalAServiceWithCompletion(again.completion());
    ASSERT_TRUE(again.wait());
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(engine->localATask(), task);

    engine->stopManagedLocalAService();
    EXPECT_FALSE(defaults.hasStoredValue("managedLocalAProcessPID"));
    // Stopping removes the stored PID and makes the helper exit.
    EXPECT_TRUE(task->waitForExit(10000).has_value());
}

TEST_F(LocalEngineA, AForeignServerOnThePortIsRefusedAndNothingLaunches) {
    installResources();
    // The server answers the first health check with 200 before any launch. The engine reports 409
    // and launches nothing: no record file, and exactly one request.
    fakes::FakeHttpServer foreign([](const fakes::FakeRequest &) { return fakes::respond(200, "ok"); });
    engine = std::make_unique<LXLocalEngineA>(foreign.port());
    Outcome outcome;
    engine->ensureLocalAServiceWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.domain, "Brindlecove");
    EXPECT_EQ(outcome.error.code, 409);
    EXPECT_EQ(outcome.error.message,
              "检测到未由 Brindlecove 管理的 本地转写渠道 A服务，请先退出该遗留进程。");
    EXPECT_TRUE(engine->localAStartFailed());
    EXPECT_FALSE(QFileInfo::exists(recordPath));
    EXPECT_EQ(foreign.requests().size(), 1);
}

// Healthy is a 200 and nothing else; the body is not read.
TEST_F(LocalEngineA, HealthIsAnAnswerOfStatus200) {
    // Only 200 counts as healthy; 201 and 204 are successes that still fail.
    const std::pair<int, bool> cases[] = {{200, true}, {204, false}, {201, false}, {503, false}};
    for (const auto &[status, healthy] : cases) {
        fakes::FakeHttpServer server(
            [status = status](const fakes::FakeRequest &) { return fakes::respond(status, ""); });
        // Each round replaces the engine, and its check completes before that round's server goes
        // out of scope.
        engine = std::make_unique<LXLocalEngineA>(server.port());
        std::optional<bool> verdict;
        engine->checkLocalAHealth([&](bool answer) { verdict = answer; });
        ASSERT_TRUE(runUntil([&] { return verdict.has_value(); }));
        EXPECT_EQ(*verdict, healthy) << status;
    }
}

// A helper that runs but never answers gets 31 health checks (attempts 0 to 30).
TEST_F(LocalEngineA, ASilentHelperIsGivenUpAfterThirtyOnePolls) {
    installResources();
    qputenv("FAKE_ENGINE_MODE", "hang");
    // Every poll gets 503: one first check plus 31 start-up polls makes 32 requests. The hanging
    // helper ignores SIGTERM, so the test kills it.
    fakes::FakeHttpServer port([](const fakes::FakeRequest &) { return fakes::respond(503, "starting"); });
    engine = std::make_unique<LXLocalEngineA>(port.port());
    Outcome outcome;
    engine->ensureLocalAServiceWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.message, "本地转写渠道 A服务启动失败。请确认 App 内置资源完整。");
    EXPECT_EQ(port.requests().size(), 1 + 31) << "the first check, then the start-up poll";
    const auto helper = engine->localATask();
    ASSERT_TRUE(helper);
    helper->kill();
    helper->waitForExit();
}

TEST_F(LocalEngineA, AHelperThatExitsDuringStartFails) {
    installResources();
    // The helper exits at once with status 3. The engine fails with code 1 and drops its task, and
    // the stored PID disappears. That last check uses runUntil rather than an immediate check.
    qputenv("FAKE_ENGINE_MODE", "exit");
    Outcome outcome;
    engine->ensureLocalAServiceWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.code, 1);
    EXPECT_EQ(outcome.error.message, "本地转写渠道 A服务启动失败。请确认 App 内置资源完整。");
    EXPECT_TRUE(engine->localAStartFailed());
    EXPECT_FALSE(engine->localAStarting());
    EXPECT_EQ(engine->localATask(), nullptr);
    EXPECT_TRUE(
        runUntil([] { return !platform::Defaults::standard().hasStoredValue("managedLocalAProcessPID"); }));
}

TEST_F(LocalEngineA, MissingFilesNameTheDevelopmentHelper) {
    // With only the model written, the error names dataFolder/bin/engine-a, a path outside root,
    // and the bundled runtime is reported unavailable.
    writeFile(root + "/models/primary/asset.int8.onnx");
    Outcome outcome;
    engine->ensureLocalAServiceWithCompletion(outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error.code, 1);
    EXPECT_EQ(outcome.error.message, "未找到 本地转写渠道 A组件或模型资源：" + dataFolder + "/bin/engine-a");
    EXPECT_FALSE(engine->bundledLocalARuntimeIsAvailable());
}

} // namespace
