/*
 * Runs three stores (history, metrics and recovery tasks) against what may sit at their paths in
 * the fixture's folder: a named pipe, temporary copies left by an interrupted write, or a symbolic
 * link in place of the recovery folder. storeFiles() pairs each store's path with valid bytes and
 * a callback that opens that store, so the pipe and temporary-file tests run one loop over all
 * three. The history callback keeps its store in historyStore, which the pipe test reads
 * afterwards for the load error and uses for the next save.
 */
#include "HistoryStoreFixture.h"

#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXMetricsRecord.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same identifier goes into the task manifest, serves as the lookup key for the recovery
// store, and names the staged audio file in the link test.
const QString kSession = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Parent folders are made first so that paths under Recovery can be written before any store
// exists. A failed ASSERT_TRUE here returns only from this helper, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray taskManifest() {
    // createdAt is in seconds with millisecond precision. For example, 12345 ms becomes 12.345
    // with the three decimals used below.
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return QStringLiteral(R"({"version":1,"tasks":[{"sessionIdentifier":"%1","createdAt":%2}]})")
        .arg(kSession)
        .arg(now, 0, 'f', 3)
        .toUtf8();
}

} // namespace

// The files the stores keep beside each other in the application's folder: what a crash,
// a planted pipe or a planted link leaves there must neither hang nor mislead them.
class StoreFilesTest : public HistoryStoreFixture {
protected:
    // The link test replaces this path with a symbolic link, so the path has to be rebuilt from
    // folder() rather than stored.
    QString recoveryFolder() const { return folder() + QStringLiteral("/Recovery"); }

    struct StoreFile {
        const char *name;
        QString path;
        QByteArray validContent;
        // Opens the store on the file; true when it came up holding the valid content.
        std::function<bool()> openHoldsContent;
    };

    // The loops call every entry, so historyStore is always set by the time the pipe test reads it
    // after its loop.
    std::vector<StoreFile> storeFiles() {
        return {
            {"history", historyPath(), historyBytes({record(QStringLiteral("R1"), QStringLiteral("S1"))}),
             [this] {
                 // Each call replaces the held store, so later checks see the store opened last.
                 historyStore = makeStore();
                 return historyStore->records().size() == 1;
             }},
            {"metrics", LXMetricsFileURL(), R"([{"time":"01-02 03:04:05"}])",
             [] { return LXLoadMetricsRecords().size() == 1; }},
            {"recovery tasks", recoveryFolder() + QStringLiteral("/tasks.json"), taskManifest(),
             [this] {
                 // A new store object on each call reads the manifest afresh instead of using
                 // state from an earlier one.
                 return LXRecoveryTaskStore(recoveryFolder()).taskForSessionIdentifier(kSession).has_value();
             }},
        };
    }

    // Null until the history callback runs.
    std::unique_ptr<LXHistoryStore> historyStore;
};

TEST_F(StoreFilesTest, APipeAtAStoreFileIsRefusedWithoutWaiting) {
    for (const StoreFile &file : storeFiles()) {
        QDir().mkpath(QFileInfo(file.path).absolutePath());
        // The Recovery folder does not exist yet, so mkpath must run before mkfifo or the pipe
        // cannot be created there.
        ASSERT_EQ(::mkfifo(QFile::encodeName(file.path).constData(), 0600), 0) << file.name;
        // Nobody ever writes to the pipe: a store that opened it to read would wait forever.
        EXPECT_FALSE(file.openHoldsContent()) << file.name;
    }
    // The history store must say why it came up empty: code 2, an underlying message naming a file
    // that is not regular, and a backupURL.
    const std::optional<platform::Error> historyError = historyStore->lastLoadError();
    ASSERT_TRUE(historyError);
    EXPECT_EQ(historyError->code, 2);
    ASSERT_TRUE(historyError->underlying);
    EXPECT_TRUE(historyError->underlying->message.contains(QStringLiteral("not a regular file")));
    EXPECT_TRUE(historyError->userInfo.contains(QStringLiteral("backupURL"))) << "the pipe is moved aside";

    // The next saves put real files in the pipes' place.
    ASSERT_TRUE(historyStore->appendRecord(record(QStringLiteral("R2"), QStringLiteral("S2"))));
    // Only R2 is stored, so the saved file took the pipe's place and nothing from the pipe or from
    // R1 was carried over.
    EXPECT_EQ(storedIdentifiers(), QStringList{QStringLiteral("R2")});
    LXAppendMetricsRecord(LXMetricsRecord{{QStringLiteral("time"), QStringLiteral("01-02 03:04:05")}});
    EXPECT_EQ(LXLoadMetricsRecords().size(), 1);
    // registerFailure writes a task for the session, and a separate store object must then find it
    // on disk.
    LXRecoveryTaskStore(recoveryFolder()).registerFailure(kSession, 1, {}, {}, {}, false);
    EXPECT_TRUE(LXRecoveryTaskStore(recoveryFolder()).taskForSessionIdentifier(kSession));
}

