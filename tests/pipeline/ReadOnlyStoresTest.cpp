/*
 * Checks that history and recovery stores opened with LXStoreAccess::ReadOnly load and answer like
 * writable ones but leave the disk and the stored defaults untouched. Each test snapshots a
 * folder's bytes with contents(), opens a store, calls every mutating method, then compares a
 * fresh snapshot with the first. The mutating calls are expected to report failure or do nothing
 * on disk, yet some of them still change what the store shows in memory.
 */
#include "HistoryStoreFixture.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "support/FileAccess.h"

#include <QDateTime>
#include <QDirIterator>
#include <QJsonObject>
#include <QMap>

#include <utility>

namespace {

// Every entry below a folder with its bytes: what "nothing changed" means here.
QMap<QString, QByteArray> contents(const QString &folder) {
    // QMap keeps the paths sorted, so two snapshots compare equal regardless of the order the
    // iterator visits entries in.
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders get a fixed marker instead of bytes, so a new, empty folder still shows up as a
        // difference.
        entries.insert(path, QFileInfo(path).isDir() ? QByteArray("folder") : testsupport::readAll(path));
    }
    return entries;
}

// A store opened read-only shows what a read-write one would, and leaves its files, the
// recordings and the settings exactly as they were, whatever is asked of it.
class ReadOnlyStoresTest : public HistoryStoreFixture {
protected:
    std::unique_ptr<LXHistoryStore> makeReadOnlyStore() {
        return makeStore(QString(), LXStoreAccess::ReadOnly);
    }
};

TEST_F(ReadOnlyStoresTest, AReadOnlyHistoryShowsTheRetainedRecordsAndWritesNothing) {
    // Only "new" is expected back, so the record built with 30 * 86400 (thirty days in seconds)
    // falls outside retention. The half-written temporary file beside it must survive, because the
    // snapshot taken next includes it.
    writeHistory(historyBytes({record("new", "s-new", 60), record("old", "s-old", 30 * 86400.0)}));
    writeHistory("{\"schemaVersion\": 1", folder() + QStringLiteral("/.history.json.tmp-0A1B"));
    // Listing "s-old" as an existing recording lets the test confirm, through deletedRecordings,
    // that dropping the old record from view deletes no recording.
    recordings << QStringLiteral("s-old");
    const auto before = contents(folder());

    auto store = makeReadOnlyStore();
    EXPECT_EQ(identifiers(store->records()), QStringList{QStringLiteral("new")});
    EXPECT_FALSE(store->lastLoadError());

    platform::Error error;
    // The append fails with error code 1, yet the record still appears at the front of the
    // in-memory list, newest first.
    EXPECT_FALSE(store->appendRecord(record("later", "s-later"), &error));
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(identifiers(store->records()), QStringList({QStringLiteral("later"), QStringLiteral("new")}));
    // Clearing, retention and deletion all report failure, and the in-memory list is checked to be
    // unchanged only after the reload.
    EXPECT_FALSE(store->clear());
    EXPECT_FALSE(store->applyRetention(1, 1));
    EXPECT_FALSE(store->deleteRecordAndRecording(QStringLiteral("new")));
    // Reload succeeds and still shows "later", so the in-memory append survives a reload from the
    // unchanged file.
    EXPECT_TRUE(store->reload());
    EXPECT_EQ(identifiers(store->records()), QStringList({QStringLiteral("later"), QStringLiteral("new")}));

    EXPECT_EQ(contents(folder()), before);
    EXPECT_TRUE(deletedRecordings.isEmpty());
    // Neither migration flag may be written to the standard defaults by a read-only store.
    for (const QString &flag :
         {LXHistoryConfigurableEntriesMigrationDefaultsKey, LXHistoryRetentionPresetsMigrationDefaultsKey})
        EXPECT_FALSE(platform::Defaults::standard().hasStoredValue(flag)) << flag.toStdString();
}

TEST_F(ReadOnlyStoresTest, AReadOnlyHistoryLeavesADamagedFileInPlaceAndCreatesNoFolder) {
    // A damaged file gives an empty list and a load error, but it stays where it is and keeps its
    // bytes.
    writeHistory("{ not json");
    const auto before = contents(folder());
    auto damaged = makeReadOnlyStore();
    EXPECT_TRUE(damaged->records().isEmpty());
    EXPECT_TRUE(damaged->lastLoadError());
    EXPECT_EQ(contents(folder()), before);

    // For a path whose parent folder does not exist, append fails and the parent folder is not
    // created.
    const QString elsewhere = testsupport::homeDirectory() + QStringLiteral("/missing/history.json");
    auto missing = makeStore(elsewhere, LXStoreAccess::ReadOnly);
    EXPECT_FALSE(missing->appendRecord(record("one", "s-one")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(elsewhere).absolutePath()));
}

TEST_F(ReadOnlyStoresTest, AReadOnlyRecoveryStorePrunesInMemoryOnly) {
    // Two tasks are written by hand, one created three hours ago and one a minute ago, each with a
    // small file standing in for its recording.
    const QString recovery = folder() + QStringLiteral("/Recovery");
    const QString expired = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const QString fresh = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
    const QDateTime wall = QDateTime::currentDateTimeUtc();
    QJsonArray tasks;
    for (const auto &[session, age] : {std::pair{expired, 3 * 3600}, std::pair{fresh, 60}}) {
        const QString audio = recovery + QLatin1Char('/') + session + QStringLiteral(".wav");
        writeHistory("RIFF", audio);
        tasks.append(QJsonObject{{"sessionIdentifier", session},
                                 {"stage", 1},
                                 {"audioPath", audio},
                                 {"createdAt", double(wall.addSecs(-age).toMSecsSinceEpoch()) / 1000.0}});
    }
    writeHistory(QJsonDocument(QJsonObject{{"version", 1}, {"tasks", tasks}}).toJson(),
                 recovery + "/tasks.json");
    const auto before = contents(recovery);

    // At load the three-hour-old task is dropped from memory only; the snapshot comparison below
    // shows its file and the manifest stay.
    LXRecoveryTaskStore store(recovery, {}, LXStoreAccess::ReadOnly);
    EXPECT_FALSE(store.taskForSessionIdentifier(expired));
    ASSERT_TRUE(store.taskForSessionIdentifier(fresh));
    // Staging is refused outright, because it would copy a file into the folder.
    EXPECT_FALSE(store.stageAudio(recovery + "/" + fresh + ".wav", expired));
    // Registering a failure still creates the task in memory, so the expired session is visible
    // again afterwards.
    store.registerFailure(expired, 2, QStringLiteral("原文"), {}, {}, false);
    EXPECT_TRUE(store.taskForSessionIdentifier(expired));
    // Spending the retry and removing the task change memory only; the folder must still match its
    // snapshot.
    EXPECT_TRUE(store.consumeCapsuleRetry(fresh));
    store.removeTask(fresh);
    EXPECT_FALSE(store.taskForSessionIdentifier(fresh));
    EXPECT_EQ(contents(recovery), before);

    // For a missing folder there is no load problem, and even a registration leaves the folder
    // uncreated.
    const QString absent = folder() + QStringLiteral("/NoRecovery");
    LXRecoveryTaskStore empty(absent, {}, LXStoreAccess::ReadOnly);
    EXPECT_FALSE(empty.loadProblem());
    empty.registerFailure(fresh, 1, {}, {}, {}, false);
    EXPECT_FALSE(QFileInfo::exists(absent));
}

} // namespace
