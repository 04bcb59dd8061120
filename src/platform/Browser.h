#pragma once

#include <QUrl>

namespace platform {

// Opens the address with the user's default web browser (through the desktop's opener);
// false when none could be started.
bool openInBrowser(const QUrl &url);

} // namespace platform
