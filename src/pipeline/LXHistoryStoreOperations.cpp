#include "pipeline/LXHistoryRetention.h"
#include "pipeline/LXHistorySearch.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Text.h"

namespace {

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
    return store.deleteRecordsMatching(
        [&](const LXHistoryRecord &record) { return (record.*field)() == wanted; }, kDeleteReason, error,
        recordingsToo);
}

} // namespace

bool LXHistoryStore::appendRecord(const std::optional<LXHistoryRecord> &record, platform::Error *error) {
    if (!record) {
        platform::setError(
            error, platform::Error(LXHistoryStoreErrorDomain, 3, QStringLiteral("无法追加空历史记录。")));
        return false;
    }
    if (!isHistoryEnabled())
        return true;
    auto sameEntry = [&](const LXHistoryRecord &other) {
        return other.identifier() == record->identifier() ||
               other.sessionIdentifier() == record->sessionIdentifier();
    };
    {
        std::lock_guard state(loadStateMutex_);
        if (!loaded_) {
            appendedWhileLoading_.removeIf(sameEntry);
            appendedWhileLoading_.prepend(*record);
            return true;
        }
    }
    bool appended = false;
    bool keptInMemory = false;
    platform::Error failure;
    performLocked([&] {
        // A retried dictation keeps its session: its new record replaces the old one,
        // and the session's recording stays with it.
        QList<LXHistoryRecord> candidates{*record};
        for (const LXHistoryRecord &stored : std::as_const(storedRecords_)) {
            if (!sameEntry(stored))
                candidates.append(stored);
        }
        const QList<LXHistoryRecord> cleaned = cleanedRecords(candidates);
        if (!writeRecordsLocked(cleaned, &failure)) {
            // The file could not be written (or may not be, while writes are blocked), but
            // the dictation must not vanish: keep it in memory, shown, until the next
            // successful write or load stores it.
            QList<LXHistoryRecord> unsaved{*record};
            for (const LXHistoryRecord &pending : std::as_const(unsavedRecords_)) {
                if (!sameEntry(pending))
                    unsaved.append(pending);
            }
            unsaved.removeIf([&](const LXHistoryRecord &pending) { return !cleaned.contains(pending); });
            unsavedRecords_ = unsaved;
            setStoredRecordsLocked(cleaned);
            keptInMemory = true;
            return;
        }
        appended = deleteRecordingsRemoved(candidates, cleaned, &failure);
        setStoredRecordsLocked(cleaned);
    });
    if (!appended)
        platform::setError(error, failure);
    if (appended || keptInMemory)
        postChangeNotification(kAppendReason);
    return appended;
}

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
        if (kept.size() == storedRecords_.size()) {
            succeeded = true;
            return;
        }
        if (!writeRecordsLocked(kept, &failure))
            return;
        // A recording that cannot be deleted keeps its record, so nothing is left orphaned.
        if (recordingsToo == RecordingsToo::Yes && !deleteRecordingsRemoved(storedRecords_, kept, &failure)) {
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
        const QList<LXHistoryRecord> cleaned = cleanedRecords(storedRecords_);
        if (cleaned == storedRecords_) {
            succeeded = true;
            return;
        }
        if (!writeRecordsLocked(cleaned, &failure))
            return;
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
    if (enabled == isHistoryEnabled())
        return;
    defaults_.set(LXHistoryEnabledDefaultsKey, enabled);
    postChangeNotification(kPreferencesReason);
}

void LXHistoryStore::setRetentionDays(qint64 days) {
    const qint64 normalized = LXHistoryNormalizedRetentionDays(days);
    if (normalized != retentionDays())
        applyRetention(normalized, maxEntries());
}

void LXHistoryStore::setMaxEntries(qint64 maxEntries) {
    const qint64 normalized = LXHistoryNormalizedMaxEntries(maxEntries);
    if (normalized != this->maxEntries())
        applyRetention(retentionDays(), normalized);
}

QList<LXHistoryRecord> LXHistoryStore::recordsMatchingQuery(const QString &query) const {
    return LXHistoryRecordsMatchingFoldedQuery(records(), LXHistorySearchFolded(platform::trimmed(query)));
}
