#pragma once

#include "platform/Error.h"

#include <QString>

// Codes that the recognition and polishing clients put into their errors, the same in
// every domain of this subsystem. Other codes are HTTP statuses of replies outside 2xx.
enum LXProviderErrorCode : qint64 {
    LXProviderErrorTimedOut = -1001,
    LXProviderErrorLocalEngineARefused = -1004,
    LXProviderErrorSendQueueBackedUp = -1009,
    LXProviderErrorUnusableInput = 400,
    LXProviderErrorMissingKey = 401,
    LXProviderErrorMissingItem = 404,
    LXProviderErrorLocalFailure = 500,
    LXProviderErrorServerFailure = 502,
};

// "Brindlecove": the request runners, the transcription dispatcher and the polish client.
QString LXBrindlecoveErrorDomain();

platform::Error LXBrindlecoveError(qint64 code, const QString &message);

// Input errors of the connection tests: domain "BrindlecoveSettingsTest", "连接失败" when
// the message is absent.
platform::Error LXSettingsTestError(const QString &message, qint64 code);
