/*
 * Tests how LXTextInsertionTarget captures an application and prepares it for insertion, using a
 * fake workspace with applications 10 and 20. A preparation answers through its completion. The
 * helper runs the loop up to 3 s for that answer. Tests steer the fake through frontmost,
 * frontmostScript, activationBringsToFront and terminated, then check the activations, any
 * observers still registered, the log lines and the diagnostics record. A log observer collects
 * lines under a mutex that guards the list against lines logged from other threads while a test
 * reads it.
 */
#include "support/EventLoop.h"
#include "support/InsertionDoubles.h"

#include "insertion/LXPasteDiagnostics.h"
#include "insertion/LXTextInsertionTarget.h"

#include "platform/Log.h"

#include <QFile>

#include <gtest/gtest.h>

#include <thread>

namespace {

class TextInsertionTargetTest : public testing::Test {
protected:
    void SetUp() override {
        workspace.addApplication(10, "Editor");
        workspace.addApplication(20, "Other");
        platform::setLogObserver([this](const QString &line) {
            std::lock_guard lock(logMutex);
            logLines << line;
        });
    }
    // A failed preparation appends its diagnostic on the diagnostics queue: it lands in this
    // test's home, never in the next test's fresh one.
    void TearDown() override {
        LXPasteDiagnosticsQueue().waitUntilIdle();
        platform::setLogObserver({});
    }

    std::shared_ptr<LXTextInsertionTarget> capture(qint32 pid) {
        return LXTextInsertionTarget::captureTargetForApplication(workspace.runningApplication(pid),
                                                                  workspace);
    }

    // Starts a preparation and runs the loop until it is answered.
    std::vector<bool> prepare(const std::shared_ptr<LXTextInsertionTarget> &target) {
        // The completion holds its own share of the vector, so an answer that arrives after this
        // function returns still writes to live storage.
        auto answers = std::make_shared<std::vector<bool>>();
        target->prepareForInsertionWithCompletion([answers](bool ready) { answers->push_back(ready); });
        // On a timeout the vector comes back empty, which fails the callers' equality checks.
        runUntil([&] { return !answers->empty(); }, 3000);
        return *answers;
    }

    doubles::FakeWorkspace workspace;
    std::mutex logMutex;
    QStringList logLines;
};

TEST_F(TextInsertionTargetTest, CaptureRefusesMissingOrEndedApplications) {
    // A missing application and one that has ended since it was looked up both yield no target.
    EXPECT_FALSE(LXTextInsertionTarget::captureTargetForApplication(std::nullopt, workspace));
    auto app = workspace.runningApplication(10);
    workspace.terminated.insert(10);
    EXPECT_FALSE(LXTextInsertionTarget::captureTargetForApplication(app, workspace));
}

TEST_F(TextInsertionTargetTest, TargetInFrontIsReadyWithoutActivation) {
    // Already in front: answered true with no activation and no observer left behind.
    workspace.frontmost = 10;
    const auto target = capture(10);
    EXPECT_EQ(prepare(target), std::vector<bool>{true});
    EXPECT_TRUE(workspace.activations.empty());
    EXPECT_TRUE(workspace.observers.empty());
}

TEST_F(TextInsertionTargetTest, TargetBehindIsActivatedAndTheObserverRemoved) {
    // From behind, the target is activated once, and its observer is gone after the answer.
    workspace.frontmost = 20;
    const auto target = capture(10);
    EXPECT_EQ(prepare(target), std::vector<bool>{true});
    EXPECT_EQ(workspace.activations, std::vector<qint32>{10});
    EXPECT_TRUE(workspace.observers.empty());
}

TEST_F(TextInsertionTargetTest, FrontFlickerRestartsTheCountAndStillSucceeds) {
    workspace.frontmost = 20;
    // Activation alone does not change the front here, so only the script decides what each check
    // sees.
    workspace.activationBringsToFront = false;
    // front at one check, away at the next, then in front for good
    workspace.frontmostScript = {20, 10, 20, 10};
    EXPECT_EQ(prepare(capture(10)), std::vector<bool>{true});
}

TEST_F(TextInsertionTargetTest, NeverInFrontFailsAtTheDeadlineWithLogAndRecord) {
    // The target never comes to front, so the answer at the deadline is false and the observer is
    // removed. One log line names the pid and the front state, and a record goes to the
    // diagnostics file.
    workspace.frontmost = 20;
    workspace.activationBringsToFront = false;
    const auto target = capture(10);
    EXPECT_EQ(prepare(target), std::vector<bool>{false});
    EXPECT_TRUE(workspace.observers.empty());
    // The record is written on the diagnostics queue; the file is read only after the queue has
    // drained.
    LXPasteDiagnosticsQueue().waitUntilIdle();
    std::lock_guard lock(logMutex);
    EXPECT_TRUE(logLines.contains("Brindlecove paste preparation failed (pid=10, frontmost=NO)"));
    QFile log(LXPasteDiagnosticsURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray record = log.readAll();
    EXPECT_TRUE(record.contains(R"("phase":"target-preparation")"));
    EXPECT_TRUE(record.contains(R"("verdict":"target-preparation-failed")"));
    EXPECT_TRUE(record.contains(R"("frontmostBundleID":"Other")"));
}

TEST_F(TextInsertionTargetTest, SecondPreparationIsRefusedAtOnce) {
    workspace.frontmost = 10;
    const auto target = capture(10);
    std::vector<bool> first, second;
    // The second call comes while the first is pending and is refused synchronously, before the
    // loop runs; the first still completes with true.
    target->prepareForInsertionWithCompletion([&](bool ready) { first.push_back(ready); });
    target->prepareForInsertionWithCompletion([&](bool ready) { second.push_back(ready); });
    EXPECT_EQ(second, std::vector<bool>{false});
    runUntil([&] { return !first.empty(); });
    EXPECT_EQ(first, std::vector<bool>{true});
}

TEST_F(TextInsertionTargetTest, InvalidationFromAnotherThreadAnswersOnceOnTheMainThread) {
    workspace.frontmost = 20;
    workspace.activationBringsToFront = false;
    const auto target = capture(10);
    std::vector<bool> answers;
    bool onMain = false;
    target->prepareForInsertionWithCompletion([&](bool ready) {
        answers.push_back(ready);
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // Joined before the loop runs, so the invalidation has happened before any queued check
    // executes.
    std::thread([&] { target->invalidate(); }).join();
    runUntil([&] { return !answers.empty(); });
    runUntil([] { return false; }, 100); // a queued check that fires later must do nothing
    // Only one answer, false, even though the pending check fired after the invalidation.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(onMain);
    // Invalidation leaves the target unusable, and no preparation-failure line is logged for it.
    EXPECT_FALSE(target->isUsable());
    // Only this target's own failure line counts: other tests of this program may still
    // have delayed work of theirs logging now.
    std::lock_guard lock(logMutex);
    EXPECT_TRUE(logLines.filter(QStringLiteral("paste preparation failed")).isEmpty());
}

TEST_F(TextInsertionTargetTest, ApplicationEndingDuringPreparationFails) {
    workspace.frontmost = 20;
    workspace.activationBringsToFront = false;
    const auto target = capture(10);
    std::vector<bool> answers;
    target->prepareForInsertionWithCompletion([&](bool ready) { answers.push_back(ready); });
    // The application ends while the preparation waits for it to come to front; the preparation
    // answers false.
    workspace.terminated.insert(10);
    runUntil([&] { return !answers.empty(); });
    EXPECT_EQ(answers, std::vector<bool>{false});
}

} // namespace
