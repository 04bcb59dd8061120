#pragma once

#include <QByteArray>
#include <QUrl>

// What the update check works with. The values are fixed when the program is built (the
// CMake cache variables BRINDLECOVE_STATUS_SERVICE_URL, BRINDLECOVE_STATUS_PUBLIC_KEY,
// BRINDLECOVE_DOWNLOAD_PAGE_URL and BRINDLECOVE_UPDATE_CHECK_ENABLED); no setting and no
// environment variable replaces them, so nobody but the maker can sign a status the
// program believes.
struct LXReleaseControlConfiguration {
    // The app-status service: https, or http to this machine for local testing.
    QUrl statusServiceURL;
    // An uncompressed P-256 point (65 bytes); without one no check ever runs.
    QByteArray statusPublicKey;
    // Opened by the update notice until a verified status announces another page.
    QUrl downloadPageURL;
    bool updateCheckEnabled = true;

    // The values this build was made with.
    static LXReleaseControlConfiguration builtIn();
};

// The switch "updateCheckEnabled" of this build.
bool LXReleaseUpdateCheckEnabledDefault();
