/*
 * Trims and merges lists of history records. Records are ordered newest first, with equal times
 * ordered by identifier. Cleaning walks that order and keeps the first record of each identifier
 * and of each session, skipping those older than the age cutoff until the entry cap is reached.
 * The remaining functions clamp settings, merge lists, list sessions that leave the history and
 * choose a migrated entry cap.
 */
#include "pipeline/LXHistoryRetention.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kMaximumRetentionDays = 3650;
constexpr qint64 kMaximumEntries = 5000;
constexpr qint64 kDefaultMaxEntries = 200;
constexpr qint64 kMillisecondsPerDay = 24 * 60 * 60 * 1000;

// The oldest moment a record may have; an age limit reaching beyond every representable
// date keeps everything.
qint64 cutoffMilliseconds(qint64 days, const QDateTime &reference) {
    // Example: 3650 days gives 315,360,000,000 ms. If the product or the subtraction overflows,
    // the minimum is returned and no record falls before it.
    qint64 span = 0;
    qint64 cutoff = 0;
    if (__builtin_mul_overflow(days, kMillisecondsPerDay, &span) ||
        __builtin_sub_overflow(reference.toMSecsSinceEpoch(), span, &cutoff))
        return std::numeric_limits<qint64>::min();
    return cutoff;
}

} // namespace

qint64 LXHistoryNormalizedRetentionDays(qint64 days) {
    // Zero or less means no limit, matching the cleaner's checks; 5000 days becomes 3650.
    return days <= 0 ? 0 : std::min(days, kMaximumRetentionDays);
}

qint64 LXHistoryNormalizedMaxEntries(qint64 maxEntries) {
    return maxEntries <= 0 ? 0 : std::min(maxEntries, kMaximumEntries);
}

bool LXHistoryRecordPrecedes(const LXHistoryRecord &a, const LXHistoryRecord &b) {
    const qint64 left = a.createdAt().toMSecsSinceEpoch();
    const qint64 right = b.createdAt().toMSecsSinceEpoch();
    // Newest first; equal milliseconds fall back to ascending identifier, so the order is
    // deterministic.
    if (left != right)
        return left > right;
    return a.identifier() < b.identifier();
}

QList<LXHistoryRecord> LXHistoryCleanedRecords(QList<LXHistoryRecord> records, qint64 days, qint64 maxEntries,
                                               const QDateTime &reference) {
    // Sorting first means the newest record of each identifier or session is the one kept.
    std::sort(records.begin(), records.end(), LXHistoryRecordPrecedes);
    const bool hasCutoff = days >= 1;
    const qint64 cutoff = hasCutoff ? cutoffMilliseconds(days, reference) : 0;
    QSet<QString> keptIdentifiers, keptSessions;
    QList<LXHistoryRecord> kept;
    kept.reserve(records.size());
    for (const LXHistoryRecord &record : std::as_const(records)) {
        // A cap of zero or less means no cap; otherwise the walk stops as soon as the list is
        // full.
        if (maxEntries > 0 && kept.size() >= maxEntries)
            break;
        if (hasCutoff && record.createdAt().toMSecsSinceEpoch() < cutoff)
            continue;
        // A later, older record with a kept identifier or session is dropped even if it has its
        // own identifier.
        if (keptIdentifiers.contains(record.identifier()) ||
            keptSessions.contains(record.sessionIdentifier()))
            continue;
        keptIdentifiers.insert(record.identifier());
        keptSessions.insert(record.sessionIdentifier());
        kept.append(record);
    }
    return kept;
}

QList<LXHistoryRecord> LXHistoryMergedRecords(const QList<LXHistoryRecord> &newer,
                                              const QList<LXHistoryRecord> &older) {
    // Every newer record stays, in front. An older record is appended only if no newer one shares
    // its identifier or session; the result is not re-sorted.
    QList<LXHistoryRecord> result = newer;
    for (const LXHistoryRecord &record : older) {
        const bool replaced =
            std::any_of(newer.cbegin(), newer.cend(), [&](const LXHistoryRecord &candidate) {
                return candidate.identifier() == record.identifier() ||
                       candidate.sessionIdentifier() == record.sessionIdentifier();
            });
        if (!replaced)
            result.append(record);
    }
    return result;
}

QStringList LXHistorySessionsLeavingHistory(const QList<LXHistoryRecord> &old,
                                            const QList<LXHistoryRecord> &retained) {
    QSet<QString> retainedSessions;
    for (const LXHistoryRecord &record : retained)
        retainedSessions.insert(record.sessionIdentifier());
    QStringList leaving;
    for (const LXHistoryRecord &record : old) {
        // Empty session identifiers are never reported. A session with two old records appears
        // twice.
        if (!record.sessionIdentifier().isEmpty() && !retainedSessions.contains(record.sessionIdentifier()))
            leaving.append(record.sessionIdentifier());
    }
    return leaving;
}

qint64 LXHistoryMigratedMaxEntries(bool historyFileExists, std::optional<qint64> storedMaxEntries) {
    const qint64 stored = storedMaxEntries.value_or(0);
    if (historyFileExists)
        return stored > kDefaultMaxEntries ? std::min(stored, kMaximumEntries) : kMaximumEntries;
    return stored > 0 ? std::min(stored, kMaximumEntries) : kDefaultMaxEntries;
}

qint64 LXHistoryRetentionPresetForDays(qint64 days) {
    // Rounds up to the next preset: 10 gives 30 and 200 gives 365. Beyond a year or at zero or
    // less, the result is 0.
    if (days <= 0)
        return 0;
    if (days == 1)
        return 1;
    if (days <= 7)
        return 7;
    if (days <= 30)
        return 30;
    if (days <= 365)
        return 365;
    return 0;
}
