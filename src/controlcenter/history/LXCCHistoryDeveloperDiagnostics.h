#pragma once

#include "pipeline/LXHistoryRecord.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>

// The developer view of one history record: its identity, task and model texts, timeline and
// the developer diagnostics the dictation stored with it, as groups of label and value rows.

// The display text of one value: "N/A" for none or an empty text, texts as they are, and for
// numbers (booleans included) milliseconds ("…Ms"), yes/no flags, volumes in percent or the
// plain number, by the key.
QString LXCCAudioMetricDisplayValue(const QString &key, const QVariant &value);

// The record's own values under the keys the groups name (recordID, generation, recordingMs...).
QVariantMap LXCCHistoryDiagnosticRecordValues(const LXHistoryRecord &record);
// The diagnostics with the record values laid over them: a record value wins over a
// diagnostic of the same key.
QVariantMap LXCCMergedHistoryDiagnosticValues(const QVariantMap &recordValues,
                                              const QVariantMap &diagnostics);

// One group of rows: its title, where its values come from and its (label, key) rows.
struct LXCCHistoryDiagnosticGroup {
    enum class Values { Merged, RecordOnly, DiagnosticsOnly };
    QString title;
    Values values;
    QList<std::pair<QString, QString>> fields;
};
// The six groups in display order.
const QList<LXCCHistoryDiagnosticGroup> &LXCCHistoryDiagnosticGroups();
