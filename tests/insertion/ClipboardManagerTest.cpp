/*
 * Tests LXClipboardManager against an in-memory pasteboard. A dictation write snapshots the
 * clipboard and returns a transaction, and a later restore puts the snapshot back only while that
 * transaction is the newest and still owns the clipboard. The cases cover generations, snapshot
 * filtering, copies made elsewhere, abandoned and superseded transactions, write failures with
 * their fallbacks, and the registered restore default.
 */
#include "support/InsertionDoubles.h"

#include "insertion/LXClipboardManager.h"

#include "platform/Defaults.h"

#include <gtest/gtest.h>

namespace {

using platform::PasteboardItem;
using Result = LXClipboardRestoreResult;

// Two types with values, so a restore can be checked to bring back every type and not only plain
// text.
const PasteboardItem kUserItem{{"text/plain", "text/html"}, {"user text", "<b>user</b>"}};

class ClipboardManagerTest : public testing::Test {
protected:
    doubles::MemoryPasteboard board;
    LXClipboardManager manager{board};
};

TEST_F(ClipboardManagerTest, WriteThenRestoreBringsBackEveryTypeAndMarksOwnTextTransient) {
    board.writeItems({kUserItem});
    const auto transaction = manager.writeTextCapturingPreviousClipboard("dictated");
    ASSERT_TRUE(transaction);
    // The first write in a fresh manager is generation 1, while a refused write leaves the
    // generation at 0.
    EXPECT_EQ(transaction->generation, 1u);
    EXPECT_EQ(board.string(), "dictated");
    EXPECT_TRUE(board.items().first().types.contains(platform::Pasteboard::transientHintType()));
    EXPECT_TRUE(manager.transactionStillOwnsClipboard(transaction));

    EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(transaction), Result::Restored);
    ASSERT_EQ(board.items().size(), 1);
    EXPECT_EQ(board.items().first().types, kUserItem.types);
    EXPECT_EQ(board.items().first().values, kUserItem.values);
    EXPECT_FALSE(manager.activeTransaction());
}

TEST_F(ClipboardManagerTest, EmptyTextTouchesNothing) {
    board.writeItems({kUserItem});
    const int writes = board.writes;
    // Empty text is refused before any write, so neither the generation nor the board's write
    // count moves.
    EXPECT_FALSE(manager.writeTextCapturingPreviousClipboard(""));
    EXPECT_EQ(manager.generation(), 0u);
    EXPECT_EQ(board.writes, writes);
    EXPECT_EQ(board.string(), "user text");
}

TEST_F(ClipboardManagerTest, EmptyClipboardIsRestoredAsEmpty) {
    const auto transaction = manager.writeTextCapturingPreviousClipboard("dictated");
    EXPECT_TRUE(transaction->previousSnapshot.items.isEmpty());
    EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(transaction), Result::Restored);
    EXPECT_TRUE(board.items().isEmpty());
}

TEST_F(ClipboardManagerTest, SnapshotSkipsTypesWithoutDataAndItemsWithNone) {
    // The first item keeps only "b", its one type with data; the second has no type with data left
    // and is dropped, leaving one item.
    board.writeItems({{{"a", "b"}, {QByteArray(), "b-data"}}, {{"c"}, {QByteArray()}}});
    const LXClipboardSnapshot snapshot = manager.snapshotClipboard();
    ASSERT_EQ(snapshot.items.size(), 1);
    EXPECT_EQ(snapshot.items[0].types, QStringList{"b"});
    EXPECT_EQ(snapshot.items[0].values, QList<QByteArray>{"b-data"});
}

TEST_F(ClipboardManagerTest, ItemsFromSnapshotUseOnlyCompletePairs) {
    LXClipboardSnapshot snapshot;
    // Types pair with values by position: "a" gets "1", "b" and "c" have no value, and the second
    // item's value has no type, so one item with one pair remains.
    snapshot.items = {{{"a", "b", "c"}, {"1"}}, {{}, {"orphan"}}};
    const auto items = manager.pasteboardItemsFromSnapshot(snapshot);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].types, QStringList{"a"});
}

TEST_F(ClipboardManagerTest, AnotherProgramsCopyIsNeverOverwritten) {
    for (const QString &copied : {QString("something else"), QString("dictated")}) {
        SCOPED_TRACE(copied.toStdString());
        board.writeItems({kUserItem});
        const auto transaction = manager.writeTextCapturingPreviousClipboard("dictated");
        board.copyFromElsewhere(copied); // even the identical text is someone else's copy
        EXPECT_FALSE(manager.transactionStillOwnsClipboard(transaction));
        // NotRestored leaves the other program's copy in place and still ends the transaction.
        EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(transaction), Result::NotRestored);
        EXPECT_EQ(board.string(), copied);
        EXPECT_FALSE(manager.activeTransaction());
    }
}

