#pragma once

#include "pipeline/LXHistoryRecord.h"

#include <QString>

// The text as search compares it: case folded, accents and other combining marks removed
// ("Café" and "CAFE" both become "cafe").
QString LXHistorySearchFolded(const QString &text);

// Whether the raw or final text, a provider, a model or the target application contains
// the already folded query.
bool LXHistoryRecordMatchesFoldedQuery(const LXHistoryRecord &record, const QString &foldedQuery);

// The records that match the already folded query, in their order; all of them for an empty
// query.
QList<LXHistoryRecord> LXHistoryRecordsMatchingFoldedQuery(const QList<LXHistoryRecord> &records,
                                                           const QString &foldedQuery);
