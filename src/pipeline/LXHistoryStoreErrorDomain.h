#pragma once

#include <QString>

// The history store's error domain; the record reader shares it for its code 3 errors.
inline const QString LXHistoryStoreErrorDomain = QStringLiteral("com.quolmar.brindlecove.history-store");
