#include "settings/LXAppVersion.h"

#include "platform/BuildInfo.h"

// Reports the build's short version, or a fixed fallback when empty.
QString LXAppVersion() {
    const QString version = platform::shortVersionString();
    return version.isEmpty() ? QStringLiteral("1.0.4") : version;
}
