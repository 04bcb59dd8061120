#pragma once

#include "pipeline/LXHistoryRecord.h"
#include "pipeline/LXHistoryRetentionImpact.h"
#include "pipeline/LXHistoryStoreErrorDomain.h"
#include "pipeline/LXStoreAccess.h"
#include "platform/Defaults.h"
#include "platform/Error.h"
#include "platform/Folder.h"
#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

inline const QString LXHistoryStoreDidChangeNotification =
    QStringLiteral("LXHistoryStoreDidChangeNotification");
inline const QString LXHistoryStoreChangeReasonKey = QStringLiteral("reason");
inline const QString LXHistoryStoreRecordCountKey = QStringLiteral("recordCount");

inline const QString LXHistoryEnabledDefaultsKey = QStringLiteral("historyEnabled");
inline const QString LXHistoryRetentionDaysDefaultsKey = QStringLiteral("historyRetentionDays");
inline const QString LXHistoryMaxEntriesDefaultsKey = QStringLiteral("historyMaxEntries");
inline const QString LXHistorySaveAudioDefaultsKey = QStringLiteral("historySaveAudioFiles");
inline const QString LXHistoryConfigurableEntriesMigrationDefaultsKey =
    QStringLiteral("historyConfigurableEntriesMigrationV5");
inline const QString LXHistoryRetentionPresetsMigrationDefaultsKey =
    QStringLiteral("historyRetentionPresetsMigrationV1");

// The history: every LXHistoryRecord in memory, newest first, and its one file,
// history.json. Each operation runs as a whole under the store's lock (its "queue"), so
// concurrent callers are served one after the other, and store calls may nest. The file
// is only ever replaced by a rename, and a damaged file is moved aside, never written over.
// Change notifications arrive on the main thread, after the lock was released.
//
// A store may read its file on the history queue (a serial work queue of the runtime), so
// that a long history does not hold up the program's start: until that first load ends,
// records() is empty, operations wait for it, and an appended record is kept aside; the
// load then posts the change notification with the reason "load" and the records kept
// aside are written together, in one write.
//
// An append changes memory at once and leaves the file to the history queue, so the
// dictation that ends never waits for the disk: each write there stores the records as
// memory holds them at that moment, so appends, deletions and retention reach the file in
// the order they were made. The runtime's end waits for the queue, and a store's end for
// its own writes.
class LXHistoryStore : public platform::NotificationSender {
public:
    // What the store needs from outside; empty members take the recording archive and
    // the system clock.
    struct Environment {
        std::function<bool(const QString &sessionIdentifier)> hasRecording;
        std::function<bool(const QString &sessionIdentifier, platform::Error *error)> deleteRecording;
        std::function<QDateTime()> now;
    };

    static LXHistoryStore &sharedStore();
    // history.json in the program's folder under Application Support.
    static QString defaultHistoryFilePath();
    static void registerDefaultPreferences(platform::Defaults &defaults);

    enum class Loading { Now, InBackground };

    // Registers the preferences, runs their one-shot migrations and loads the file, now or
    // on a thread of the store's own. A read-only store only registers the preferences and
    // reads the file: the records are cleaned by the retention in memory, and every write
    // fails with code 1, leaving the file, its folder, the recordings and the settings as
    // they were.
    LXHistoryStore(const QString &filePath, platform::Defaults &defaults, Environment environment = {},
                   LXStoreAccess access = LXStoreAccess::ReadWrite, Loading loading = Loading::Now);
    // Waits for a background load and for the writes of its appends.
    ~LXHistoryStore();
    LXHistoryStore(const LXHistoryStore &) = delete;
    LXHistoryStore &operator=(const LXHistoryStore &) = delete;

    QString filePath() const { return filePath_; }

    // Runs the work under the store lock on the calling thread; nested calls run inline.
    void performLocked(const std::function<void()> &work) const;

