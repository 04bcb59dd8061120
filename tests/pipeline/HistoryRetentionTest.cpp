/*
 * Checks history retention. LXHistoryCleanedRecords returns records newest first, keeps one record
 * per identifier and per session, drops records older than the day limit before now, and then
 * applies the count limit. LXHistorySessionsLeavingHistory names the sessions that have no record
 * left after cleaning. The two normalisers clamp the retention settings to their ranges.
 */
#include "pipeline/LXHistoryRetention.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A fixed clock makes every age exact to the millisecond.
const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

LXHistoryRecord record(const char *identifier, const char *session, qint64 ageMilliseconds) {
    LXHistoryRecordFields fields;
    fields.identifier = QString::fromLatin1(identifier);
    fields.sessionIdentifier = QString::fromLatin1(session);
    // The age is counted back from kNow, so an age of exactly one day sits on the one-day cutoff.
    fields.createdAt = kNow.addMSecs(-ageMilliseconds);
    return *LXHistoryRecord::make(fields);
}

QStringList identifiers(const QList<LXHistoryRecord> &records) {
    QStringList ids;
    for (const LXHistoryRecord &r : records)
        ids << r.identifier();
    return ids;
}

} // namespace

TEST(HistoryRetention, CleaningKeepsTheNewestOfEachEntryWithinTheLimits) {
    constexpr qint64 day = 86'400'000;
    const struct {
        const char *name;
        QList<LXHistoryRecord> records;
        qint64 days;
        qint64 maxEntries;
        QStringList expected;
    } cases[] = {
        {"exactly at the cutoff stays, a millisecond older goes",
         {record("edge", "S1", day), record("older", "S2", day + 1)},
         1,
         0,
         {"edge"}},
        {"no age limit", {record("a", "S1", 400 * day), record("b", "S2", 0)}, 0, 0, {"b", "a"}},
        {"an age limit beyond every date keeps all",
         {record("a", "S1", 400 * day), record("b", "S2", 0)},
         std::numeric_limits<qint64>::max(),
         0,
         {"b", "a"}},
        {"maximum 1 keeps the newest",
         {record("a", "S1", 5), record("b", "S2", 1), record("c", "S3", 9)},
         0,
         1,
         {"b"}},
        {"equal times sort by identifier",
         {record("b", "S1", 0), record("B", "S2", 0), record("a", "S3", 0)},
         0,
         0,
         {"B", "a", "b"}},
        {"one record per identifier and per session",
         {record("x", "S1", 30), record("y", "S1", 10), record("y", "S2", 20), record("z", "S3", 40)},
         0,
         0,
         {"y", "z"}},
        {"the count limit applies after duplicates are dropped",
         {record("a", "S1", 1), record("b", "S1", 2), record("c", "S2", 3)},
         0,
         2,
         {"a", "c"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(identifiers(LXHistoryCleanedRecords(c.records, c.days, c.maxEntries, kNow)), c.expected);
    }
}

TEST(HistoryRetention, RecordingsLeaveOnlyWithTheirLastRecord) {
    const QList<LXHistoryRecord> old{record("a", "S1", 1), record("b", "S1", 2), record("c", "S2", 3),
                                     record("d", "S3", 4)};
    const QList<LXHistoryRecord> retained{record("a", "S1", 1)};
    EXPECT_EQ(LXHistorySessionsLeavingHistory(old, retained), QStringList({"S2", "S3"}));
}

TEST(HistoryRetention, ValuesAreNormalised) {
    const struct {
        qint64 in, days, maxEntries;
    } cases[] = {{-5, 0, 0}, {0, 0, 0}, {1, 1, 1}, {4000, 3650, 4000}, {99999, 3650, 5000}};
    for (const auto &c : cases) {
        EXPECT_EQ(LXHistoryNormalizedRetentionDays(c.in), c.days) << c.in;
        EXPECT_EQ(LXHistoryNormalizedMaxEntries(c.in), c.maxEntries) << c.in;
    }
}
