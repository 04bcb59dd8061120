/*
 * Exercises the operations that change or query the records: appending, deleting by identifier or
 * session, clearing, applying retention, previewing its impact, and searching. Most tests start
 * from storeWith, which fixes the retention defaults and writes a file of records one minute
 * apart. Each test then checks four things together: the records in memory, the identifiers on
 * disk, the recordings that were deleted, and the change reasons that were delivered. Together
 * they show that a change which matches nothing writes and posts nothing. They also show which
 * operations keep their result, and which restore the previous list, when a recording cannot be
 * deleted.
 */
#include "HistoryStoreFixture.h"

namespace {

class HistoryStoreOperationsTest : public HistoryStoreFixture {
protected:
    // A store holding records R0 (newest) ... R<count-1>, one minute apart, sessions S0...,
    // with the registered retention of 7 days and 200 records.
    std::unique_ptr<LXHistoryStore> storeWith(int count) {
        platform::Defaults &defaults = platform::Defaults::standard();
        // Setting the value together with the migration flag keeps the load from migrating 200
        // away; with an existing file and no flag the migration test expects 5000.
        defaults.set(LXHistoryMaxEntriesDefaultsKey, 200);
        defaults.set(LXHistoryConfigurableEntriesMigrationDefaultsKey, true);
        QList<LXHistoryRecord> records;
        for (int i = 0; i < count; ++i)
            records << record(QStringLiteral("R%1").arg(i), QStringLiteral("S%1").arg(i), 60.0 * i);
        writeHistory(historyBytes(records));
        auto store = makeStore();
        EXPECT_FALSE(store->lastLoadError());
        return store;
    }
};

} // namespace

TEST_F(HistoryStoreOperationsTest, AppendReplacesTheSessionsRecordAndKeepsItsRecording) {
    auto store = storeWith(2);
    recordings = {QStringLiteral("S1")};
    // An age of -1 puts "retry" one second after now, ahead of R0. It shares session S1 with R1,
    // so R1 is replaced and two records remain. The recording S1 is not deleted because the new
    // record still uses it.
    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("retry"), QStringLiteral("S1"), -1)));
    EXPECT_EQ(identifiers(store->records()), QStringList({QStringLiteral("retry"), QStringLiteral("R0")}));
    EXPECT_EQ(storedIdentifiers(), identifiers(store->records()));
    EXPECT_TRUE(deletedRecordings.isEmpty());
    EXPECT_EQ(deliveredReasons(), QStringList{QStringLiteral("append")});
}

TEST_F(HistoryStoreOperationsTest, AppendDropsWhatRetentionNoLongerKeepsWithItsRecording) {
    auto store = storeWith(200);
    recordings = {QStringLiteral("S199"), QStringLiteral("S-old")};
    // The store already holds 200 records at the 200 limit, so adding R-new pushes out the oldest,
    // R199, and its recording S199. S-old is untouched because no record uses it yet.
    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("R-new"), QStringLiteral("S-new"), -1)));
    EXPECT_EQ(store->records().size(), 200);
    EXPECT_EQ(store->records().last().identifier(), QStringLiteral("R198"));
    EXPECT_EQ(deletedRecordings, QStringList{QStringLiteral("S199")});

    // A record older than the retention limit is dropped at once, recording included.
    ASSERT_TRUE(store->appendRecord(record(QStringLiteral("R-old"), QStringLiteral("S-old"), 8 * 86400)));
    EXPECT_FALSE(store->records().contains(record(QStringLiteral("R-old"), QStringLiteral("S-old"))));
    EXPECT_EQ(deletedRecordings.last(), QStringLiteral("S-old"));
}

TEST_F(HistoryStoreOperationsTest, AppendRefusesNothingAndStoresNothingWhileHistoryIsOff) {
    auto store = storeWith(1);
    platform::Error error;
    // An absent record is rejected with code 3 of the store's error domain.
    EXPECT_FALSE(store->appendRecord(std::nullopt, &error));
    EXPECT_TRUE(error.is(LXHistoryStoreErrorDomain, 3));
    EXPECT_EQ(error.message, QStringLiteral("无法追加空历史记录。"));

    // The second call with the same value changes nothing: only one "preferences" reason arrives.
    // The append that follows returns true but stores and posts nothing.
    store->setHistoryEnabled(false);
    store->setHistoryEnabled(false);
    EXPECT_TRUE(store->appendRecord(record(QStringLiteral("X"), QStringLiteral("SX"))));
    EXPECT_EQ(identifiers(store->records()), QStringList{QStringLiteral("R0")});
    EXPECT_EQ(deliveredReasons(), QStringList{QStringLiteral("preferences")});
}

