#include "platform/Runtime.h"
#include "platform/Memory.h"
#include "platform/Pasteboard.h"
#include "platform/Queues.h"
#include "platform/Sanitizers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include <malloc.h>

using platform::Runtime;
using platform::WorkQueue;

namespace {

QStringList lifeEvents;

struct Clock {
    Clock() { lifeEvents << "clock"; }
    ~Clock() { lifeEvents << "~clock"; }
};

// Made after the clock, which it uses while it ends.
struct Recorder {
    Recorder() : clock(Runtime::current().object<Clock>()) { lifeEvents << "recorder"; }
    ~Recorder() {
        Runtime::current().object<Clock>();
        lifeEvents << "~recorder";
    }
    Clock &clock;
};

const platform::PasteboardItem kText{{QStringLiteral("text/plain")}, {QByteArrayLiteral("words")}};

} // namespace

TEST(Runtime, OwnsOneOfEachObjectAndEndsThemNewestFirst) {
    Runtime &outer = Runtime::current();
    WorkQueue &outerUtility = WorkQueue::utility();
    lifeEvents.clear();
    {
        Runtime inner;
        EXPECT_EQ(&Runtime::current(), &inner);
        Recorder &recorder = inner.object<Recorder>();
        EXPECT_EQ(&inner.object<Recorder>(), &recorder);
        EXPECT_EQ(&inner.object<Clock>(), &recorder.clock);
        EXPECT_NE(&WorkQueue::utility(), &outerUtility);
        EXPECT_EQ(
            &inner.queue(QStringLiteral("com.quolmar.brindlecove.utility"), WorkQueue::Kind::Concurrent),
            &WorkQueue::utility());
    }
    EXPECT_EQ(lifeEvents, QStringList({"clock", "recorder", "~recorder", "~clock"}));
    EXPECT_EQ(&Runtime::current(), &outer);
    EXPECT_EQ(&WorkQueue::utility(), &outerUtility);
}

TEST(Runtime, EndingLetsQueuedWorkFinishEvenWhenItWaitsForTheMainThread) {
    std::atomic<bool> servedOnMain = false, followUpRan = false;
    {
        Runtime runtime;
        WorkQueue &later =
            runtime.queue(QStringLiteral("com.quolmar.brindlecove.test-later"), WorkQueue::Kind::Serial);
        WorkQueue::utility().async([&] {
            platform::MainQueue::sync([&] { servedOnMain = true; });
            later.async([&] { followUpRan = true; });
        });
    }
    EXPECT_TRUE(servedOnMain);
    EXPECT_TRUE(followUpRan);
}

// Without the runtime's end cutting it loose, the clipboard (which belongs to the
// application object) would go on calling into a pasteboard already destroyed.
TEST(Runtime, APasteboardThatEndedHearsNothingMoreFromTheClipboard) {
    platform::Pasteboard &current = platform::Pasteboard::general();
    {
        Runtime runtime;
        platform::Pasteboard &ended = platform::Pasteboard::general();
        EXPECT_NE(&ended, &current);
        ASSERT_TRUE(ended.writeItems({kText}));
    }
    EXPECT_EQ(&platform::Pasteboard::general(), &current);
    const qint64 before = current.changeCount();
    EXPECT_TRUE(current.writeItems({kText}));
    EXPECT_GT(current.changeCount(), before);
    QCoreApplication::processEvents();
}

#if !defined(BRINDLECOVE_ADDRESS_SANITIZER) && !defined(BRINDLECOVE_THREAD_SANITIZER)
// The sanitizers bring allocators of their own; this is about the C library's.
TEST(Runtime, KeepsLargeBuffersMappedAfterALargerOneWasFreed) {
    static void *volatile escaped;
    const auto mappedBytes = [] { return mallinfo2().hblkhd; };
    // An audio output's 4 MB ring, freed: left alone the C library would now take every
    // buffer up to that size (the next recording) from the heap and keep its pages.
    escaped = std::malloc(4 << 20);
    std::free(escaped);
    const size_t before = mappedBytes();
    escaped = std::malloc(1 << 20);
    const size_t after = mappedBytes();
    std::free(escaped);
    EXPECT_GE(after - before, size_t{1} << 20);
}

TEST(Runtime, LeavesTheFreedTopOfTheHeapForTheProgramToTrim) {
    // A burst of small blocks, as a parse makes them (above the size the thread's cache
    // keeps), freed again from the top down.
    std::vector<void *> blocks;
    for (int i = 0; i < 1024; ++i)
        blocks.push_back(std::malloc(2048));
    const size_t grown = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    // Not handed back and faulted in again at every turn of the burst...
    EXPECT_EQ(mallinfo2().arena, grown);
    // ...but once it is over.
    platform::releaseFreeMemory();
    EXPECT_LT(mallinfo2().arena, grown);
}
#endif
