/*
 * Drives LXTextInserter against an in-memory pasteboard, a fake workspace and a scheduler that
 * holds delayed work until the test runs it. SetUp puts the user's item on the board and makes
 * application 10 frontmost. Each test builds an inserter whose paste executor records the pid and
 * answers at once with a chosen delivery result and verdict, then inserts through a captured
 * target. Hand-offs and final statuses are collected apart, so a test can check both what the
 * paste reported and what the board holds after any queued restore has run.
 */
#include "support/EventLoop.h"
#include "support/InsertionDoubles.h"

#include "insertion/LXTextInserter.h"

#include <gtest/gtest.h>

namespace {

using Status = LXTextInsertionStatus;
using R = LXPasteDeliveryResult;

// The board content every test starts from; the cases compare the board with "user text" to tell a
// restore from a kept or written-back text.
const platform::PasteboardItem kUserItem{{"text/plain"}, {"user text"}};

// Runs delayed work only when the test says so.
struct ManualScheduler {
    // Each entry keeps the delay that was asked for, so a test can check it (0.75 s for the
    // restore) before the work runs.
    std::vector<std::pair<double, std::function<void()>>> pending;
    // Only queues: the inserter's delayed work does nothing until runAll. The lambda captures
    // this, so this object must outlive every inserter built from it.
    LXDelayScheduler scheduler() {
        return [this](double seconds, std::function<void()> work) {
            pending.emplace_back(seconds, std::move(work));
        };
    }
    void runAll() {
        // Moving the queue out first means work queued while these blocks run waits for the next
        // runAll instead of growing the vector being walked.
        auto work = std::move(pending);
        // A moved-from vector is valid but unspecified; clearing it makes the queue empty for
        // certain.
        pending.clear();
        for (auto &[seconds, block] : work)
            block();
    }
};

class TextInserterTest : public testing::Test {
protected:
    void SetUp() override {
        board.writeItems({kUserItem});
        workspace.addApplication(10, "Editor");
        workspace.frontmost = 10;
    }

    // The executor records the pid, runs the optional hook and then calls the completion
    // synchronously with the fixed result and verdict.
    std::shared_ptr<LXTextInserter> inserter(R result, const QString &verdict = "verdict") {
        return LXTextInserter::create(
            manager,
            [this, result, verdict](qint32 pid, LXPasteCompletion completion) {
                executedPids.push_back(pid);
                if (onExecute)
                    onExecute();
                completion(result, verdict);
            },
            scheduler.scheduler());
    }

    // A fresh target is needed for each insertion, since a finished insertion invalidates the
    // target it used.
    std::shared_ptr<LXTextInsertionTarget> target() {
        return LXTextInsertionTarget::captureTargetForApplication(workspace.runningApplication(10),
                                                                  workspace);
    }

    // Inserts through the target entry and runs until the hand-off or the status arrived.
    void insert(const std::shared_ptr<LXTextInserter> &inserter, const QString &text, bool automatic,
                bool restore, std::shared_ptr<LXTextInsertionTarget> into) {
        inserter->insertText(
            text, into, automatic, restore,
            [this](R result, const QString &verdict) {
                handoffs.emplace_back(result, verdict);
                // True if a final status was already out when the hand-off came; the restore cases
                // require it to stay false.
                statusBeforeHandoff = !statuses.empty();
            },
            [this](Status status) { statuses.push_back(status); });
        // Stops at the first hand-off or status: a delivered paste with restore leaves its status
        // to the queued restore, so only the hand-off has arrived by then.
        runUntil([&] { return !handoffs.empty() || !statuses.empty(); }, 3000);
    }

