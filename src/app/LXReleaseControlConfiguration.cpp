/*
 * Fills the update check's configuration from values compiled into the build: the two addresses
 * become URLs, the public key is read from hex text, and the enabled switch is the same build
 * value that LXReleaseUpdateCheckEnabledDefault returns.
 */
#include "app/LXReleaseControlConfiguration.h"

// The build passes the four values as these definitions (src/app/CMakeLists.txt).
LXReleaseControlConfiguration LXReleaseControlConfiguration::builtIn() {
    LXReleaseControlConfiguration configuration;
    configuration.statusServiceURL = QUrl(QStringLiteral(BRINDLECOVE_STATUS_SERVICE_URL));
    configuration.statusPublicKey = QByteArray::fromHex(BRINDLECOVE_STATUS_PUBLIC_KEY);
    configuration.downloadPageURL = QUrl(QStringLiteral(BRINDLECOVE_DOWNLOAD_PAGE_URL));
    configuration.updateCheckEnabled = LXReleaseUpdateCheckEnabledDefault();
    return configuration;
}

bool LXReleaseUpdateCheckEnabledDefault() {
    return BRINDLECOVE_UPDATE_CHECK_ENABLED;
}
