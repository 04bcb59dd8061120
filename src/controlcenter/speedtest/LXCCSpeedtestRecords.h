#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// What the speed-test page makes of the metrics file: at most the newest 100 rows, three
// summary figures, the model filters and the seven-column table rows.

inline const QString LXCCAllTranscribeModels = QStringLiteral("全部转写模型");
inline const QString LXCCAllPolishModels = QStringLiteral("全部润色模型");

// The last 100 elements of metrics.json (fewer when it holds fewer), oldest first.
QVariantList LXCCLoadMetricsRecords();

// A short tag of a provider: the first two characters of a display name that starts beyond
// ASCII, else its first three ASCII letters in lower case (the first three characters when
// it has none); "—" for none.
QString LXCCProviderAbbreviation(const QString &provider);
// "model (abbreviation)", the model as the user knows it ("—" when empty).
QString LXCCModelWithProvider(const QString &model, const QString &provider);
// "%.2fs" of a number or a text (a text that is no number counts 0); empty for anything else.
QString LXCCSecondsString(const QVariant &value);

// One table row: time, recording, transcription, polishing, total, transcription model,
// polishing model.
using LXCCMetricRow = QStringList;
LXCCMetricRow LXCCMetricRowFromRecord(const QVariantMap &record);

struct LXCCSpeedtestSummary {
    QString samples;      // "%lu 次" of every record
    QString averageTotal; // "%.2f s" over the positive totals, "—" without any
    QString failures;     // "%lu 次" of the records whose status is "失败"
};
LXCCSpeedtestSummary LXCCSummarizeMetricsRecords(const QVariantList &records);

// The filter's "all" entry, then each record's model text in order of first appearance,
// leaving out texts that contain "—".
QStringList LXCCSpeedFilterOptions(bool transcribe, const QVariantList &records);
// The rows of the records newest first, keeping those whose model texts equal the chosen
// filters (an empty filter or the "all" entry keeps every row).
QList<LXCCMetricRow> LXCCSpeedRows(const QVariantList &records, const QString &transcribeFilter,
                                   const QString &polishFilter);
