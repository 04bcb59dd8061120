#pragma once

#include "pipeline/LXHistoryRecord.h"

#include <QDateTime>
#include <QList>

// Retention values as the store applies them: days <= 0 mean no age limit (0), others
// are clamped to 1...3650; a maximum <= 0 means no count limit (0), others 1...5000.
qint64 LXHistoryNormalizedRetentionDays(qint64 days);
qint64 LXHistoryNormalizedMaxEntries(qint64 maxEntries);

// Store order: newest first, equal times by identifier ascending.
bool LXHistoryRecordPrecedes(const LXHistoryRecord &a, const LXHistoryRecord &b);

// The records that retention keeps, in store order: none older than `days` days before
// `reference` (a record exactly at the cutoff stays), one record per identifier and per
// session identifier (the newest wins), at most `maxEntries` when that is > 0.
QList<LXHistoryRecord> LXHistoryCleanedRecords(QList<LXHistoryRecord> records, qint64 days, qint64 maxEntries,
                                               const QDateTime &reference);

// `newer` followed by the records of `older` that share neither identifier nor session with
// one of `newer`: what the history holds once `newer` arrived.
QList<LXHistoryRecord> LXHistoryMergedRecords(const QList<LXHistoryRecord> &newer,
                                              const QList<LXHistoryRecord> &older);

// The session identifiers, in the order of `old`, whose records left the history: not
// empty and shared by no retained record. Their recordings go with them.
QStringList LXHistorySessionsLeavingHistory(const QList<LXHistoryRecord> &old,
                                            const QList<LXHistoryRecord> &retained);

// One-shot migrations of the history preferences. The first gets the stored maximum
// before any default was registered (nullopt when none was stored).
qint64 LXHistoryMigratedMaxEntries(bool historyFileExists, std::optional<qint64> storedMaxEntries);
qint64 LXHistoryRetentionPresetForDays(qint64 days);
