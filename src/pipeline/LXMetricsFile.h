#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariantList>

// Posted on the main thread, with no object, after every successful save.
inline const QString LXMetricsDidChangeNotificationName = QStringLiteral("BrindlecoveMetricsDidChange");

// metrics.json in the program's Application Support folder (created 0700 when missing).
QString LXMetricsFileURL();
// recording-protection-metrics.json beside it; the session controller writes it.
QString LXRecordingDiagnosticsFileURL();

inline const QString LXMetricsFileErrorDomain = QStringLiteral("com.quolmar.brindlecove.metrics");

// The rows of metrics.json, oldest first; empty when the file is missing, unreadable,
// damaged or not an array. The elements are not checked. A file that is there but cannot
// be read as an array fills `problem` (code 1, the cause as underlying error); reading
// never moves or changes it.
QVariantList LXLoadMetricsRecords(platform::Error *problem = nullptr);

// Replaces metrics.json with exactly these rows (pretty-printed, written atomically, 0600,
// every key the program holds replaced in their texts) and announces the change. A file
// that cannot be read as an array of rows is moved aside as
// "metrics-corrupt-<time>-<UUID>.json" first and logged, never overwritten; when it cannot
// be moved, nothing is written (code 2). Rows JSON cannot express (code 3) and a failed
// write (code 4) also write nothing. False, with the error, when nothing was saved.
bool LXSaveMetricsRecords(const QVariantList &records, platform::Error *error = nullptr);

// One CSV cell: quoted, with its double quotes doubled, when it holds a comma, a double
// quote, a line feed or a carriage return; otherwise unchanged. Null gives the empty cell.
QString LXMetricsCSVCell(const QString &value);
