#pragma once

#include <QVariantMap>

#include <optional>

// One dictation's speed-and-outcome row: begun by the session controller when the
// recording stops, completed by the coordinator with "sessionIdentifier", "generation",
// "status" ("completed", "failed" or "cancelled"), "rawOnly", "rawLength", "finalLength"
// and "error", and stored by the controller's metrics handler.
using LXMetricsRecord = QVariantMap;

// Appends a copy of the row to metrics.json and keeps the newest 100. The "error" text is
// stored in its safe form, so no credential or request header reaches the file or the
// diagnostics export that copies it. No row does nothing. Main thread.
void LXAppendMetricsRecord(const std::optional<LXMetricsRecord> &record);
