#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The developer diagnostics keys a history record may carry. Everything else (credentials,
// request headers, audio, arbitrary extra data) never enters a record.
const QSet<QString> &LXHistoryDiagnosticsAllowedKeys();

// Entries of an allowed key whose value is a number (booleans included) or a string (keys
// the program holds replaced, then cut to 300 UTF-16 code units), as the history file holds
// them; empty when diagnostics are switched off or the value is neither a map nor a JSON
// object (as read back from the file). Non-finite numbers are dropped, since the history
// file cannot hold them.
QJsonObject LXHSanitizedDeveloperDiagnostics(const QVariant &value);
