#pragma once

#include <QString>
#include <QVariantList>

// Posted on the main thread, with no object, after every successful save.
inline const QString LXMetricsDidChangeNotificationName = QStringLiteral("BrindlecoveMetricsDidChange");

// metrics.json in the program's Application Support folder (created 0700 when missing).
QString LXMetricsFileURL();
// recording-protection-metrics.json beside it; the session controller writes it.
QString LXRecordingDiagnosticsFileURL();

// The rows of metrics.json, oldest first; empty when the file is missing, unreadable,
// damaged or not an array. The elements are not checked.
QVariantList LXLoadMetricsRecords();

// Replaces metrics.json with exactly these rows (pretty-printed, written atomically,
// 0600) and announces the change. Nothing happens when a row cannot be expressed as JSON
// or the write fails. A file that does not read as an array of rows is kept aside under
// a new name first, never overwritten: when it cannot be moved, nothing is written.
void LXSaveMetricsRecords(const QVariantList &records);

// One CSV cell: quoted, with its double quotes doubled, when it holds a comma, a double
// quote or a line feed; otherwise unchanged. Null gives the empty cell.
QString LXMetricsCSVCell(const QString &value);