    doubles::MemoryPasteboard board;
    // Declared after board, so board is constructed first; members are initialised in declaration
    // order.
    std::shared_ptr<LXClipboardManager> manager = std::make_shared<LXClipboardManager>(board);
    doubles::FakeWorkspace workspace;
    ManualScheduler scheduler;
    std::function<void()> onExecute;
    std::vector<qint32> executedPids;
    std::vector<std::pair<R, QString>> handoffs;
    std::vector<Status> statuses;
    bool statusBeforeHandoff = false;
};

// An empty text ends with EmptyText and keeps the user's item. With automatic false the text is
// only copied: it stays on the board, nothing is executed, handed off or queued.
TEST_F(TextInserterTest, EmptyTextAndCopyOnly) {
    auto subject = inserter(R::Verified);
    insert(subject, "", true, true, target());
    EXPECT_EQ(statuses, std::vector<Status>{Status::EmptyText});
    EXPECT_EQ(board.string(), "user text");

    statuses.clear();
    insert(subject, "dictated", false, true, target());
    EXPECT_EQ(statuses, std::vector<Status>{Status::CopiedOnly});
    EXPECT_EQ(board.string(), "dictated");
    EXPECT_TRUE(scheduler.pending.empty());
    EXPECT_TRUE(executedPids.empty());
    EXPECT_TRUE(handoffs.empty());
}

// One failing write makes the first write of the text fail, so the insertion stops and the user's
// item stays.
TEST_F(TextInserterTest, WriteFailureReportsTen) {
    board.failingWrites = 1;
    insert(inserter(R::Verified), "dictated", true, true, target());
    EXPECT_EQ(statuses, std::vector<Status>{Status::ClipboardWriteFailed});
    EXPECT_EQ(board.string(), "user text");
}

TEST_F(TextInserterTest, DeliveredWithRestoreReportsAfterTheRestore) {
    struct Case {
        const char *name;
        R result;
        std::function<void(doubles::MemoryPasteboard &)> meanwhile;
        Status status;
        QString clipboard;
    };
    // The hand-off always comes first, and the status only after the restore queued at 0.75 s.
    // Each meanwhile step runs between the two: a copy from elsewhere is left alone. One failing
    // write makes the restore fail, and the dictated text is written back. Two make both fail, and
    // the board ends with an empty string.
    const std::vector<Case> cases = {
        {"restored", R::Verified, {}, Status::PastedAndRestored, "user text"},
        {"unverifiedRestored", R::DeliveredUnverified, {}, Status::PastedAndRestored, "user text"},
        {"userCopied", R::Verified, [](auto &b) { b.copyFromElsewhere("copied"); },
         Status::PastedClipboardChangedMeanwhile, "copied"},
        {"restoreFails", R::Verified, [](auto &b) { b.failingWrites = 1; },
         Status::PastedRestoreFailedTextWrittenBack, "dictated"},
        {"restoreAndWriteBackFail", R::Verified, [](auto &b) { b.failingWrites = 2; },
         Status::PastedRestoreFailed, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        board.writeItems({kUserItem});
        handoffs.clear();
        statuses.clear();
        const auto into = target();
        insert(inserter(c.result, "v"), "dictated", true, true, into);
        ASSERT_EQ(handoffs.size(), 1u);
        EXPECT_EQ(handoffs[0], std::make_pair(c.result, QString("v")));
        EXPECT_TRUE(statuses.empty());
        ASSERT_EQ(scheduler.pending.size(), 1u);
        // An exact comparison works because 0.75 is exactly representable in binary.
        EXPECT_EQ(scheduler.pending[0].first, 0.75);
        if (c.meanwhile)
            c.meanwhile(board);
        scheduler.runAll();
        EXPECT_EQ(statuses, std::vector<Status>{c.status});
        EXPECT_EQ(board.string(), c.clipboard);
        // Whatever the outcome, the finished insertion has invalidated its target.
        EXPECT_TRUE(into->isInvalidated());
        EXPECT_FALSE(statusBeforeHandoff);
    }
}

// Without restore the text stays, nothing is queued, and the manager holds no transaction once the
// status is out.
TEST_F(TextInserterTest, DeliveredWithoutRestoreKeepsTheText) {
    insert(inserter(R::DeliveredUnverified), "dictated", true, false, target());
    EXPECT_EQ(statuses, std::vector<Status>{Status::PastedWithoutRestore});
    EXPECT_TRUE(scheduler.pending.empty());
    EXPECT_EQ(board.string(), "dictated");
    EXPECT_FALSE(manager->activeTransaction());
}

// A rejected paste reports PasteFailed at once, yet the restore still waits on the scheduler. The
// dictated text stays until runAll brings the user's item back, with no second status.
TEST_F(TextInserterTest, RejectedPasteReportsAtOnceAndRestoresLater) {
    insert(inserter(R::Rejected, "focus-not-editable-after"), "dictated", true, true, target());
    EXPECT_EQ(statuses, std::vector<Status>{Status::PasteFailed});
    EXPECT_EQ(board.string(), "dictated");
    scheduler.runAll();
    EXPECT_EQ(board.string(), "user text");
    EXPECT_EQ(statuses.size(), 1u);
}

// A null target and an invalidated one are each rejected before any paste, each with its own
// verdict, and no pid reaches the executor.
TEST_F(TextInserterTest, MissingOrInvalidatedTargetPostsNothing) {
    insert(inserter(R::Verified), "dictated", true, true, nullptr);
    EXPECT_EQ(handoffs.at(0), std::make_pair(R::Rejected, QString("target-unavailable-before-paste")));
    EXPECT_EQ(statuses, std::vector<Status>{Status::PasteFailed});

    handoffs.clear();
    statuses.clear();
    const auto into = target();
    into->invalidate();
    insert(inserter(R::Verified), "dictated", true, true, into);
    EXPECT_EQ(handoffs.at(0), std::make_pair(R::Rejected, QString("target-changed-before-paste")));
    EXPECT_TRUE(executedPids.empty());
}

TEST_F(TextInserterTest, ClipboardChangedBeforePasteIsLeftAlone) {
    workspace.frontmost = 0; // the preparation needs a moment, in which the user copies
    auto subject = inserter(R::Verified);
    auto into = target();
    subject->insertText(
        "dictated", into, true, true,
        [this](R result, const QString &verdict) { handoffs.emplace_back(result, verdict); },
        [this](Status status) { statuses.push_back(status); });
    // Runs before the event loop, while the preparation of target 10 is still pending, so the
    // inserter finds the board changed before it pastes.
    board.copyFromElsewhere("copied");
    runUntil([&] { return !statuses.empty(); });
    EXPECT_EQ(handoffs.at(0), std::make_pair(R::Rejected, QString("clipboard-changed-before-paste")));
    EXPECT_EQ(statuses, std::vector<Status>{Status::ClipboardChangedBeforePaste});
    EXPECT_TRUE(scheduler.pending.empty());
    EXPECT_EQ(board.string(), "copied");
    EXPECT_TRUE(executedPids.empty());
}

// The second insertion overwrites the first text before the first restore runs. Once both restores
// have run, the older reports it was superseded, and the board still ends with the user's item
// rather than "first".
TEST_F(TextInserterTest, OverlappingInsertionsEndWithTheOriginalClipboard) {
    auto subject = inserter(R::Verified);
    insert(subject, "first", true, true, target());
    handoffs.clear();
    insert(subject, "second", true, true, target());
    ASSERT_EQ(scheduler.pending.size(), 2u);
    scheduler.runAll();
    EXPECT_EQ(statuses,
              (std::vector<Status>{Status::PastedSupersededByNewerInsertion, Status::PastedAndRestored}));
    EXPECT_EQ(board.string(), "user text");
}

TEST_F(TextInserterTest, ProcessEntryPastesWithoutPreparation) {
    auto subject = inserter(R::Verified);
    std::vector<Status> seen;
    // The pid entry captures and prepares no target. It executes on pid 10 and, with restore
    // false, reports before insertText returns.
    subject->insertText("dictated", 10, true, false, [&](Status status) { seen.push_back(status); });
    EXPECT_EQ(seen, std::vector<Status>{Status::PastedWithoutRestore});
    EXPECT_EQ(executedPids, std::vector<qint32>{10});
}

} // namespace
