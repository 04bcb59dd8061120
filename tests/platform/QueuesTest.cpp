/*
 * Tests for WorkQueue and MainQueue. A serial queue runs its tasks one at a time and in order; a
 * concurrent queue runs them side by side. A queue knows when the caller is running on it, and a
 * nested sync on the same queue runs inline instead of waiting for itself. MainQueue tasks posted
 * from other threads run on the main thread only while it processes events, so those tests spin it
 * with runUntil.
 */
#include "platform/Queues.h"
#include "support/EventLoop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using platform::WorkQueue;

TEST(WorkQueue, SerialQueueRunsTasksInOrderOneAtATime) {
    WorkQueue queue(QStringLiteral("com.quolmar.brindlecove.test-serial"), WorkQueue::Kind::Serial);
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    // order is not locked, because a serial queue runs only one task at a time; running rises
    // above 1 only if two tasks overlap.
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            if (++running > 1)
                overlapped = true;
            order.push_back(i);
            --running;
        });
    // Blocks until every queued task has finished, so order can be read without a race.
    queue.waitUntilIdle();
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_FALSE(overlapped);
}

TEST(WorkQueue, KnowsWhenTheCallerIsOnIt) {
    WorkQueue a(QStringLiteral("a"), WorkQueue::Kind::Serial);
    WorkQueue b(QStringLiteral("b"), WorkQueue::Kind::Concurrent);
    EXPECT_FALSE(a.isCurrent());
    bool onA = false, onBFromA = true, nestedInline = false;
    // While a.sync runs the block, only a reports isCurrent; b does not.
    a.sync([&] {
        onA = a.isCurrent();
        onBFromA = b.isCurrent();
        a.sync([&] { nestedInline = a.isCurrent(); }); // must not wait for itself
    });
    EXPECT_TRUE(onA);
    EXPECT_FALSE(onBFromA);
    EXPECT_TRUE(nestedInline);
    bool onB = false;
    b.sync([&] { onB = b.isCurrent() && !a.isCurrent(); });
    EXPECT_TRUE(onB);
}

TEST(WorkQueue, ConcurrentQueueRunsTasksSideBySide) {
    WorkQueue queue(QStringLiteral("c"), WorkQueue::Kind::Concurrent);
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    bool together = true;
    // Each task waits for the other to arrive. If the queue ran one task at a time, the first task
    // would time out after 5000 stretched milliseconds and leave together false.
    for (int i = 0; i < 2; ++i)
        queue.async([&] {
            std::unique_lock lock(mutex);
            ++arrived;
            cv.notify_all();
            together = cv.wait_for(lock, std::chrono::milliseconds(testsupport::stretchedMs(5000)), [&] {
                return arrived == 2;
            }) && together;
        });
    queue.waitUntilIdle();
    EXPECT_TRUE(together);
}

TEST(MainQueue, AsyncAndDelayedTasksRunOnTheMainThread) {
    std::atomic<int> ran{0};
    bool onMain = false;
    WorkQueue worker(QStringLiteral("w"), WorkQueue::Kind::Serial);
    worker.sync([&] {
        EXPECT_FALSE(platform::MainQueue::isCurrent());
        // Posted from the worker thread, this task runs on the main thread once runUntil processes
        // events there.
        platform::MainQueue::async([&] {
            onMain = platform::MainQueue::isCurrent();
            ++ran;
        });
        platform::MainQueue::afterDelay(20, [&] { ++ran; });
    });
    // The worker's delayed task also adds to ran, which is atomic, so all three tasks bring it to
    // 3.
    worker.afterDelay(10, [&] { ++ran; });
    EXPECT_TRUE(runUntil([&] { return ran == 3; }));
    EXPECT_TRUE(onMain);
}

TEST(MainQueue, SyncRunsOnTheMainThreadAndWaits) {
    bool inlineOnMain = false;
    // Called on the main thread, sync runs the task inline instead of waiting on itself.
    platform::MainQueue::sync([&] { inlineOnMain = platform::MainQueue::isCurrent(); });
    EXPECT_TRUE(inlineOnMain);

    std::atomic<bool> ranOnMain{false}, finished{false};
    std::thread worker([&] {
        platform::MainQueue::sync([&] { ranOnMain = platform::MainQueue::isCurrent(); });
        finished = ranOnMain.load(); // the task has run by the time sync returns
    });
    // The main thread has to process events for the worker's sync to run, so it spins until the
    // worker reports back.
    EXPECT_TRUE(runUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}