    // The records as the last finished operation left them; never waits for one.
    QList<LXHistoryRecord> records() const;
    // False while the first load runs in the background. Any thread.
    bool isLoaded() const;
    // Waits until the first load has ended.
    void waitUntilLoaded() const;
    // Waits until the first load and the writes of every append made before the call ended.
    void waitForWrites() const;
    // The outcome of the last load; nullopt after a clean one. Any thread.
    std::optional<platform::Error> lastLoadError() const;

    bool isHistoryEnabled() const;
    qint64 retentionDays() const;
    qint64 maxEntries() const;

    // Reads the file again and posts "reload" or "recovered-corruption".
    bool reload(platform::Error *error = nullptr);

    // Retention cleaning with the given values, or the current preferences and date.
    QList<LXHistoryRecord> cleanedRecords(const QList<LXHistoryRecord> &records, qint64 days,
                                          qint64 maxEntries, const QDateTime &reference) const;
    QList<LXHistoryRecord> cleanedRecords(const QList<LXHistoryRecord> &records) const;
    // How many existing recordings a change from `old` to `retained` would delete.
    quint64 recordingCountRemoved(const QList<LXHistoryRecord> &old,
                                  const QList<LXHistoryRecord> &retained) const;
    // Deletes those recordings; stops at the first failure with the archive's error.
    bool deleteRecordingsRemoved(const QList<LXHistoryRecord> &old, const QList<LXHistoryRecord> &retained,
                                 platform::Error *error = nullptr);

    // --- Operations: each but the append writes the file first and changes memory only after. ---

    // How an append ended: true once the record is on disk (in a file the next load accepts,
    // flushed), else false with the error.
    using AppendOutcome = std::function<void(bool stored, const platform::Error &error)>;
    // Adds the record to memory (shown at once, with the change notification "append") and
    // writes the file on the history queue, without waiting for it; `outcome` runs there
    // after the write. nullopt stands for no record (an error); while history is off the
    // append succeeds and stores nothing; both answer at once, on the calling thread. When
    // the file cannot be written (or writes are blocked) the record stays in memory (shown,
    // and written with the next successful write) and the outcome carries the write's error.
    void appendRecordInBackground(const std::optional<LXHistoryRecord> &record, AppendOutcome outcome = {});
    // The same, waiting for the outcome; never from an outcome.
    bool appendRecord(const std::optional<LXHistoryRecord> &record, platform::Error *error = nullptr);
    bool deleteRecordAndRecording(const QString &identifier, platform::Error *error = nullptr);
    bool deleteRecord(const QString &identifier, platform::Error *error = nullptr);
    bool deleteRecordWithSessionIdentifier(const QString &sessionIdentifier,
                                           platform::Error *error = nullptr);
    enum class RecordingsToo { No, Yes };
    bool deleteRecordsMatching(const std::function<bool(const LXHistoryRecord &)> &predicate,
                               const QString &reason, platform::Error *error = nullptr,
                               RecordingsToo recordingsToo = RecordingsToo::No);
    bool clear(platform::Error *error = nullptr);
    bool applyRetentionPolicy(platform::Error *error = nullptr);
    LXHistoryRetentionImpact retentionImpact(qint64 days, qint64 maxEntries) const;
    bool applyRetention(qint64 days, qint64 maxEntries, platform::Error *error = nullptr);
    void setHistoryEnabled(bool enabled);
    void setRetentionDays(qint64 days);
    void setMaxEntries(qint64 maxEntries);
    // Records of which the texts, providers, models or target application contain the
    // trimmed query, ignoring case and diacritics; every record for an empty query.
    QList<LXHistoryRecord> recordsMatchingQuery(const QString &query) const;

    // Posts the change notification on the main thread with the current record count.
    void postChangeNotification(const QString &reason = QString()) const;

private:
    // Why writes are refused: a damaged file that could not be moved aside still lies at
    // the history path, or the cleaned rewrite at load failed and the file on disk holds
    // records that memory does not show in the same form, or the file could not be loaded
    // for a failure of the program's own (memory ran out) and memory holds none of it.
    enum class WriteBlock { None, UnpreservedCorruptFile, FailedLoadRewrite, UnloadedFile };

