#pragma once

#include <QString>
#include <QUrl>

// The built-in address of the account service.
QString LXMembershipBuiltInAPIBaseURL();

// Whether passwords, codes and tokens may be sent to that address: "https" to any host, or
// plain "http" only to this machine (the fakes the tests run).
bool LXMembershipIsPermittedServiceURL(const QUrl &url);

// The address stored in "membershipAPIBaseURL" when it is usable: it parses, has a host and
// is permitted; otherwise the built-in address.
QUrl LXMembershipAPIBaseURLFromSetting(const QString &text);

// The path resolved below the base URL, which counts as a folder whether or not its text
// ends in "/"; one leading "/" of the path is ignored.
QUrl LXMembershipURLForPath(const QUrl &base, const QString &path);
