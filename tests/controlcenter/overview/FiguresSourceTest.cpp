/*
 * Tests for LXCCOverviewFiguresSource, which turns a reading of history records, period, clock and
 * calendar into overview figures, either at once or through a background task whose result comes
 * back on the main loop. ManualSource swaps the background runner for a list, so each test decides
 * when and in what order every count runs, and deliver() then flushes the posted results. The
 * tests check when a count is started, that a result older than the newest reading is never shown,
 * and that results arriving after the records are released or the source is destroyed are dropped.
 */
#include "OverviewRecords.h"

#include "controlcenter/overview/LXCCOverviewFiguresSource.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using overviewtest::characters;
using overviewtest::fixedNow;
using overviewtest::kZone;
using overviewtest::record;

// `count` records of this week, each of `length` characters.
QList<LXHistoryRecord> history(int count, int length) {
    QList<LXHistoryRecord> records;
    // Record i sits (i + 1) minutes before the fixed clock, so history(3, 10) gives records at
    // -60, -120 and -180 seconds with 30 characters in all.
    for (int i = 0; i < count; ++i)
        records << record(fixedNow().addSecs(-60 * (i + 1)), characters(length));
    return records;
}

// A source whose background counts wait in a list until the test runs them, in any order.
struct ManualSource {
    explicit ManualSource(bool background = true) {
        LXCCOverviewFiguresSource::Options options;
        // The size argument is ignored, so the constructor flag alone decides between counting
        // inline and queuing a task.
        options.countsInBackground = [background](qsizetype) { return background; };
        // Tasks are only queued here; they run when a test calls them. The lambdas capture this,
        // so a ManualSource must stay where it was built for as long as the source or a task can
        // call back.
        options.runInBackground = [this](platform::Task task) { tasks << std::move(task); };
        // Counts each figures delivery; an inline count never calls this, as the first test shows
        // with zero deliveries.
        source = std::make_unique<LXCCOverviewFiguresSource>(std::move(options), [this] { ++deliveries; });
    }
    void update(const QList<LXHistoryRecord> &records, int period = 0, const QDateTime &now = fixedNow()) {
        source->update({records, period, now, LXCCOverviewCalendar(QTimeZone(kZone))});
    }
    // The characters of the current figures of the week; -1 for none.
    qint64 weekCharacters() const {
        const auto figures = source->figures(0);
        return figures ? qint64(figures->summary.characters) : -1;
    }

    QList<platform::Task> tasks;
    int deliveries = 0;
    std::unique_ptr<LXCCOverviewFiguresSource> source;
};

void deliver() {
    // Runs the events already posted to the main loop, which is where a finished background count
    // hands its figures to the source.
    QCoreApplication::sendPostedEvents();
}

TEST(OverviewFiguresSource, ASmallHistoryIsCountedAtOnce) {
    ManualSource counts(false);
    const QList<LXHistoryRecord> records = history(3, 10);
    counts.update(records);
    EXPECT_TRUE(counts.tasks.isEmpty());
    EXPECT_FALSE(counts.source->isCounting());
    const auto figures = counts.source->figures(0);
    ASSERT_TRUE(figures);
    const LXCCOverviewFigures expected =
        LXCCOverviewFiguresForRecords(records, 0, fixedNow(), LXCCOverviewCalendar(QTimeZone(kZone)));
    EXPECT_EQ(figures->summary.characters, expected.summary.characters);
    EXPECT_EQ(figures->summary.savedCentral, expected.summary.savedCentral);
    EXPECT_EQ(figures->trend.values, expected.trend.values);
    EXPECT_EQ(figures->comparison, expected.comparison);
    // Figures are kept for the period of the last reading only, so a week reading leaves the month
    // empty.
    EXPECT_FALSE(counts.source->figures(1).has_value());

    // Switching the reading to period 1 replaces the week figures rather than adding to them.
    counts.update(records, 1);
    EXPECT_TRUE(counts.source->figures(1).has_value());
    EXPECT_FALSE(counts.source->figures(0).has_value());
    EXPECT_EQ(counts.deliveries, 0);
}

TEST(OverviewFiguresSource, ALargeHistoryArrivesFromTheBackground) {
    ManualSource counts;
    counts.update(history(4, 10));
    ASSERT_EQ(counts.tasks.size(), 1);
    EXPECT_TRUE(counts.source->isCounting());
    EXPECT_EQ(counts.weekCharacters(), -1);
    // Running the worker alone must not change what figures() returns; only the posted delivery
    // does.
    counts.tasks.takeFirst()();
    EXPECT_EQ(counts.weekCharacters(), -1) << "delivered on the main loop, not by the worker";
    deliver();
    // Four records of 10 characters each give 40.
    EXPECT_EQ(counts.weekCharacters(), 40);
    EXPECT_EQ(counts.deliveries, 1);
    EXPECT_FALSE(counts.source->isCounting());
}

