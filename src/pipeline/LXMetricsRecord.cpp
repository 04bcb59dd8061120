#include "pipeline/LXMetricsRecord.h"

#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXPipelineSafeValues.h"
#include "platform/Text.h"

namespace {

constexpr qsizetype kMaximumMetricsRows = 100;

// The coordinator passes the error text as the failing component wrote it; the file (and
// the diagnostics export that copies it) gets the same safe form as the history.
LXMetricsRecord withSafeError(LXMetricsRecord row) {
    const QString key = QStringLiteral("error");
    const QVariant error = row.value(key);
    if (error.metaType().id() != QMetaType::QString)
        return row;
    const QString text = error.toString();
    row.insert(key, platform::isBlank(text) ? QStringLiteral("") : LXPipelineSafeHistoryErrorMessage(text));
    return row;
}

} // namespace

void LXAppendMetricsRecord(const std::optional<LXMetricsRecord> &record) {
    if (!record)
        return;
    QVariantList rows = LXLoadMetricsRecords();
    rows.append(withSafeError(*record));
    while (rows.size() > kMaximumMetricsRows)
        rows.removeFirst();
    LXSaveMetricsRecords(rows);
}
