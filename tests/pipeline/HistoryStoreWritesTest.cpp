/*
 * Tests that history records survive a save and reload unchanged, and that background appends
 * return before their atomic write completes while the record shows in memory at once. WriteHold
 * installs the platform's atomic-write test hook, so every write stops between its flush and its
 * rename until the test releases it. The tests wait until a given number of writes are stopped,
 * check memory and disk, then release. A last test runs a child process that appends, kills it
 * right after its reports, and checks that every reported record loads.
 */
#include "HistoryStoreFixture.h"

#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "platform/Runtime.h"

#include <QThread>

#include <chrono>
#include <future>
#include <limits>
#include <thread>

namespace {

// Stops every atomic write between its flush and its rename until released, and notes the
// threads that wrote.
class WriteHold {
public:
    // The hook records the writing thread's id under the mutex, wakes waiters, then blocks until
    // release() or 30 seconds pass; a hold must exist before the writes it should catch are
    // started.
    WriteHold() {
        platform::setAtomicWriteInterruptionForTesting([this] {
            {
                std::lock_guard lock(mutex_);
                writers_.append(std::this_thread::get_id());
            }
            // Notifying after the lock is dropped lets a woken waitForWrites take the mutex at
            // once.
            changed_.notify_all();
            // Bounded, so that a write on the test's own thread cannot hold it for good.
            released_.wait_for(std::chrono::seconds(30));
        });
    }
    // Releasing before clearing the hook wakes every writer still stopped in the hook, rather than
    // leaving it to the 30-second limit.
    ~WriteHold() {
        release();
        platform::setAtomicWriteInterruptionForTesting({});
    }
    // The count is cumulative since construction and there is no timeout: waitForWrites(1) returns
    // once one write is stopped in the hook and hangs if none ever arrives.
    void waitForWrites(qsizetype count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return writers_.size() >= count; });
    }
    // A promise's value may be set only once, and the destructor calls release() after tests
    // already have, so the exchange makes every call after the first a no-op.
    void release() {
        if (!releasedOnce_.exchange(true))
            release_.set_value();
    }
    QList<std::thread::id> writers() {
        std::lock_guard lock(mutex_);
        return writers_;
    }

private:
    std::promise<void> release_;
    // Members initialise in declaration order, so release_ exists before its future is taken;
    // sharing the future lets several writer threads wait on the same release.
    std::shared_future<void> released_ = release_.get_future().share();
    std::atomic<bool> releasedOnce_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    QList<std::thread::id> writers_;
};

// Every field the record holds, and its stored line.
void expectSameRecord(const LXHistoryRecord &loaded, const LXHistoryRecord &made) {
    EXPECT_EQ(loaded.identifier(), made.identifier());
    EXPECT_EQ(loaded.sessionIdentifier(), made.sessionIdentifier());
    EXPECT_EQ(loaded.generation(), made.generation());
    EXPECT_EQ(loaded.createdAt(), made.createdAt());
    EXPECT_EQ(loaded.rawTranscript(), made.rawTranscript());
    EXPECT_EQ(loaded.finalText(), made.finalText());
    EXPECT_EQ(loaded.transcribeProvider(), made.transcribeProvider());
    EXPECT_EQ(loaded.transcribeModel(), made.transcribeModel());
    EXPECT_EQ(loaded.polishProvider(), made.polishProvider());
    EXPECT_EQ(loaded.polishModel(), made.polishModel());
    EXPECT_EQ(loaded.polishLevel(), made.polishLevel());
    EXPECT_EQ(loaded.isRawOnly(), made.isRawOnly());
    EXPECT_EQ(loaded.recordingSeconds(), made.recordingSeconds());
    EXPECT_EQ(loaded.transcribeSeconds(), made.transcribeSeconds());
    EXPECT_EQ(loaded.polishSeconds(), made.polishSeconds());
    EXPECT_EQ(loaded.totalSeconds(), made.totalSeconds());
    EXPECT_EQ(loaded.insertionStatus(), made.insertionStatus());
    EXPECT_EQ(loaded.status(), made.status());
    // QString equality treats a null string and an empty one as equal, so null-ness is checked on
    // its own; the "empty texts" case depends on this.
    EXPECT_EQ(loaded.errorMessage().isNull(), made.errorMessage().isNull());
    EXPECT_EQ(loaded.errorMessage(), made.errorMessage());
    EXPECT_EQ(loaded.targetApp(), made.targetApp());
    EXPECT_EQ(loaded.developerDiagnostics(), made.developerDiagnostics());
    EXPECT_EQ(loaded.storedText(), made.storedText());
}

} // namespace