    // An append waiting for the write of the memory change numbered `change`.
    struct PendingAppend {
        quint64 change;
        AppendOutcome outcome;
    };

    bool writeRecordsLocked(const QList<LXHistoryRecord> &records, platform::Error *error);
    // Refuses a write of a read-only store, or while writes are blocked.
    bool mayWriteLocked(platform::Error *error);
    // Replaces the file with the records; touches no state of the store.
    bool writeFile(const QList<LXHistoryRecord> &records, platform::Error *error) const;
    void setStoredRecordsLocked(const QList<LXHistoryRecord> &records);
    // Puts the records (newest first) into memory as one change and has the history queue
    // write it; each outcome runs after that write.
    void addRecordsLocked(const QList<LXHistoryRecord> &records, QList<AppendOutcome> outcomes);
    // The history queue's write of the appends: the file as memory holds it now.
    void writeAppends();
    bool deleteRecordingsOfDroppedRecordsLocked(platform::Error *error);
    void runOnHistoryQueue(std::function<void()> task);
    void loadInBackground();
    bool loadLocked(platform::Error *error);
    // Parses a file in any other layout than the store's own into `loaded`; false for a
    // damaged file, which it has moved aside.
    bool readWholeDocumentLocked(const QByteArray &bytes, QList<LXHistoryRecord> &loaded,
                                 platform::Error *error);
    bool recoverFromCorruptFileLocked(const std::optional<platform::Error> &underlying,
                                      platform::Error *error);
    // A load that failed for want of memory: the file is not damaged and stays where it is,
    // untouched, and writes wait for a load that succeeds (code 4).
    bool failLoadOfIntactFileLocked(const platform::Error &underlying, platform::Error *error);
    bool historyFileExists() const;
    std::optional<platform::Folder> historyFolder(platform::Error *error,
                                                  platform::Folder::IfMissing missing) const;
    QString historyFileName() const;
    void removeStaleTemporaryFilesLocked() const;
    void setLastLoadError(const std::optional<platform::Error> &error);
    void runMigrations();
    QDateTime now() const;
    bool hasRecording(const QString &sessionIdentifier) const;
    bool deleteRecording(const QString &sessionIdentifier, platform::Error *error);

    const QString filePath_;
    platform::Defaults &defaults_;
    Environment environment_;
    const LXStoreAccess access_;

    mutable std::recursive_mutex queue_;
    // Changed under the queue and the snapshot lock, so readers need only the latter.
    QList<LXHistoryRecord> storedRecords_;
    mutable std::mutex snapshotMutex_;
    // Appended but in no file yet (the write is to come, or failed, or writes are blocked);
    // merged into the next load.
    QList<LXHistoryRecord> unsavedRecords_;
    WriteBlock writeBlock_ = WriteBlock::None;
    // Appends count the changes of memory; the file holds memory as of `writtenChange_`.
    quint64 change_ = 0;
    quint64 writtenChange_ = 0;
    QList<PendingAppend> pendingAppends_;
    // Sessions of records that retention dropped at an append: their recordings go once the
    // file no longer holds them.
    QStringList droppedSessions_;
    // Taken under the queue, then held alone while the history queue writes, so that one
    // write ends before the next begins.
    mutable std::mutex fileMutex_;

    // The first load: whether it ended, and what was appended while it ran (the records
    // newest first, one per session, and every outcome).
    mutable std::mutex loadStateMutex_;
    mutable std::condition_variable loadEnded_;
    bool loaded_ = true;
    QList<LXHistoryRecord> appendedWhileLoading_;
    QList<AppendOutcome> outcomesWhileLoading_;

    // The store's tasks on the history queue that have not ended.
    mutable std::mutex tasksMutex_;
    mutable std::condition_variable tasksEnded_;
    int unfinishedTasks_ = 0;

    mutable std::mutex lastLoadErrorMutex_;
    std::optional<platform::Error> lastLoadError_;
};