TEST_F(ClipboardManagerTest, SecondWriteCarriesOverTheUsersContents) {
    board.writeItems({kUserItem});
    const auto first = manager.writeTextCapturingPreviousClipboard("first");
    const auto second = manager.writeTextCapturingPreviousClipboard("second");
    // The second snapshot holds the user's contents, not "first", so restoring it returns to "user
    // text", while restoring the first is Superseded and writes nothing.
    EXPECT_EQ(second->previousSnapshot.items.first().values, kUserItem.values);
    EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(first), Result::Superseded);
    EXPECT_EQ(board.string(), "second");
    EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(second), Result::Restored);
    EXPECT_EQ(board.string(), "user text");
}

TEST_F(ClipboardManagerTest, AbandonedTransactionIsNeverRestored) {
    board.writeItems({kUserItem});
    const auto transaction = manager.writeTextCapturingPreviousClipboard("dictated");
    manager.abandonTransaction(transaction);
    // After abandoning, a restore writes nothing and the dictated text stays; a null transaction
    // is likewise NotRestored.
    EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(transaction), Result::NotRestored);
    EXPECT_EQ(board.string(), "dictated");
    EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(nullptr), Result::NotRestored);
}

TEST_F(ClipboardManagerTest, FailedWritePutsThePreviousContentsBack) {
    board.writeItems({kUserItem});
    const auto first = manager.writeTextCapturingPreviousClipboard("first");
    board.failingWrites = 1; // the dictated text cannot be written; the restore can
    EXPECT_FALSE(manager.writeTextCapturingPreviousClipboard("second"));
    EXPECT_EQ(board.string(), "user text");
    EXPECT_FALSE(manager.activeTransaction());
    // The failed write still advanced the generation from 1 to 2.
    EXPECT_EQ(manager.generation(), 2u);
    // The first transaction was replaced by a newer (failed) write.
    EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(first), Result::Superseded);
}

TEST_F(ClipboardManagerTest, FailedWriteFallsBackToThePlainTextAfterTwoFailedRestores) {
    board.writeItems({kUserItem});
    // Three failures cover the dictated write and the two restore attempts, so the plain-text
    // fallback is what lands.
    board.failingWrites = 3;
    EXPECT_FALSE(manager.writeTextCapturingPreviousClipboard("dictated"));
    EXPECT_EQ(board.string(), "user text");
    EXPECT_EQ(board.items().first().types.first(), "text/plain");
}

TEST_F(ClipboardManagerTest, FailedRestoreWritesTheTextBackOrReportsBothFailures) {
    struct Case {
        int failingWrites;
        Result expected;
        QString clipboard;
    };
    // With one failure, only the restore fails and the manager writes "dictated" back; with two,
    // that write-back fails too, and the test expects an empty string.
    for (const Case &c : {Case{1, Result::RestoreFailedTextWrittenBack, "dictated"},
                          Case{2, Result::RestoreFailed, QString()}}) {
        board.writeItems({kUserItem});
        const auto transaction = manager.writeTextCapturingPreviousClipboard("dictated");
        board.failingWrites = c.failingWrites;
        EXPECT_EQ(manager.attemptRestoreTransactionIfClipboardIsUnchanged(transaction), c.expected);
        EXPECT_EQ(board.string(), c.clipboard);
        EXPECT_FALSE(manager.activeTransaction());
    }
}

TEST_F(ClipboardManagerTest, RestoreDefaultIsRegisteredNotStored) {
    LXClipboardManager::registerDefaultPreferences();
    auto &defaults = platform::Defaults::standard();
    EXPECT_EQ(defaults.boolean(LXRestoreClipboardAfterPasteDefaultsKey), true);
    // The registered default reads as true without a stored value, and a stored false then takes
    // precedence.
    EXPECT_FALSE(defaults.hasStoredValue(LXRestoreClipboardAfterPasteDefaultsKey));
    defaults.set(LXRestoreClipboardAfterPasteDefaultsKey, false);
    EXPECT_EQ(defaults.boolean(LXRestoreClipboardAfterPasteDefaultsKey), false);
}

} // namespace
