#pragma once

#include "insertion/LXPasteVerification.h"

#include "platform/Queues.h"

#include <QString>
#include <QVariantMap>

// The paste log: one JSON object per line in "paste-diagnostics.jsonl" in the application
// folder (mode 0600, folder 0700), rotated to "paste-diagnostics.previous.jsonl" at 2 MiB.
// Records carry lengths, roles and verdicts, never the pasted text or the field's text.
inline constexpr qint64 LXPasteDiagnosticsRotationBytes = 2097152;

// Logs the record and queues its line for the file, its texts without any key the program
// holds; returns at once.
void LXAppendPasteDiagnostic(const QVariantMap &record);
// The snapshot without the field's text; empty for an empty snapshot.
QVariantMap LXPasteDiagnosticSnapshot(const LXPasteFocusSnapshot &snapshot);
// A fresh "diagnosticID": an upper-case UUID without braces.
QString LXNewPasteDiagnosticIdentifier();
// "2024-05-06T07:08:09.123Z", now.
QString LXISO8601Timestamp();
QString LXPasteDiagnosticsURL();
// The serial queue that writes the file ("com.brindlecove.paste-diagnostics"), owned by the
// platform runtime; tests wait on it.
platform::WorkQueue &LXPasteDiagnosticsQueue();
