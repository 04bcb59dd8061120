/*
 * Carries out the changing operations of LXHistoryStore: appends, deletions by identifier or
 * session, clearing, retention, preference changes and search. An append takes one of two paths.
 * Before the store has loaded, the record and its callback are parked in appendedWhileLoading_ and
 * outcomesWhileLoading_. After loading, addRecordsLocked updates memory under queue_, numbers the
 * change and schedules writeAppends on the history queue. writeAppends writes the file and reports
 * every pending append that its write covers. Deletion, clearing and retention run inside
 * performLocked and replace storedRecords_ only after writeRecordsLocked has succeeded, and each
 * applied change posts a notification with one of the reason strings below.
 */
#include "pipeline/LXHistoryRetention.h"
#include "pipeline/LXHistorySearch.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Text.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// These are the reasons attached to change notifications; applyRetention picks the retention
// reason when records were dropped and the preferences reason when only the settings changed.
const QString kAppendReason = QStringLiteral("append");
const QString kDeleteReason = QStringLiteral("delete");
const QString kClearReason = QStringLiteral("clear");
const QString kRetentionReason = QStringLiteral("retention");
const QString kPreferencesReason = QStringLiteral("preferences");

// Deletes the records of which `field` equals the trimmed value; a blank value names no
// record, so nothing is deleted and the call succeeds.
bool deleteRecordsWhere(LXHistoryStore &store, const QString &(LXHistoryRecord::*field)() const,
                        const QString &value, platform::Error *error,
                        LXHistoryStore::RecordingsToo recordingsToo) {
    const QString wanted = platform::trimmed(value);
    if (wanted.isEmpty())
        return true;
    // The member pointer lets the three delete methods share this predicate, an exact comparison
    // with the trimmed value, so a stored field with surrounding spaces does not match.
    return store.deleteRecordsMatching(
        [&](const LXHistoryRecord &record) { return (record.*field)() == wanted; }, kDeleteReason, error,
        recordingsToo);
}

} // namespace

void LXHistoryStore::appendRecordInBackground(const std::optional<LXHistoryRecord> &record,
                                              AppendOutcome outcome) {
    // Empty outcomes are allowed: answer checks before calling, and the parked and pending lists
    // keep the empty function for their callers to check.
    const auto answer = [&outcome](bool stored, const platform::Error &error) {
        if (outcome)
            outcome(stored, error);
    };
    // A missing record fails with code 3 and leaves the store untouched.
    if (!record) {
        answer(false, platform::Error(LXHistoryStoreErrorDomain, 3, QStringLiteral("无法追加空历史记录。")));
        return;
    }
    // With history off, the record is discarded but reported as stored, so nothing is written and
    // no notification is posted.
    if (!isHistoryEnabled()) {
        answer(true, {});
        return;
    }
    {
        // Before loading ends, the record is merged into the parked records and its outcome is
        // parked; this path neither calls the outcome nor posts a notification.
        std::lock_guard state(loadStateMutex_);
        if (!loaded_) {
            appendedWhileLoading_ = LXHistoryMergedRecords({*record}, appendedWhileLoading_);
            outcomesWhileLoading_.append(std::move(outcome));
            return;
        }
    }
    {
        // The load-state lock has been released before queue_ is taken, so this method never holds
        // both at once.
        std::lock_guard lock(queue_);
        addRecordsLocked({*record}, {std::move(outcome)});
    }
    postChangeNotification(kAppendReason);
}

