/*
 * Decides which service addresses the client may use: HTTPS to any host, or plain HTTP only to a
 * loopback host. A setting outside these falls back to the built-in address.
 */
#include "account/LXMembershipServiceURL.h"

#include "platform/Http.h"

QString LXMembershipBuiltInAPIBaseURL() {
    return QStringLiteral("https://account.quolmar.com/api");
}

bool LXMembershipIsPermittedServiceURL(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && platform::http::isLoopbackHost(url.host()));
}

QUrl LXMembershipAPIBaseURLFromSetting(const QString &text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return LXMembershipIsPermittedServiceURL(url) ? url : QUrl(LXMembershipBuiltInAPIBaseURL());
}

QUrl LXMembershipURLForPath(const QUrl &base, const QString &path) {
    QString folder = base.toString();
    // The trailing slash makes the base a folder, so a base ending in "/api" with "me/devices"
    // resolves to ".../api/me/devices" instead of replacing "api".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString relative = path.startsWith(u'/') ? path.mid(1) : path;
    return QUrl(folder).resolved(QUrl(relative));
}
