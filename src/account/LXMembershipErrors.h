#pragma once

#include "platform/Error.h"

#include <QString>

// Failures of the account client: domain "com.quolmar.brindlecove.membership", the HTTP
// status (or the client's own code) as code, the user message, and the service's status
// word under "status" in the user info.
inline const QString LXMembershipErrorDomain = QStringLiteral("com.quolmar.brindlecove.membership");
inline const QString LXMembershipErrorStatusKey = QStringLiteral("status");

inline const QString LXMembershipStatusNetworkError = QStringLiteral("NETWORK_ERROR");
inline const QString LXMembershipStatusRequestFailed = QStringLiteral("REQUEST_FAILED");
inline const QString LXMembershipStatusServiceUnavailable = QStringLiteral("ACCOUNT_SERVICE_UNAVAILABLE");
inline const QString LXMembershipStatusTokenInvalid = QStringLiteral("TOKEN_INVALID");
inline const QString LXMembershipStatusTokenExpired = QStringLiteral("TOKEN_EXPIRED");
inline const QString LXMembershipStatusDeviceRevoked = QStringLiteral("DEVICE_REVOKED");
inline const QString LXMembershipStatusResponseInvalid = QStringLiteral("RESPONSE_INVALID");
inline const QString LXMembershipStatusTaskSessionInvalid = QStringLiteral("TASK_SESSION_INVALID");

inline const QString LXMembershipNetworkErrorMessage = QStringLiteral("无法连接会员服务，请检查网络后重试");
inline const QString LXMembershipServiceUnavailableMessage =
    QStringLiteral("当前服务器尚未启用账号服务，请稍后重试");
inline const QString LXMembershipLoginStateInvalidMessage = QStringLiteral("会员服务返回的登录状态无效");
inline const QString LXMembershipSignInFirstMessage = QStringLiteral("请先登录邮箱账号");
inline const QString LXMembershipTaskSessionTimeoutMessage =
    QStringLiteral("会员任务校验超时，请检查网络后重试");
inline const QString LXMembershipHostedTimeoutMessage = QStringLiteral("会员服务响应超时，请稍后重试");
inline const QString LXMembershipTaskSessionInvalidMessage = QStringLiteral("无法创建会员任务");
inline const QString LXMembershipMissingTextMessage = QStringLiteral("会员服务返回的结果中没有文本");

// An empty message becomes "会员服务请求失败", an empty status "REQUEST_FAILED".
platform::Error LXMembershipError(const QString &status, const QString &message, qint64 code);
// The status word of a membership error; empty for any other error.
QString LXMembershipErrorStatus(const platform::Error &error);