TEST(OverviewFiguresSource, CountsOncePerListOfRecordsPeriodAndMinute) {
    ManualSource counts;
    const QList<LXHistoryRecord> records = history(2, 10);
    counts.update(records);
    // Thirty seconds later is the same minute, and a count for this list and period is already
    // running, so no second task is queued.
    counts.update(records, 0, fixedNow().addSecs(30)); // the same count is running
    ASSERT_EQ(counts.tasks.size(), 1);
    counts.tasks.takeFirst()();
    deliver();

    // The copy shares the original's data, which the source treats as the same list rather than a
    // new history.
    const QList<LXHistoryRecord> copy = records; // shares the list
    const struct {
        const char *what;
        QList<LXHistoryRecord> records;
        int period;
        QDateTime now;
        bool counts;
    } cases[] = {
        {"the same list again", copy, 0, fixedNow().addSecs(59), false},
        {"a minute later", records, 0, fixedNow().addSecs(61), true},
        {"another period", records, 1, fixedNow(), true},
        {"a changed history", records + history(1, 5), 0, fixedNow(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        counts.tasks.clear();
        // Resets the source to the delivered reading; since list, period and clock all match, this
        // queues nothing, and every case starts from the same figures in hand.
        counts.update(records); // back to the figures in hand (their list, period and clock)
        counts.update(c.records, c.period, c.now);
        // The expectations treat +59 s as the same minute and +61 s as the next, so only a
        // different list, a different period or a new minute starts a count.
        EXPECT_EQ(counts.tasks.size(), c.counts ? 1 : 0);
    }
}

// Counts may finish in any order; only the newest reading's figures are ever shown.
TEST(OverviewFiguresSource, AnOlderCountNeverReplacesANewerOne) {
    const QList<LXHistoryRecord> older = history(1, 10);
    const QList<LXHistoryRecord> newer = history(2, 10);
    const struct {
        const char *what;
        QList<int> order; // the tasks, by the reading that started them
        bool olderDeliveredFirst;
    } cases[] = {
        {"the older count finished before the newer reading", {0, 1}, true},
        {"the newer count finished first", {1, 0}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ManualSource counts;
        counts.update(older);
        if (c.olderDeliveredFirst)
            counts.tasks[0]();
        counts.update(newer);
        ASSERT_EQ(counts.tasks.size(), 2);
        for (const int index : c.order)
            if (!(c.olderDeliveredFirst && index == 0))
                counts.tasks[index]();
        deliver();
        // Twenty characters are the two records of the newer reading; the older reading had only
        // 10, and exactly one delivery reaches the callback.
        EXPECT_EQ(counts.weekCharacters(), 20);
        EXPECT_EQ(counts.deliveries, 1);
        EXPECT_FALSE(counts.source->isCounting());
    }
}

TEST(OverviewFiguresSource, FiguresInHandSupersedeACountStillRunning) {
    ManualSource counts;
    const QList<LXHistoryRecord> records = history(1, 10);
    counts.update(records);
    counts.tasks.takeFirst()();
    deliver();
    counts.update(records, 1); // the month, then straight back to the week
    // Going back to the week matches the figures in hand, so the month count still running is
    // abandoned and its result, run next, is ignored.
    counts.update(records);
    EXPECT_FALSE(counts.source->isCounting());
    counts.tasks.takeFirst()();
    deliver();
    EXPECT_EQ(counts.weekCharacters(), 10);
    EXPECT_EQ(counts.deliveries, 1);
}

TEST(OverviewFiguresSource, ReleasedRecordsAreCountedAgainWhileTheFiguresStay) {
    ManualSource counts;
    const QList<LXHistoryRecord> records = history(3, 10);
    counts.update(records);
    counts.tasks.takeFirst()();
    deliver();
    counts.source->releaseRecords();
    EXPECT_EQ(counts.weekCharacters(), 30);
    counts.update(records);
    // After release the source no longer holds the list to compare against, so the same records
    // start a new count even though the old figures are still shown.
    EXPECT_EQ(counts.tasks.size(), 1);
}

TEST(OverviewFiguresSource, ACountStillRunningWhenTheRecordsAreReleasedIsDropped) {
    ManualSource counts;
    counts.update(history(3, 10));
    platform::Task task = counts.tasks.takeFirst();
    counts.source->releaseRecords();
    // Releasing the records stops the running count from counting as in progress.
    EXPECT_FALSE(counts.source->isCounting());
    task();
    deliver();
    EXPECT_EQ(counts.deliveries, 0);
    EXPECT_EQ(counts.weekCharacters(), -1);
}

TEST(OverviewFiguresSource, FiguresArrivingAfterTheSourceEndedAreDropped) {
    ManualSource counts;
    counts.update(history(1, 10));
    platform::Task task = counts.tasks.takeFirst();
    counts.source.reset();
    // The task outlives the source it was created for; the test expects it to run without
    // delivering anything.
    task();
    deliver();
    EXPECT_EQ(counts.deliveries, 0);
}

} // namespace
