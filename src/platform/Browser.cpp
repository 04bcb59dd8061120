/*
 * Passes the address to Qt's desktop services and returns whether they succeeded.
 */
#include "platform/Browser.h"

#include <QDesktopServices>

namespace platform {

bool openInBrowser(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

} // namespace platform