bool LXHistoryStore::appendRecord(const std::optional<LXHistoryRecord> &record, platform::Error *error) {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> appended;
    platform::Error failure;
    // The callback captures these locals by reference, which is why the function must not return
    // before appended is set.
    appendRecordInBackground(record, [&](bool stored, const platform::Error &outcomeError) {
        std::lock_guard lock(mutex);
        appended = stored;
        failure = outcomeError;
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    // The predicate form also covers an outcome that already ran synchronously (missing record or
    // history off) before the wait begins. When the outcome was parked during loading, this waits
    // until that parked outcome is called.
    changed.wait(lock, [&] { return appended.has_value(); });
    if (!*appended)
        platform::setError(error, failure);
    return *appended;
}

// The caller must hold queue_, as appendRecordInBackground does.
void LXHistoryStore::addRecordsLocked(const QList<LXHistoryRecord> &records, QList<AppendOutcome> outcomes) {
    // A retried dictation keeps its session: its new record replaces the old one, and the
    // session's recording stays with it.
    const QList<LXHistoryRecord> candidates = LXHistoryMergedRecords(records, storedRecords_);
    const QList<LXHistoryRecord> cleaned = cleanedRecords(candidates);
    // These sessions lost their records through the merge or the cleaning; their recordings are
    // deleted only after a write has stored the change.
    droppedSessions_ += LXHistorySessionsLeavingHistory(candidates, cleaned);
    // Until a write stores them, these records live only here; a load merges them in.
    unsavedRecords_ = LXHistoryMergedRecords(records, unsavedRecords_);
    // A record that cleaning removed is no longer owed to the file, so it leaves the unsaved list
    // too.
    unsavedRecords_.removeIf([&](const LXHistoryRecord &unsaved) { return !cleaned.contains(unsaved); });
    setStoredRecordsLocked(cleaned);
    // change_ numbers this state of memory, and each outcome is tagged with it so that
    // writeAppends can tell which appends a write covers.
    ++change_;
    for (AppendOutcome &outcome : outcomes)
        pendingAppends_.append({change_, std::move(outcome)});
    // Each append schedules its own run; a run that finds writtenChange_ already at its change
    // skips the write and only reports.
    runOnHistoryQueue([this] { writeAppends(); });
}

void LXHistoryStore::writeAppends() {
    std::unique_lock queue(queue_);
    // E.g. pending changes 5 and 6 with change_ at 6: a successful write sets writtenChange_ to 6
    // and both outcomes get true, while an append made during the write is numbered 7 and waits
    // for the run it scheduled.
    const quint64 change = change_;
    platform::Error failure;
    if (writtenChange_ < change) {
        // Memory as of now, written without the queue, so that appends go on meanwhile;
        // the file lock keeps every other write of the file until this one ended.
        std::unique_lock file(fileMutex_);
        const QList<LXHistoryRecord> records = storedRecords_;
        const bool mayWrite = mayWriteLocked(&failure);
        queue.unlock();
        const bool written = mayWrite && writeFile(records, &failure);
        file.unlock();
        queue.lock();
        if (written) {
            // std::max keeps a higher number that another write may have recorded while queue_ was
            // released.
            writtenChange_ = std::max(writtenChange_, change);
            // Only records in the written snapshot count as saved; ones added during the write
            // stay unsaved.
            unsavedRecords_.removeIf(
                [&](const LXHistoryRecord &unsaved) { return records.contains(unsaved); });
        }
    }
    // A write by another operation may have stored the change when this one failed. As
    // ever, a recording that cannot be deleted fails the append.
    bool stored = writtenChange_ >= change;
    if (stored)
        stored = deleteRecordingsOfDroppedRecordsLocked(&failure);
    // Pending appends are in the order of their changes.
    const qsizetype endedCount =
        std::find_if(pendingAppends_.cbegin(), pendingAppends_.cend(),
                     [&](const PendingAppend &pending) { return pending.change > change; }) -
        pendingAppends_.cbegin();
    // The ended appends are removed while queue_ is held and called after it is released, so an
    // outcome that appends again can take queue_.
    const QList<PendingAppend> ended = pendingAppends_.first(endedCount);
    pendingAppends_.remove(0, endedCount);
    queue.unlock();
    for (const PendingAppend &pending : ended) {
        if (pending.outcome)
            pending.outcome(stored, stored ? platform::Error() : failure);
    }
}

bool LXHistoryStore::deleteRecordingsOfDroppedRecordsLocked(platform::Error *error) {
    QStringList sessions;
    // The list is taken as a whole, so when one deletion fails, the sessions after it are not put
    // back for a later run.
    sessions.swap(droppedSessions_);
    for (const QString &session : std::as_const(sessions)) {
        // A session may have come back since (a retry); its recording stays.
        const bool kept =
            std::any_of(storedRecords_.cbegin(), storedRecords_.cend(),
                        [&](const LXHistoryRecord &record) { return record.sessionIdentifier() == session; });
        if (!kept && !deleteRecording(session, error))
            return false;
    }
    return true;
}

// This is the only delete-by-value variant that also removes the recordings of the deleted
// records.
bool LXHistoryStore::deleteRecordAndRecording(const QString &identifier, platform::Error *error) {
    return deleteRecordsWhere(*this, &LXHistoryRecord::identifier, identifier, error, RecordingsToo::Yes);
}

bool LXHistoryStore::deleteRecord(const QString &identifier, platform::Error *error) {
    return deleteRecordsWhere(*this, &LXHistoryRecord::identifier, identifier, error, RecordingsToo::No);
}

bool LXHistoryStore::deleteRecordWithSessionIdentifier(const QString &sessionIdentifier,
                                                       platform::Error *error) {
    return deleteRecordsWhere(*this, &LXHistoryRecord::sessionIdentifier, sessionIdentifier, error,
                              RecordingsToo::No);
}

bool LXHistoryStore::deleteRecordsMatching(const std::function<bool(const LXHistoryRecord &)> &predicate,
                                           const QString &reason, platform::Error *error,
                                           RecordingsToo recordingsToo) {
    bool succeeded = false;
    bool removed = false;
    platform::Error failure;
    performLocked([&] {
        QList<LXHistoryRecord> kept = storedRecords_;
        kept.removeIf(predicate);
        // When nothing matched, the call succeeds with no write and no notification.
        if (kept.size() == storedRecords_.size()) {
            succeeded = true;
            return;
        }
        // The file is written first; memory changes only after it holds the new list.
        if (!writeRecordsLocked(kept, &failure))
            return;
        // A recording that cannot be deleted keeps its record, so nothing is left orphaned.
        if (recordingsToo == RecordingsToo::Yes && !deleteRecordingsRemoved(storedRecords_, kept, &failure)) {
            // The file already holds kept, so the old list is written back to match memory; if
            // that fails too, its error replaces the recording error.
            platform::Error writeBackFailure;
            if (!writeRecordsLocked(storedRecords_, &writeBackFailure))
                failure = writeBackFailure;
            return;
        }
        setStoredRecordsLocked(kept);
        succeeded = removed = true;
    });
    if (!succeeded)
        platform::setError(error, failure);
    if (removed)
        postChangeNotification(reason);
    return succeeded;
}

bool LXHistoryStore::clear(platform::Error *error) {
    bool cleared = false;
    platform::Error failure;
    performLocked([&] {
        // Memory is emptied only after the empty list is written, and stale temporary files are
        // removed only then.
        if (!writeRecordsLocked({}, &failure))
            return;
        removeStaleTemporaryFilesLocked();
        setStoredRecordsLocked({});
        cleared = true;
    });
    if (!cleared) {
        platform::setError(error, failure);
        return false;
    }
    postChangeNotification(kClearReason);
    return true;
}

bool LXHistoryStore::applyRetentionPolicy(platform::Error *error) {
    bool succeeded = false;
    bool dropped = false;
    platform::Error failure;
    performLocked([&] {
        // Uses the store's current retention settings, unlike applyRetention, which takes explicit
        // limits.
        const QList<LXHistoryRecord> cleaned = cleanedRecords(storedRecords_);
        if (cleaned == storedRecords_) {
            succeeded = true;
            return;
        }
        if (!writeRecordsLocked(cleaned, &failure))
            return;
        // A failed recording deletion does not restore the file: the cleaned list stays in the
        // file and in memory, yet the call reports failure and posts no notification.
        succeeded = deleteRecordingsRemoved(storedRecords_, cleaned, &failure);
        setStoredRecordsLocked(cleaned);
        dropped = true;
    });
    if (!succeeded)
        platform::setError(error, failure);
    if (succeeded && dropped)
        postChangeNotification(kRetentionReason);
    return succeeded;
}

// This is a dry run with the given limits, normalized as applyRetention normalizes them. E.g. with
// 10 stored records of which 7 survive, retained is 7 and removed is 3.
LXHistoryRetentionImpact LXHistoryStore::retentionImpact(qint64 days, qint64 maxEntries) const {
    LXHistoryRetentionImpact impact;
    performLocked([&] {
        const QList<LXHistoryRecord> cleaned =
            cleanedRecords(storedRecords_, LXHistoryNormalizedRetentionDays(days),
                           LXHistoryNormalizedMaxEntries(maxEntries), now());
        impact.retainedRecordCount = quint64(cleaned.size());
        impact.removedRecordCount = quint64(storedRecords_.size() - cleaned.size());
        impact.removedRecordingCount = recordingCountRemoved(storedRecords_, cleaned);
    });
    return impact;
}

bool LXHistoryStore::applyRetention(qint64 days, qint64 maxEntries, platform::Error *error) {
    const qint64 normalizedDays = LXHistoryNormalizedRetentionDays(days);
    const qint64 normalizedMaxEntries = LXHistoryNormalizedMaxEntries(maxEntries);
    bool succeeded = false;
    bool dropped = false;
    platform::Error failure;
    performLocked([&] {
        const QList<LXHistoryRecord> cleaned =
            cleanedRecords(storedRecords_, normalizedDays, normalizedMaxEntries, now());
        if (cleaned != storedRecords_) {
            // On either failure, the old list is written back so the file matches unchanged
            // memory.
            if (!writeRecordsLocked(cleaned, &failure) ||
                !deleteRecordingsRemoved(storedRecords_, cleaned, &failure)) {
                platform::Error writeBackFailure;
                if (!writeRecordsLocked(storedRecords_, &writeBackFailure))
                    failure = writeBackFailure;
                return;
            }
            setStoredRecordsLocked(cleaned);
            dropped = true;
        }
        // The settings are saved even when nothing was dropped, but never after a failed write or
        // recording deletion.
        defaults_.set(LXHistoryRetentionDaysDefaultsKey, normalizedDays);
        defaults_.set(LXHistoryMaxEntriesDefaultsKey, normalizedMaxEntries);
        succeeded = true;
    });
    if (!succeeded) {
        platform::setError(error, failure);
        return false;
    }
    postChangeNotification(dropped ? kRetentionReason : kPreferencesReason);
    return true;
}

void LXHistoryStore::setHistoryEnabled(bool enabled) {
    // An unchanged value returns early, so it posts no notification.
    if (enabled == isHistoryEnabled())
        return;
    defaults_.set(LXHistoryEnabledDefaultsKey, enabled);
    postChangeNotification(kPreferencesReason);
}

void LXHistoryStore::setRetentionDays(qint64 days) {
    const qint64 normalized = LXHistoryNormalizedRetentionDays(days);
    // This goes through applyRetention, so a tighter limit drops records at once; the result is
    // discarded, and on failure the setting simply stays as it was.
    if (normalized != retentionDays())
        applyRetention(normalized, maxEntries());
}

void LXHistoryStore::setMaxEntries(qint64 maxEntries) {
    const qint64 normalized = LXHistoryNormalizedMaxEntries(maxEntries);
    if (normalized != this->maxEntries())
        applyRetention(retentionDays(), normalized);
}

QList<LXHistoryRecord> LXHistoryStore::recordsMatchingQuery(const QString &query) const {
    // The query is trimmed and folded once, then matched against a copy of the records.
    return LXHistoryRecordsMatchingFoldedQuery(records(), LXHistorySearchFolded(platform::trimmed(query)));
}