TEST_F(StoreFilesTest, TemporaryFilesOfAnInterruptedWriteAreRemovedWhenTheStoreOpens) {
    for (const StoreFile &file : storeFiles()) {
        const QFileInfo info(file.path);
        // For tasks.json this is Recovery/.tasks.json.tmp- followed by the suffix, and the .bak
        // sibling below shares the same prefix. Only the .tmp- form may be removed.
        const QString stale = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                              QStringLiteral(".tmp-0F8E2C1A-7B3D-4E59-9A61-2D4C8B7E5F10");
        const QString unrelated =
            info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".bak");
        writeFile(file.path, file.validContent);
        writeFile(stale, "a whole copy of what the user dictated");
        writeFile(unrelated, "the user's own copy");

        // Cleanup must not cost the store its real file, which still opens with the valid content.
        EXPECT_TRUE(file.openHoldsContent()) << file.name;
        EXPECT_FALSE(QFileInfo::exists(stale)) << file.name;
        EXPECT_TRUE(QFileInfo::exists(unrelated)) << file.name;
    }
}

// clear() must remove a history temporary copy created after the store opened. A metrics copy with
// the same suffix belongs to another store and stays.
TEST_F(StoreFilesTest, ClearingTheHistoryLeavesNoCopyOfItBehind) {
    writeHistory(historyBytes({record(QStringLiteral("R1"), QStringLiteral("S1"))}));
    const auto store = makeStore();
    // A crash of another run left a copy after this one opened the file.
    const QString stale = folder() + QStringLiteral("/.history.json.tmp-Ab12Cd");
    const QString otherFile = folder() + QStringLiteral("/.metrics.json.tmp-Ab12Cd");
    writeFile(stale, historyBytes({record(QStringLiteral("R1"), QStringLiteral("S1"))}));
    writeFile(otherFile, "[]");

    ASSERT_TRUE(store->clear());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(otherFile));
    EXPECT_TRUE(storedIdentifiers().isEmpty());
}

// Recovery is a relative link to a folder holding a valid manifest and a .wav named after the
// session. The store must ignore that manifest, refuse staging with ELOOP, and leave both files as
// they were through removeTask.
TEST_F(StoreFilesTest, ALinkedRecoveryFolderIsNeitherReadNorWrittenThrough) {
    const QString elsewhere = folder() + QStringLiteral("/elsewhere");
    const QByteArray manifest = taskManifest();
    writeFile(elsewhere + QStringLiteral("/tasks.json"), manifest);
    const QString victim = elsewhere + QStringLiteral("/") + kSession + QStringLiteral(".wav");
    writeFile(victim, "someone else's audio");
    // The target "elsewhere" is resolved relative to the folder holding the link.
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(recoveryFolder()).constData()), 0);

    const QString source = folder() + QStringLiteral("/take.wav");
    writeFile(source, "RIFF....WAVE");
    LXRecoveryTaskStore store(recoveryFolder());
    EXPECT_FALSE(store.taskForSessionIdentifier(kSession));
    platform::Error error;
    EXPECT_FALSE(store.stageAudio(source, kSession, &error));
    EXPECT_EQ(error.code, ELOOP);
    store.removeTask(kSession);

    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone else's audio");
    EXPECT_EQ(readAll(elsewhere + QStringLiteral("/tasks.json")), manifest);
    // QDir::Hidden also counts dot-files, so a temporary file left in the linked folder would push
    // the count above the manifest and the .wav.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
