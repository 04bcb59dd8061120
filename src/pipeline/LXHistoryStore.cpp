/*
 * Runs the store's life cycle: construction migrates or only registers the preferences, then loads
 * the file either at once under the store lock or as a task on the serial history queue. Every
 * task sent to that queue is counted under tasksMutex_, and the destructor and waitForWrites block
 * until the count is zero. Operations go through performLocked, which waits for the first load and
 * then takes the recursive queue_ lock. The record snapshot has its own mutex, so records() never
 * waits for an operation. Recording lookup, recording deletion and the clock use the Environment
 * hooks when they are set.
 */
#include "pipeline/LXHistoryStore.h"

#include "audio/LXRecordingArchive.h"
#include "pipeline/LXHistoryRetention.h"
#include "platform/Memory.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"

#include <QFile>

#include <sys/stat.h>

LXHistoryStore &LXHistoryStore::sharedStore() {
    // The program-wide store is read-write and loads in the background; its empty Environment
    // falls back to the recording archive and the UTC clock.
    static LXHistoryStore store(defaultHistoryFilePath(), platform::Defaults::standard(), {},
                                LXSharedStoreAccess(), Loading::InBackground);
    return store;
}

QString LXHistoryStore::defaultHistoryFilePath() {
    return platform::applicationSupportDirectory() + QStringLiteral("/history.json");
}

void LXHistoryStore::registerDefaultPreferences(platform::Defaults &defaults) {
    defaults.registerDefaults({
        {LXHistoryEnabledDefaultsKey, true},
        {LXHistoryRetentionDaysDefaultsKey, 7},
        {LXHistoryMaxEntriesDefaultsKey, 200},
        {LXHistorySaveAudioDefaultsKey, false},
    });
}

LXHistoryStore::LXHistoryStore(const QString &filePath, platform::Defaults &defaults, Environment environment,
                               LXStoreAccess access, Loading loading)
    : filePath_(filePath), defaults_(defaults), environment_(std::move(environment)), access_(access) {
    // runMigrations registers the defaults itself, after reading what was stored; a read-only
    // store only registers them and leaves every stored setting as it is.
    if (access_ == LXStoreAccess::ReadWrite)
        runMigrations();
    else
        registerDefaultPreferences(defaults_);
    if (loading == Loading::InBackground) {
        // Cleared before the task is queued, so any operation that reaches performLocked waits in
        // waitUntilLoaded until loadInBackground sets it again.
        loaded_ = false;
        runOnHistoryQueue([this] { loadInBackground(); });
        return;
    }
    // On the synchronous path loaded_ keeps its initial true, so waitUntilLoaded inside
    // performLocked returns at once.
    performLocked([this] {
        platform::Error error;
        setLastLoadError(loadLocked(&error) ? std::nullopt : std::optional(error));
    });
}

LXHistoryStore::~LXHistoryStore() {
    waitForWrites();
}

void LXHistoryStore::runOnHistoryQueue(std::function<void()> task) {
    {
        std::lock_guard lock(tasksMutex_);
        // Counted before the task is queued, so a waitForWrites call made right after this one
        // already waits for it.
        ++unfinishedTasks_;
    }
    platform::Runtime::current()
        .queue(QStringLiteral("com.quolmar.brindlecove.history"), platform::WorkQueue::Kind::Serial)
        .async([this, task = std::move(task)] {
            task();
            // Told under the lock: the store may end as soon as the count reaches zero.
            std::lock_guard lock(tasksMutex_);
            --unfinishedTasks_;
            tasksEnded_.notify_all();
        });
}

void LXHistoryStore::waitForWrites() const {
    std::unique_lock lock(tasksMutex_);
    // Covers every queued task: the background load, append writes and the key-removing rewrite
    // that a load may schedule.
    tasksEnded_.wait(lock, [this] { return unfinishedTasks_ == 0; });
}

