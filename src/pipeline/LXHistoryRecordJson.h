#pragma once

#include "pipeline/LXHistoryRecord.h"
#include "platform/Error.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

inline const QString LXHistoryRecordDiagnosticsKey = QStringLiteral("developerDiagnostics");

// The JSON object that stands for one record inside history.json. The two optional texts
// and the diagnostics are left out when empty.
QJsonObject LXHistoryRecordDictionary(const LXHistoryRecord &record);
// The same object made from a record's normalised fields and its sanitised diagnostics.
QJsonObject LXHistoryRecordObject(const LXHistoryRecordFields &fields, const QVariantMap &diagnostics);

// The strict reader of that object. Unknown keys, a missing required field or a field of
// the wrong kind give nullopt with the history store's code 3; the record's own checks
// then apply (history-record codes 1 to 3). The older key "audioMetrics" is still read.
std::optional<LXHistoryRecord> LXHistoryRecordFromDictionary(const QJsonValue &value,
                                                             platform::Error *error = nullptr);