using HistoryStoreWritesTest = HistoryStoreFixture;

// Whatever the store accepts, its next load reads back as it was.
TEST_F(HistoryStoreWritesTest, EveryRecordTheStoreCanHoldLoadsBackEqual) {
    // 2^63 - 1 as unsigned; adding one gives 2^63, which no longer fits qint64, and those cases
    // expect make() to refuse with code 4.
    constexpr quint64 largestGeneration = quint64(std::numeric_limits<qint64>::max());
    const struct {
        const char *name;
        std::function<void(LXHistoryRecordFields &)> change;
        qint64 refusedWithCode; // 0: the store holds it
    } cases[] = {
        {"plain", [](LXHistoryRecordFields &) {}, 0},
        {"largest generation", [&](LXHistoryRecordFields &f) { f.generation = largestGeneration; }, 0},
        {"generation 2^63", [&](LXHistoryRecordFields &f) { f.generation = largestGeneration + 1; }, 4},
        {"largest unsigned generation",
         [](LXHistoryRecordFields &f) { f.generation = std::numeric_limits<quint64>::max(); }, 4},
        {"texts with line breaks, quotes, controls and other scripts",
         [](LXHistoryRecordFields &f) {
             // Newline, double quote, backslash, tab and a U+0001 control character, each of which
             // needs escaping inside a quoted text line.
             f.rawTranscript = QStringLiteral("line\nbreak \"quoted\" \\ back\tslash \u0001");
             // Adds a character outside the Basic Multilingual Plane (a surrogate pair in
             // QString), a CRLF pair and U+2028.
             f.finalText = QStringLiteral("多语言 🎙️ émigré\r\n\u2028");
             f.polishLevel = QStringLiteral("风格1 · 自然");
             f.errorMessage = QStringLiteral("出错：{\"error\": 1}");
             f.targetApp = QStringLiteral("Text Editor");
         },
         0},
        {"empty texts", [](LXHistoryRecordFields &f) { f.errorMessage = QStringLiteral(""); }, 0},
        {"durations at their extremes",
         [](LXHistoryRecordFields &f) {
             f.recordingSeconds = 0;
             // 1e-300 is close to the smallest normal double and 1.7976931348623157e308 is the
             // largest finite double, so only full-precision storage compares equal.
             f.transcribeSeconds = 1e-300;
             f.polishSeconds = 0.1;
             f.totalSeconds = 1.7976931348623157e308;
         },
         0},
        {"first storable moment",
         [](LXHistoryRecordFields &f) { f.createdAt = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }, 0},
        {"last storable moment",
         [](LXHistoryRecordFields &f) {
             f.createdAt = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
         },
         0},
        {"raw only with diagnostics",
         [](LXHistoryRecordFields &f) {
             f.rawOnly = true;
             f.audioMetrics = QVariantMap{{QStringLiteral("speechDetected"), true},
                                          {QStringLiteral("asrNetworkMs"), 812},
                                          {QStringLiteral("compressionRatio"), 0.3},
                                          {QStringLiteral("archiveFormat"), QStringLiteral("ogg_opus")}};
         },
         0},
    };
    platform::Defaults &defaults = platform::Defaults::standard();
    // Each case starts from a fresh home with the retention defaults set, so no case loads
    // another's file or settings.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        defaults.set(LXHistoryRetentionPresetsMigrationDefaultsKey, true);
        defaults.set(LXHistoryRetentionDaysDefaultsKey, 0);
        LXHistoryRecordFields fields;
        fields.identifier = QStringLiteral("R");
        fields.sessionIdentifier = QStringLiteral("S");
        fields.createdAt = now;
        fields.generation = 7;
        c.change(fields);
        platform::Error error;
        // Refused cases must give no record and an error in the record domain carrying the case's
        // code, and never reach the store.
        const std::optional<LXHistoryRecord> made = LXHistoryRecord::make(fields, &error);
        if (c.refusedWithCode) {
            EXPECT_FALSE(made);
            EXPECT_TRUE(error.is(LXHistoryRecordErrorDomain, c.refusedWithCode));
            continue;
        }
        ASSERT_TRUE(made);
        // The appending store is discarded and a second one built, so the comparison reads what
        // was written to disk, not what was kept in memory.
        ASSERT_TRUE(makeStore()->appendRecord(made));

        auto reloaded = makeStore();
        EXPECT_FALSE(reloaded->lastLoadError());
        ASSERT_EQ(reloaded->records().size(), 1);
        expectSameRecord(reloaded->records().first(), *made);
    }
}

