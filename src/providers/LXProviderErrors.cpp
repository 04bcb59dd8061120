/*
 * Makes the platform errors of the provider subsystem: those of the shared "Brindlecove" domain
 * and the input errors of the connection tests.
 */
#include "providers/LXProviderErrors.h"

QString LXBrindlecoveErrorDomain() {
    return QStringLiteral("Brindlecove");
}

platform::Error LXBrindlecoveError(qint64 code, const QString &message) {
    return platform::Error(LXBrindlecoveErrorDomain(), code, message);
}

platform::Error LXSettingsTestError(const QString &message, qint64 code) {
    // Only a null message gets "连接失败"; an empty but non-null message stays empty.
    return platform::Error(QStringLiteral("BrindlecoveSettingsTest"), code,
                           message.isNull() ? QStringLiteral("连接失败") : message);
}