TEST_F(HistoryStoreOperationsTest, WhatSurvivesAFailedRecordingDeletion) {
    // Append and applying the current retention keep the cleaned list; deleting a record
    // and applying new retention settings write the previous list back.
    auto store = storeWith(3);
    undeletableRecordings = {QStringLiteral("S1")};
    platform::Error error;

    // R1's recording S1 refuses deletion, so the call fails and both memory and disk keep all
    // three records.
    EXPECT_FALSE(store->deleteRecordAndRecording(QStringLiteral("R1"), &error));
    EXPECT_EQ(error.message, QStringLiteral("无法删除过期录音文件。"));
    EXPECT_EQ(store->records().size(), 3);
    EXPECT_EQ(storedIdentifiers().size(), 3);

    // Zero days means no age limit, as the retention table shows. Keeping one entry would need S1
    // deleted, so the whole change is undone, including the stored maximum, which stays 200.
    EXPECT_FALSE(store->applyRetention(0, 1, &error));
    EXPECT_EQ(store->records().size(), 3);
    EXPECT_EQ(storedIdentifiers().size(), 3);
    EXPECT_EQ(store->maxEntries(), 200);

    // Setting the default directly and then applying the policy keeps the trimmed list R0 in
    // memory and on disk even though the call reports failure. No change reason is delivered at
    // any point in this test.
    platform::Defaults::standard().set(LXHistoryMaxEntriesDefaultsKey, 1);
    EXPECT_FALSE(store->applyRetentionPolicy(&error));
    EXPECT_EQ(identifiers(store->records()), QStringList{QStringLiteral("R0")});
    EXPECT_EQ(storedIdentifiers(), QStringList{QStringLiteral("R0")});
    EXPECT_EQ(deliveredReasons(), QStringList());
}

TEST_F(HistoryStoreOperationsTest, DeletionsWriteOnlyWhenSomethingMatched) {
    auto store = storeWith(3);
    recordings = {QStringLiteral("S0"), QStringLiteral("S1")};
    // With the file gone, any write would create it again, so its absence afterwards proves that
    // nothing was written.
    QFile::remove(historyPath());
    // Whitespace-only and unknown identifiers both succeed without a write or a notification.
    EXPECT_TRUE(store->deleteRecordAndRecording(QStringLiteral("  \n")));
    EXPECT_TRUE(store->deleteRecordAndRecording(QStringLiteral("nothing")));
    EXPECT_TRUE(store->deleteRecord(QStringLiteral("nothing")));
    EXPECT_FALSE(QFile::exists(historyPath()));
    EXPECT_TRUE(deliveredReasons().isEmpty());

    // The identifier is trimmed, so " R0 " matches R0 and its recording S0 is deleted.
    ASSERT_TRUE(store->deleteRecordAndRecording(QStringLiteral(" R0 ")));
    EXPECT_EQ(deletedRecordings, QStringList{QStringLiteral("S0")});
    // Deleting by session removes R1 but keeps its recording, so deletedRecordings still holds
    // only S0.
    ASSERT_TRUE(store->deleteRecordWithSessionIdentifier(QStringLiteral("S1")));
    EXPECT_EQ(deletedRecordings, QStringList{QStringLiteral("S0")}); // without its recording
    EXPECT_EQ(storedIdentifiers(), QStringList{QStringLiteral("R2")});
    EXPECT_EQ(deliveredReasons(), QStringList({QStringLiteral("delete"), QStringLiteral("delete")}));
}