TEST_F(HistoryStoreWritesTest, AnAppendReturnsBeforeItsWriteAndTheRecordShowsAtOnce) {
    auto store = makeStore();
    WriteHold hold;
    std::promise<bool> firstStored, secondStored;
    store->appendRecordInBackground(
        record(QStringLiteral("A"), QStringLiteral("SA"), 2),
        [&](bool stored, const platform::Error &) { firstStored.set_value(stored); });
    // Waiting until A's write is stopped in the hook makes B's append start while A's write is
    // still in flight.
    hold.waitForWrites(1);
    // The first write is under way; the next dictation does not wait for it either.
    store->appendRecordInBackground(
        record(QStringLiteral("B"), QStringLiteral("SB"), 1),
        [&](bool stored, const platform::Error &) { secondStored.set_value(stored); });
    // B is listed before A although A was appended first, the same order the file ends with below.
    EXPECT_EQ(identifiers(store->records()), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    // The fresh home has no history file and the held write has not yet renamed its temporary file
    // into place.
    EXPECT_FALSE(QFile::exists(historyPath()));
    EXPECT_EQ(deliveredReasons(), QStringList({QStringLiteral("append"), QStringLiteral("append")}));

    hold.release();
    // get() blocks until each completion callback runs, which can only happen after release.
    EXPECT_TRUE(firstStored.get_future().get());
    EXPECT_TRUE(secondStored.get_future().get());
    EXPECT_EQ(storedIdentifiers(), QStringList({QStringLiteral("B"), QStringLiteral("A")}));
    // Every write hook call came from a thread other than the test's, so the appends did not write
    // on the caller's thread.
    for (const std::thread::id writer : hold.writers())
        EXPECT_NE(writer, std::this_thread::get_id());
}

// An operation that comes after an append acts on the history with that record in it, and
// the file ends as memory does, whatever the order of the writes.
TEST_F(HistoryStoreWritesTest, OperationsRacingAnAppendKeepTheirOrderOnDisk) {
    const struct {
        const char *name;
        std::function<bool(LXHistoryStore &)> operation;
        QStringList expected;
    } cases[] = {
        {"retention", [](LXHistoryStore &s) { return s.applyRetention(0, 3); }, {"B", "A", "R0"}},
        {"deleting the record just appended",
         [](LXHistoryStore &s) { return s.deleteRecord(QStringLiteral("B")); },
         {"A", "R0", "R1"}},
        {"clearing", [](LXHistoryStore &s) { return s.clear(); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        writeHistory(historyBytes({record(QStringLiteral("R0"), QStringLiteral("S0"), 10),
                                   record(QStringLiteral("R1"), QStringLiteral("S1"), 20)}));
        auto store = makeStore();
        WriteHold hold;
        // Each case holds A's write in flight, then appends B, whose write queues behind it.
        store->appendRecordInBackground(record(QStringLiteral("A"), QStringLiteral("SA"), 2));
        hold.waitForWrites(1);
        store->appendRecordInBackground(record(QStringLiteral("B"), QStringLiteral("SB"), 1));
        // Its write waits for the one held.
        auto operation = std::async(std::launch::async, [&] { return c.operation(*store); });
        // A timing allowance for the operation to start and queue behind the held write before
        // release; it does not guarantee that order.
        QThread::msleep(20);
        hold.release();
        EXPECT_TRUE(operation.get());
        // Drains the queued writes so the file is final before it is compared with memory.
        store->waitForWrites();
        EXPECT_EQ(identifiers(store->records()), c.expected);
        EXPECT_EQ(storedIdentifiers(), c.expected);
    }
}

// The Runtime's destructor runs at the end of the inner block while A's write is stopped in the
// hook; storedIdentifiers() finds A only if that destructor waited for the write.
TEST_F(HistoryStoreWritesTest, TheRuntimesEndWaitsForAWriteUnderWay) {
    auto store = makeStore();
    WriteHold hold;
    std::thread releaser;
    {
        platform::Runtime ending;
        store->appendRecordInBackground(record(QStringLiteral("A"), QStringLiteral("SA")));
        hold.waitForWrites(1);
        // The test thread is about to block in the Runtime's destructor, so only another thread
        // can release the hold, 100 ms later.
        releaser = std::thread([&] {
            QThread::msleep(100);
            hold.release();
        });
    }
    EXPECT_EQ(storedIdentifiers(), QStringList{QStringLiteral("A")});
    releaser.join();
}

TEST_F(HistoryStoreWritesTest, EveryAppendReportedAsStoredOutlivesAKillRightAfterTheReport) {
    // A history long enough for its load to take a moment.
    QList<LXHistoryRecord> existing;
    for (int i = 0; i < 100; ++i)
        existing << record(QStringLiteral("R%1").arg(i), QStringLiteral("S%1").arg(i), 600.0 * (i + 1));
    now = QDateTime::currentDateTimeUtc();
    writeHistory(historyBytes(existing));

    constexpr int kAppends = 15;
    const QString reports = testsupport::homeDirectory() + QStringLiteral("/reports");
    // The child receives the history path, the append count and this reports file; the test reads
    // the file back as one identifier per line.
    writeHistory({}, reports);
    platform::Error error;
    const auto child = platform::ChildProcess::start({QStringLiteral(HISTORY_APPEND_CHILD),
                                                      {historyPath(), QString::number(kAppends)},
                                                      {},
                                                      {},
                                                      reports,
                                                      {}},
                                                     &error);
    ASSERT_TRUE(child) << error.description().toStdString();
    const auto reported = [&] {
        return QString::fromUtf8(readAll(reports)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    // Polls every 5 ms until all 15 reports arrive, the child exits, or about 60 seconds of
    // sleeping pass (12000 polls).
    for (int waited = 0; reported().size() < kAppends && waited < 60000 && child->isRunning(); waited += 5)
        QThread::msleep(5);
    // The kill comes right after the last report, so any append reported as stored must already be
    // complete on disk.
    child->kill();
    child->waitForExit();
    const QStringList stored = reported();
    EXPECT_EQ(stored.size(), kAppends);

    auto store = makeStore();
    // The file must load without error whatever point the kill hit.
    EXPECT_FALSE(store->lastLoadError());
    const QStringList loaded = identifiers(store->records());
    // Only reported identifiers are required; an append under way but not yet reported may or may
    // not be present.
    for (const QString &identifier : stored)
        EXPECT_TRUE(loaded.contains(identifier)) << identifier.toStdString();
}
