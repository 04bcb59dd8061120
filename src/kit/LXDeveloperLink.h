#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The developer's web page: a fixed address of the build, opened from the classic
// windows' footer link, the Control Center's sidebar and the application delegate alike.
QString LXDeveloperLinkAddress();

using LXWebPageOpener = std::function<bool(const QUrl &url)>;

// Opens the page with the opener (the desktop's default browser unless a test gives its
// own); a page that could not be opened is only logged.
void LXOpenDeveloperLink(const LXWebPageOpener &open);
void LXOpenDeveloperLink();