TEST_F(HistoryStoreOperationsTest, ClearingAlwaysWritesAndPosts) {
    // The store has no file and no records, yet clear still writes an empty records list and posts
    // "clear".
    auto store = makeStore();
    ASSERT_TRUE(store->clear());
    EXPECT_TRUE(QFile::exists(historyPath()));
    EXPECT_TRUE(storedIdentifiers().isEmpty());
    EXPECT_EQ(deliveredReasons(), QStringList{QStringLiteral("clear")});
}

TEST_F(HistoryStoreOperationsTest, ApplyingRetentionSettingsStoresNormalisedValues) {
    // Each row gives the input, the normalised values, and how many of five records remain. 0
    // means no limit and removes nothing. -5 days becomes 0 and 99999 entries becomes 5000. A
    // limit of 2 trims the records and reports "retention" instead of "preferences".
    const struct {
        qint64 days, maxEntries;
        qint64 storedDays, storedMax;
        int remaining;
        const char *reason;
    } cases[] = {
        {0, 0, 0, 0, 5, "preferences"},
        {10, 0, 10, 0, 5, "preferences"},
        {-5, 99999, 0, 5000, 5, "preferences"},
        {0, 2, 0, 2, 2, "retention"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        testsupport::resetHome();
        // Reasons collect over the fixture's lifetime, so they are cleared for each case.
        reasons.clear();
        auto store = storeWith(5);
        ASSERT_TRUE(store->applyRetention(c.days, c.maxEntries));
        EXPECT_EQ(store->retentionDays(), c.storedDays);
        EXPECT_EQ(store->maxEntries(), c.storedMax);
        EXPECT_EQ(store->records().size(), c.remaining);
        EXPECT_EQ(deliveredReasons(), QStringList{QString::fromLatin1(c.reason)});
    }
}

TEST_F(HistoryStoreOperationsTest, PreviewCountsWithoutChangingAnything) {
    QList<LXHistoryRecord> records;
    for (int i = 0; i < 10; ++i)
        records << record(QStringLiteral("R%1").arg(i), QStringLiteral("S%1").arg(i),
                          i < 7 ? 3600.0 * i : 40 * 86400.0);
    writeHistory(historyBytes(records));
    // Zero retention days, with the migration marked done, means no age limit at load, so all ten
    // records survive.
    platform::Defaults::standard().set(LXHistoryRetentionDaysDefaultsKey, 0);
    platform::Defaults::standard().set(LXHistoryRetentionPresetsMigrationDefaultsKey, true);
    auto store = makeStore();
    ASSERT_EQ(store->records().size(), 10);
    recordings = {QStringLiteral("S7"), QStringLiteral("S8"), QStringLiteral("S2")};

    // With 30 days, R7 to R9 would go, and two of their sessions, S7 and S8, have recordings. S2
    // has a recording too, but its record stays, so it is not counted.
    const LXHistoryRetentionImpact impact = store->retentionImpact(30, 0);
    EXPECT_EQ(impact.retainedRecordCount, 7u);
    EXPECT_EQ(impact.removedRecordCount, 3u);
    EXPECT_EQ(impact.removedRecordingCount, 2u);
    EXPECT_EQ(store->records().size(), 10);
    EXPECT_TRUE(deletedRecordings.isEmpty());
    EXPECT_TRUE(deliveredReasons().isEmpty());
}

TEST_F(HistoryStoreOperationsTest, SearchIgnoresCaseAndAccentsButNotStatus) {
    LXHistoryRecordFields fields;
    fields.identifier = QStringLiteral("cafe");
    fields.sessionIdentifier = QStringLiteral("S-cafe");
    fields.createdAt = now.addSecs(1);
    fields.finalText = QStringLiteral("Meet at the CAFÉ 明天");
    fields.status = QStringLiteral("完成");
    fields.targetApp = QStringLiteral("Mail Client");
    auto store = storeWith(2);
    ASSERT_TRUE(store->appendRecord(*LXHistoryRecord::make(fields)));

    const struct {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"  \n", {"cafe", "R0", "R1"}}, {"café", {"cafe"}}, {"Cafe", {"cafe"}},     {"明天", {"cafe"}},
        {"mail client", {"cafe"}},      {"完成", {}},       {"TEXT", {"R0", "R1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(identifiers(store->recordsMatchingQuery(QString::fromUtf8(c.query))), c.expected);
    }
}
