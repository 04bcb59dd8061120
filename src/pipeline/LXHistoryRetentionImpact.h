#pragma once

#include <QtGlobal>

// What a retention change would do, counted before anything is removed.
struct LXHistoryRetentionImpact {
    quint64 retainedRecordCount = 0;
    quint64 removedRecordCount = 0;
    quint64 removedRecordingCount = 0;
};
