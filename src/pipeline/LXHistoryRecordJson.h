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
QJsonObject LXHistoryRecordObject(const LXHistoryRecordFields &fields, const QJsonObject &diagnostics);

// The strict reader of that object. Unknown keys, a missing required field or a field of
// the wrong kind give nullopt with the history store's code 3; the record's own checks
// then apply (history-record codes 1 to 5). The older key "audioMetrics" is still read.
// `readText`, when given, is the compact text the object was read from (a line of the file).
std::optional<LXHistoryRecord> LXHistoryRecordFromDictionary(const QJsonValue &value,
                                                             platform::Error *error = nullptr,
                                                             QByteArrayView readText = {});

// Whether a record's compact text is spelt as the writer spells it, as far as any JSON
// reader can tell: valid UTF-8, one object with nothing around it, no white space or
// byte-order mark between its tokens, and inside its strings no escape but those of a
// quote, a backslash and the short control characters (a \u escape is written anew,
// which costs only time). Key order and the spelling of numbers are not looked at: the
// object read from the text is compared with the record's own, and every reader reads
// either spelling alike.
bool LXHistoryTextIsInWrittenForm(QByteArrayView text);
