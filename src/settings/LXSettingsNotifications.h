#pragma once

#include <QString>

// Posted (no sender, no user info) whenever a setting that running services read changed.
inline const QString LXSettingsChangedNotification = QStringLiteral("BrindlecoveSettingsChanged");
