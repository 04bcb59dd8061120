/*
 * Builds the developer page's address from a build-time macro and opens it with the given opener,
 * logging a failure. The form without arguments uses the desktop browser.
 */
#include "kit/LXDeveloperLink.h"

#include "platform/Browser.h"
#include "platform/Log.h"

QString LXDeveloperLinkAddress() {
    return QStringLiteral(BRINDLECOVE_DEVELOPER_LINK);
}

void LXOpenDeveloperLink(const LXWebPageOpener &open) {
    if (!open(QUrl(LXDeveloperLinkAddress())))
        platform::log(QStringLiteral("Brindlecove developer link could not be opened"));
}

void LXOpenDeveloperLink() {
    LXOpenDeveloperLink(platform::openInBrowser);
}