void LXHistoryStore::loadInBackground() {
    {
        // Takes queue_ directly rather than through performLocked, which would wait for loaded_,
        // the flag only this task sets.
        std::lock_guard lock(queue_);
        platform::Error error;
        setLastLoadError(loadLocked(&error) ? std::nullopt : std::optional(error));
        QList<LXHistoryRecord> appended;
        QList<AppendOutcome> outcomes;
        {
            std::lock_guard state(loadStateMutex_);
            // The lists are taken and loaded_ is set in one critical section, so whatever the
            // lists hold when loaded_ becomes true is taken here.
            appended.swap(appendedWhileLoading_);
            outcomes.swap(outcomesWhileLoading_);
            loaded_ = true;
        }
        // Woken waiters still block on queue_, which stays held until the records kept aside have
        // been added.
        loadEnded_.notify_all();
        // One change, so one write stores them all, right after this task.
        if (!outcomes.isEmpty())
            addRecordsLocked(appended, std::move(outcomes));
    }
    // The parse left many small blocks free; give their pages back.
    platform::releaseFreeMemory();
    // Posted after queue_ was released, with the record count as the load left it.
    postChangeNotification(QStringLiteral("load"));
}

bool LXHistoryStore::isLoaded() const {
    std::lock_guard state(loadStateMutex_);
    return loaded_;
}

void LXHistoryStore::waitUntilLoaded() const {
    std::unique_lock state(loadStateMutex_);
    loadEnded_.wait(state, [this] { return loaded_; });
}

void LXHistoryStore::runMigrations() {
    // The stored maximum is read before registration, so a registered default is never
    // mistaken for the user's choice.
    std::optional<qint64> storedMaxEntries;
    // A stored value that is not an integer counts as 0, which LXHistoryMigratedMaxEntries
    // receives as a stored choice rather than nullopt.
    if (defaults_.hasStoredValue(LXHistoryMaxEntriesDefaultsKey))
        storedMaxEntries = defaults_.integer(LXHistoryMaxEntriesDefaultsKey).value_or(0);
    // Read before the load can create, rewrite or move the file, so the migration sees the disk as
    // the program found it.
    const bool fileExisted = historyFileExists();
    registerDefaultPreferences(defaults_);

    // Each migration runs once: its flag is set only after the migrated value was written.
    if (!defaults_.boolean(LXHistoryConfigurableEntriesMigrationDefaultsKey).value_or(false)) {
        defaults_.set(LXHistoryMaxEntriesDefaultsKey,
                      LXHistoryMigratedMaxEntries(fileExisted, storedMaxEntries));
        defaults_.set(LXHistoryConfigurableEntriesMigrationDefaultsKey, true);
    }
    if (!defaults_.boolean(LXHistoryRetentionPresetsMigrationDefaultsKey).value_or(false)) {
        const qint64 days = defaults_.integer(LXHistoryRetentionDaysDefaultsKey).value_or(0);
        defaults_.set(LXHistoryRetentionDaysDefaultsKey, LXHistoryRetentionPresetForDays(days));
        defaults_.set(LXHistoryRetentionPresetsMigrationDefaultsKey, true);
    }
}

void LXHistoryStore::performLocked(const std::function<void()> &work) const {
    // Waiting before taking queue_ matters: the background load needs queue_ to finish, so holding
    // it while waiting for loaded_ would deadlock.
    waitUntilLoaded();
    std::lock_guard lock(queue_);
    work();
}

// Returns a copy taken under the snapshot mutex alone, so it can run while an operation holds
// queue_.
QList<LXHistoryRecord> LXHistoryStore::records() const {
    std::lock_guard lock(snapshotMutex_);
    return storedRecords_;
}

void LXHistoryStore::setStoredRecordsLocked(const QList<LXHistoryRecord> &records) {
    // A key remembered after a record was made (the keyring unlocked after the load) leaves
    // memory with the next change, as it leaves the file with the next write.
    QList<LXHistoryRecord> redacted;
    redacted.reserve(records.size());
    // Redaction runs before the snapshot lock is taken, so readers are not held up by it.
    for (const LXHistoryRecord &record : records)
        redacted.append(record.withoutRememberedSecrets());
    std::lock_guard lock(snapshotMutex_);
    storedRecords_ = std::move(redacted);
}

