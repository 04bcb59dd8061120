/*
 * Builds membership errors with an empty message or status filled in, and reads the status word
 * back from the user info so callers can branch on it.
 */
#include "account/LXMembershipErrors.h"

platform::Error LXMembershipError(const QString &status, const QString &message, qint64 code) {
    const QString text = message.isEmpty() ? QStringLiteral("会员服务请求失败") : message;
    const QString word = status.isEmpty() ? LXMembershipStatusRequestFailed : status;
    return platform::Error(LXMembershipErrorDomain, code, text, {{LXMembershipErrorStatusKey, word}});
}

QString LXMembershipErrorStatus(const platform::Error &error) {
    // Only errors of the membership domain answer, so another domain's "status" entry is never
    // read as a membership status.
    if (error.domain != LXMembershipErrorDomain)
        return {};
    return error.userInfo.value(LXMembershipErrorStatusKey).toString();
}
