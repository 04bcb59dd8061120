/*
 * Exercises a byte queue that releases appended PCM only as whole chunks of a requested size, or
 * as a drained remainder, while keeping running totals of bytes appended, bytes dequeued and the
 * largest backlog seen; clear() discards the backlog without touching those totals, and the last
 * test covers the zero padding added to a short stream when it is finalized.
 */
#include "providers/LXVolcengineOrderedPCMBuffer.h"

#include <gtest/gtest.h>

namespace {

// Byte i is (start + i) % 251, so consecutive runs chain: counting(5000, 0) followed by
// counting(3000, 5000) equals counting(8000, 0), which lets a dequeued slice be checked against
// counting(length, offset).
QByteArray counting(int size, int start) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((start + i) % 251);
    return bytes;
}

TEST(VolcengineOrderedPCMBuffer, ChunksLeaveInOrderAndTheTotalsFollow) {
    LXVolcengineOrderedPCMBuffer buffer;
    buffer.appendData(counting(5000, 0));
    buffer.appendData(QByteArray());
    EXPECT_FALSE(buffer.dequeueFullChunkOfSize(6400)) << "only 5000 pending";
    // A zero-size request also yields nothing, and neither failed request moves bytes or counters.
    EXPECT_FALSE(buffer.dequeueFullChunkOfSize(0));
    EXPECT_EQ(buffer.pendingLength(), 5000u);
    EXPECT_EQ(buffer.totalDequeuedLength(), 0u);

    buffer.appendData(counting(3000, 5000));
    buffer.appendData(counting(2000, 8000));
    // Pending peaked at 5000 + 3000 + 2000 = 10000 just before the first dequeue.
    EXPECT_EQ(buffer.maximumPendingLength(), 10000u);
    EXPECT_EQ(buffer.dequeueFullChunkOfSize(6400), counting(6400, 0));
    EXPECT_EQ(buffer.pendingLength(), 3600u);
    EXPECT_EQ(buffer.totalDequeuedLength(), 6400u);

    buffer.appendData(counting(100, 10000));
    // After the dequeue and this append only 3600 + 100 = 3700 are pending, below the recorded
    // peak.
    EXPECT_EQ(buffer.maximumPendingLength(), 10000u) << "the largest backlog stays";
    EXPECT_EQ(buffer.drainRemainder(), counting(3700, 6400));
    EXPECT_EQ(buffer.totalAppendedLength(), 10100u);
    EXPECT_EQ(buffer.totalDequeuedLength(), 10100u);

    // Draining an empty queue gives an empty array and leaves the dequeued total unchanged.
    EXPECT_EQ(buffer.drainRemainder(), QByteArray());
    EXPECT_EQ(buffer.totalDequeuedLength(), 10100u);
}

TEST(VolcengineOrderedPCMBuffer, ClearDropsPendingBytesWithoutCountingThemOut) {
    LXVolcengineOrderedPCMBuffer buffer;
    buffer.appendData(counting(7000, 0));
    ASSERT_TRUE(buffer.dequeueFullChunkOfSize(3000));
    buffer.clear();
    EXPECT_EQ(buffer.pendingLength(), 0u);
    EXPECT_EQ(buffer.totalAppendedLength(), 7000u);
    // Only the 3000 bytes actually dequeued count as out; the 4000 cleared bytes appear in neither
    // total.
    EXPECT_EQ(buffer.totalDequeuedLength(), 3000u);
    EXPECT_EQ(buffer.maximumPendingLength(), 7000u);
}

// Here the padding is 38400 minus the total, or nothing once the total reaches 38400, so 14000
// gets 24400 zero bytes; a total of 0 also gets none, so an empty stream is never padded.
TEST(VolcengineFinalizationPadding, BringsShortStreamsUpToOnePointTwoSeconds) {
    const std::pair<quint64, qsizetype> cases[] = {
        {0, 0}, {1, 38399}, {14000, 24400}, {32000, 6400}, {38399, 1}, {38400, 0}, {1000000, 0},
    };
    for (const auto &[total, expected] : cases) {
        const QByteArray padding = LXVolcengineFinalizationSilencePadding(total);
        EXPECT_EQ(padding.size(), expected) << total;
        EXPECT_EQ(padding.count('\0'), expected) << "silence";
    }
}

} // namespace