std::optional<platform::Error> LXHistoryStore::lastLoadError() const {
    std::lock_guard lock(lastLoadErrorMutex_);
    return lastLoadError_;
}

void LXHistoryStore::setLastLoadError(const std::optional<platform::Error> &error) {
    std::lock_guard lock(lastLoadErrorMutex_);
    lastLoadError_ = error;
}

bool LXHistoryStore::isHistoryEnabled() const {
    // A missing value reads as off.
    return defaults_.boolean(LXHistoryEnabledDefaultsKey).value_or(false);
}

qint64 LXHistoryStore::retentionDays() const {
    // A missing value reads as 0, which normalization turns into no age limit.
    return LXHistoryNormalizedRetentionDays(defaults_.integer(LXHistoryRetentionDaysDefaultsKey).value_or(0));
}

qint64 LXHistoryStore::maxEntries() const {
    return LXHistoryNormalizedMaxEntries(defaults_.integer(LXHistoryMaxEntriesDefaultsKey).value_or(0));
}

QDateTime LXHistoryStore::now() const {
    return environment_.now ? environment_.now() : QDateTime::currentDateTimeUtc();
}

bool LXHistoryStore::historyFileExists() const {
    // lstat counts a symbolic link as an existing file even when its target is missing.
    struct stat status {};
    return ::lstat(QFile::encodeName(filePath_).constData(), &status) == 0;
}

QList<LXHistoryRecord> LXHistoryStore::cleanedRecords(const QList<LXHistoryRecord> &records, qint64 days,
                                                      qint64 maxEntries, const QDateTime &reference) const {
    return LXHistoryCleanedRecords(records, days, maxEntries, reference);
}

QList<LXHistoryRecord> LXHistoryStore::cleanedRecords(const QList<LXHistoryRecord> &records) const {
    // Uses the normalized preferences and now(), so a test clock from Environment applies here
    // too.
    return LXHistoryCleanedRecords(records, retentionDays(), maxEntries(), now());
}

bool LXHistoryStore::hasRecording(const QString &sessionIdentifier) const {
    if (environment_.hasRecording)
        return environment_.hasRecording(sessionIdentifier);
    return !LXRecordingArchive::recordingPathForSessionIdentifier(sessionIdentifier).isNull();
}

bool LXHistoryStore::deleteRecording(const QString &sessionIdentifier, platform::Error *error) {
    if (environment_.deleteRecording)
        return environment_.deleteRecording(sessionIdentifier, error);
    return LXRecordingArchive::deleteRecordingForSessionIdentifier(sessionIdentifier, error);
}

quint64 LXHistoryStore::recordingCountRemoved(const QList<LXHistoryRecord> &old,
                                              const QList<LXHistoryRecord> &retained) const {
    quint64 count = 0;
    // Counts only the leaving sessions that still have a recording.
    for (const QString &session : LXHistorySessionsLeavingHistory(old, retained))
        count += hasRecording(session) ? 1 : 0;
    return count;
}

bool LXHistoryStore::deleteRecordingsRemoved(const QList<LXHistoryRecord> &old,
                                             const QList<LXHistoryRecord> &retained, platform::Error *error) {
    // Stops at the first failure; recordings already deleted in this loop stay deleted.
    for (const QString &session : LXHistorySessionsLeavingHistory(old, retained)) {
        if (!deleteRecording(session, error))
            return false;
    }
    return true;
}

void LXHistoryStore::postChangeNotification(const QString &reason) const {
    // An empty reason is posted as "changed"; the record count is taken now, not when the
    // notification is delivered.
    const QVariantMap userInfo{
        {LXHistoryStoreChangeReasonKey, reason.isEmpty() ? QStringLiteral("changed") : reason},
        {LXHistoryStoreRecordCountKey, quint64(records().size())},
    };
    // Delivered later from a background thread: by then the store may be gone.
    platform::MainQueue::run([sender = platform::NotificationSenderRef(this), userInfo] {
        platform::NotificationCenter::defaultCenter().post(LXHistoryStoreDidChangeNotification, sender,
                                                           userInfo);
    });
}
