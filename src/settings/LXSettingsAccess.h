#pragma once

#include <QString>

// The stored text of a setting when it has at least one character (not trimmed: a text of
// spaces is returned as stored), a stored number as its text, else the fallback (absent
// when the fallback is absent).
QString LXDefault(const QString &key, const QString &fallback = QString());
// A stored on/off setting; on when unset or not readable as one.
bool LXDefaultSwitchEnabled(const QString &key);

// Build switches, fixed for a build.
bool LXDeveloperDiagnosticsEnabled();
QString LXDeveloperDiagnosticsBuildProfile();
QString LXDeveloperDiagnosticsSchemaVersion();
bool LXBundledLocalProvidersVisible();
