/*
 * Checks how LXLocalProviderReconciliation reacts when the transcribeProvider default changes:
 * whether it shows a result or error message, and which status word it reports for each local
 * model. The fixture builds engine A on a free loopback port, gives engine B a free port through
 * the environment, and wires the two feedback callbacks to append prefixed text to one list. Each
 * test changes the default through select, which reconciles at once, and waits on that list when
 * the outcome arrives asynchronously.
 */
#include "EngineFixture.h"

#include "fakes/FakeHttpServer.h"
#include "ondevice/LXLocalEngineA.h"
#include "ondevice/LXLocalEngineB.h"
#include "ondevice/LXLocalProviderReconciliation.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"

#include <QDir>

namespace {

class Reconciliation : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Engine B gets its port only through this variable, so it is set before the
        // reconciliation that can start engine B's helper is built.
        qputenv("BRINDLECOVE_LOCAL_B_PORT", QByteArray::number(fakes::unusedLoopbackPort()));
        engineA = std::make_unique<LXLocalEngineA>(fakes::unusedLoopbackPort());
        reconciliation = std::make_unique<LXLocalProviderReconciliation>(
            *engineA, engineB,
            LXLocalProviderReconciliation::Feedback{
                [this](const QString &text) { shown << "result:" + text; },
                [this](const QString &text) { shown << "error:" + text; }});
    }
    void TearDown() override {
        // Both engines are stopped before the base teardown so no service a test started keeps
        // running into the next test.
        engineA->stopManagedLocalAService();
        engineB.stopManagedLocalBHelper();
        EngineFixture::TearDown();
    }

    // With feedback false the provider is still recorded as reconciled but nothing is shown, which
    // the last step of FeedbackOnlyWhenTheProviderChanged relies on.
    void select(const QString &provider, bool feedback = true) {
        platform::Defaults::standard().set("transcribeProvider", provider);
        reconciliation->reconcileTranscriptionProviderShowingFeedback(feedback);
    }
    // Places both model files and the helper executable where engine B looks under the data
    // folder; without them engine B reports 未安装 or a not-found error.
    void installEngineBCompatibility() {
        writeFile(QDir(dataFolder).filePath("EngineB/models/asset-lx-asr-b1.bin"));
        writeFile(QDir(dataFolder).filePath("EngineB/models/vad.bin"));
        installHelper(QDir(dataFolder).filePath("EngineB/engine-b-cli"));
    }
    // Returns everything shown so far and empties the list, so a later wait only sees new
    // messages; runUntil bounds the wait with 60000.
    QStringList waitForFeedback() {
        runUntil([this] { return !shown.isEmpty(); }, 60000);
        return std::exchange(shown, {});
    }

    std::unique_ptr<LXLocalEngineA> engineA;
    LXLocalEngineB engineB;
    std::unique_ptr<LXLocalProviderReconciliation> reconciliation;
    QStringList shown;
};

// A message appears only for a real change with feedback on: openai to openai stays silent, openai
// to apple-speech shows one result, and the quiet final switch still moves the last reconciled
// provider.
TEST_F(Reconciliation, FeedbackOnlyWhenTheProviderChanged) {
    select("openai");
    EXPECT_TRUE(shown.isEmpty()) << "the first reconciliation is no change";
    select("openai");
    EXPECT_TRUE(shown.isEmpty());
    select("apple-speech");
    EXPECT_EQ(shown, QStringList{"result:已切换到本机识别"});
    shown.clear();
    select("openai");
    EXPECT_TRUE(shown.isEmpty());
    select("apple-speech", false);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(reconciliation->lastReconciledTranscriptionProvider(), "apple-speech");
}

TEST_F(Reconciliation, EngineBInCompatibilityModeIsReportedUsable) {
    installEngineBCompatibility();
    // Selecting apple-speech first makes the switch to lx-local-b a change, so feedback is shown.
    select("apple-speech");
    select("lx-local-b");
    EXPECT_EQ(waitForFeedback(), QStringList{"result:本地转写渠道 B可用"});
    EXPECT_EQ(reconciliation->brindlecoveControlCenterLocalModelStatuses().value("localB"), "可用");
}

TEST_F(Reconciliation, FailedStartsShowTheirErrorAndAtLaunchNothing) {
    // A quiet selection followed by an engine A start stands for launch: whatever that start
    // settles to, nothing is shown.
    select("lx-local-a", false);
    Outcome settle;
    engineA->ensureLocalAServiceWithCompletion(settle.completion());
    ASSERT_TRUE(settle.wait());
    EXPECT_TRUE(shown.isEmpty());

    // No engine B files exist in this test, so its start fails and the error names the missing
    // model.
    select("lx-local-b");
    const QStringList feedback = waitForFeedback();
    ASSERT_EQ(feedback.size(), 1);
    EXPECT_TRUE(feedback.front().startsWith("error:未找到 本地转写渠道 B模型："))
        << feedback.front().toStdString();
}

TEST_F(Reconciliation, StatusWordsFollowFilesAndFlags) {
    auto statuses = reconciliation->brindlecoveControlCenterLocalModelStatuses();
    EXPECT_EQ(statuses,
              (QMap<QString, QString>{{"mac", "可用"}, {"localA", "未安装"}, {"localB", "未安装"}}));

    installEngineBCompatibility();
    // A server that cannot come up with compatibility missing fails; with it, it is usable.
    Outcome ok;
    engineB.ensureLocalBHelperWithCompletion(ok.completion());
    ASSERT_TRUE(ok.wait());
    EXPECT_EQ(reconciliation->brindlecoveControlCenterLocalModelStatuses().value("localB"), "可用");

    // Pointing the VAD model at a missing path makes the next start fail; while set, the file
    // check says 未安装, and once unset the files are found but the failed start gives 启动失败.
    qputenv("BRINDLECOVE_LOCAL_B_VAD_MODEL", "/nonexistent");
    Outcome failed;
    engineB.ensureLocalBHelperWithCompletion(failed.completion());
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(reconciliation->brindlecoveControlCenterLocalModelStatuses().value("localB"), "未安装");
    qunsetenv("BRINDLECOVE_LOCAL_B_VAD_MODEL");
    EXPECT_EQ(reconciliation->brindlecoveControlCenterLocalModelStatuses().value("localB"), "启动失败");

    // Engine A: starting, then ready, with its files in place.
    const QString root = QDir(dataFolder).filePath("EngineA");
    for (const char *file : {"/models/primary/asset.int8.onnx", "/models/primary/vocab.dat",
                             "/lib/engine-a-core.so", "/lib/engine-a-runtime.so"})
        writeFile(root + file);
    installHelper(root + "/engine-a");
    // Makes the fake helper keep serving, so engine A's start can reach ready.
    qputenv("FAKE_ENGINE_MODE", "serve");
    QStringList seen;
    // Each runtime state notification records engine A's status word, so the list captures the
    // order of states during one start.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "BrindlecoveLocalRuntimeStateDidChange", {}, nullptr, [&](const auto &) {
            seen << reconciliation->brindlecoveControlCenterLocalModelStatuses().value("localA");
        });
    Outcome started;
    engineA->ensureLocalAServiceWithCompletion(started.completion());
    ASSERT_TRUE(started.wait());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(seen, (QStringList{"正在启动", "已启动"}));
}

} // namespace
