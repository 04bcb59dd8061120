#include "account/LXMembershipErrors.h"
#include "account/LXMembershipManager.h"

namespace {

using Result = std::optional<QJsonObject>;
using Failure = std::optional<platform::Error>;

// A missing argument goes out as an empty text, never as null.
QJsonValue text(const QString &value) {
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

QJsonObject LXMembershipManager::loginBody(std::initializer_list<std::pair<QString, QString>> fields) const {
    QJsonObject body = deviceLoginFields();
    for (const auto &[key, value] : fields)
        body.insert(key, text(value));
    return body;
}

void LXMembershipManager::performSimpleRequest(const QString &path, const QJsonObject &body,
                                               bool allowRefresh, LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.path = path;
    request.json = body;
    request.allowRefresh = allowRefresh;
    performRequest(std::move(request),
                   [completion = std::move(completion)](const Result &result, const Failure &error) {
                       complete(completion, result, error);
                   });
}

void LXMembershipManager::performLogin(const QString &path, const QJsonObject &body,
                                       LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.path = path;
    request.json = body;
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request),
                   [weak, completion = std::move(completion)](const Result &result, const Failure &error) {
                       const std::shared_ptr<LXMembershipManager> self = weak.lock();
                       if (!self)
                           return;
                       if (error) {
                           complete(completion, std::nullopt, error);
                           return;
                       }
                       platform::Error applying;
                       if (self->applyAuthenticationResponse(*result, &applying))
                           complete(completion, result, std::nullopt);
                       else
                           complete(completion, result, applying);
                   });
}

void LXMembershipManager::sendCodeToEmail(const QString &email, LXMembershipCompletion completion) {
    performSimpleRequest(QStringLiteral("auth/email/send-code"), {{QStringLiteral("email"), text(email)}},
                         false, std::move(completion));
}

void LXMembershipManager::sendRegistrationCodeToEmail(const QString &email,
                                                      LXMembershipCompletion completion) {
    performSimpleRequest(QStringLiteral("auth/email/register/send-code"),
                         {{QStringLiteral("email"), text(email)}}, false, std::move(completion));
}

void LXMembershipManager::loginWithEmailCode(const QString &email, const QString &code,
                                             LXMembershipCompletion completion) {
    performLogin(QStringLiteral("auth/email/login-code"),
                 loginBody({{QStringLiteral("email"), email}, {QStringLiteral("code"), code}}),
                 std::move(completion));
}

void LXMembershipManager::registerWithEmail(const QString &email, const QString &password,
                                            const QString &code, LXMembershipCompletion completion) {
    performLogin(QStringLiteral("auth/email/register-password"),
                 loginBody({{QStringLiteral("email"), email},
                            {QStringLiteral("password"), password},
                            {QStringLiteral("code"), code}}),
                 std::move(completion));
}

void LXMembershipManager::loginWithEmailPassword(const QString &email, const QString &password,
                                                 LXMembershipCompletion completion) {
    performLogin(QStringLiteral("auth/email/login-password"),
                 loginBody({{QStringLiteral("email"), email}, {QStringLiteral("password"), password}}),
                 std::move(completion));
}

void LXMembershipManager::startPasswordRecoveryForEmail(const QString &email,
                                                        LXMembershipCompletion completion) {
    performSimpleRequest(QStringLiteral("auth/recovery/start"), loginBody({{QStringLiteral("email"), email}}),
                         false, std::move(completion));
}

void LXMembershipManager::requestPasswordRecoveryEmailCode(const QString &recoveryToken,
                                                           LXMembershipCompletion completion) {
    performSimpleRequest(QStringLiteral("auth/recovery/email/send-code"),
                         {{QStringLiteral("device_id"), deviceIdentifier()},
                          {QStringLiteral("recovery_token"), text(recoveryToken)}},
                         false, std::move(completion));
}

void LXMembershipManager::passwordRecoveryStatus(const QString &recoveryToken,
                                                 LXMembershipCompletion completion) {
    performSimpleRequest(QStringLiteral("auth/recovery/status"),
                         {{QStringLiteral("device_id"), deviceIdentifier()},
                          {QStringLiteral("recovery_token"), text(recoveryToken)}},
                         false, std::move(completion));
}

void LXMembershipManager::completePasswordRecovery(const QString &recoveryToken, const QString &newPassword,
                                                   const QString &code, LXMembershipCompletion completion) {
    QJsonObject body = loginBody(
        {{QStringLiteral("recovery_token"), recoveryToken}, {QStringLiteral("password"), newPassword}});
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    performLogin(QStringLiteral("auth/recovery/complete"), body, std::move(completion));
}

void LXMembershipManager::sendPasswordResetCodeToEmail(const QString &email,
                                                       LXMembershipCompletion completion) {
    performSimpleRequest(QStringLiteral("auth/email/password-reset/send-code"),
                         {{QStringLiteral("email"), text(email)}}, false, std::move(completion));
}

void LXMembershipManager::resetPasswordForEmail(const QString &email, const QString &newPassword,
                                                const QString &code, LXMembershipCompletion completion) {
    performLogin(QStringLiteral("auth/email/password-reset/confirm"),
                 loginBody({{QStringLiteral("email"), email},
                            {QStringLiteral("password"), newPassword},
                            {QStringLiteral("code"), code}}),
                 std::move(completion));
}

void LXMembershipManager::refreshRecoveryRequests(LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.method = "GET";
    request.path = QStringLiteral("me/recovery-requests");
    request.allowRefresh = true;
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request),
                   [weak, completion = std::move(completion)](const Result &result, const Failure &error) {
                       const std::shared_ptr<LXMembershipManager> self = weak.lock();
                       if (!self)
                           return;
                       if (!error)
                           self->postRecoveryRequestsFromResult(*result);
                       complete(completion, result, error);
                   });
}

void LXMembershipManager::decideRecoveryChallenge(const QString &challengeIdentifier, bool approve,
                                                  LXMembershipCompletion completion) {
    performSimpleRequest(approve ? QStringLiteral("me/recovery-requests/approve")
                                 : QStringLiteral("me/recovery-requests/reject"),
                         {{QStringLiteral("device_id"), deviceIdentifier()},
                          {QStringLiteral("challenge_id"), text(challengeIdentifier)}},
                         true, std::move(completion));
}

void LXMembershipManager::refreshMembership(LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.method = "GET";
    request.path = QStringLiteral("me/membership");
    request.allowRefresh = true;
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request),
                   [weak, completion = std::move(completion)](const Result &result, const Failure &error) {
                       const std::shared_ptr<LXMembershipManager> self = weak.lock();
                       if (!self)
                           return;
                       if (!error) {
                           {
                               std::lock_guard lock(self->mutex_);
                               self->applyMembershipDictionaryLocked(result);
                           }
                           self->postStateChange();
                       }
                       complete(completion, result, error);
                   });
}

void LXMembershipManager::refreshDevices(LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.method = "GET";
    request.path = QStringLiteral("me/devices");
    request.allowRefresh = true;
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request),
                   [weak, completion = std::move(completion)](const Result &result, const Failure &error) {
                       const std::shared_ptr<LXMembershipManager> self = weak.lock();
                       if (!self)
                           return;
                       if (!error) {
                           const QJsonValue devices = result->value(QStringLiteral("devices"));
                           {
                               std::lock_guard lock(self->mutex_);
                               self->devices_ = devices.isArray() ? devices.toArray() : QJsonArray();
                           }
                           self->postStateChange();
                       }
                       complete(completion, result, error);
                   });
}

void LXMembershipManager::heartbeat(LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.path = QStringLiteral("me/devices/current/heartbeat");
    request.json = QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()}};
    request.allowRefresh = true;
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request),
                   [weak, completion = std::move(completion)](const Result &result, const Failure &error) {
                       const std::shared_ptr<LXMembershipManager> self = weak.lock();
                       if (!self)
                           return;
                       if (!error) {
                           const QJsonValue membership = result->value(QStringLiteral("membership"));
                           if (membership.isObject()) {
                               {
                                   std::lock_guard lock(self->mutex_);
                                   self->applyMembershipDictionaryLocked(membership.toObject());
                               }
                               self->postStateChange();
                           }
                           self->postRecoveryRequestsFromResult(*result);
                       }
                       complete(completion, result, error);
                   });
}

void LXMembershipManager::revokeDevice(const QString &targetDeviceIdentifier,
                                       LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.path = QStringLiteral("me/devices/revoke");
    request.json = QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()},
                               {QStringLiteral("target_device_id"), text(targetDeviceIdentifier)}};
    request.allowRefresh = true;
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request),
                   [weak, completion = std::move(completion)](const Result &result, const Failure &error) {
                       const std::shared_ptr<LXMembershipManager> self = weak.lock();
                       if (!self)
                           return;
                       if (!error)
                           self->refreshDevices({});
                       complete(completion, result, error);
                   });
}

void LXMembershipManager::logout(LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.path = QStringLiteral("auth/logout");
    request.json = QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()}};
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request),
                   [weak, completion = std::move(completion)](const Result &result, const Failure &error) {
                       const std::shared_ptr<LXMembershipManager> self = weak.lock();
                       if (!self)
                           return;
                       self->clearLoginState(false);
                       complete(completion, result, error);
                   });
}

void LXMembershipManager::postRecoveryRequestsFromResult(const QJsonObject &result) {
    QJsonValue requests = result.value(QStringLiteral("recovery_requests"));
    if (!requests.isArray())
        requests = result.value(QStringLiteral("requests"));
    if (!requests.isArray())
        return;
    for (const QJsonValue &request : requests.toArray()) {
        if (request.isObject())
            postNotification(LXMembershipRecoveryApprovalRequestedNotification,
                             {{QStringLiteral("request"), request.toObject().toVariantMap()}});
    }
}

void LXMembershipManager::handleAuthorizationError(const platform::Error &error) {
    const QString status = LXMembershipErrorStatus(error);
    if (status == LXMembershipStatusDeviceRevoked) {
        handleDeviceRevoked();
        return;
    }
    if (status != LXMembershipStatusTokenInvalid)
        return;
    {
        std::lock_guard lock(mutex_);
        if (!taskPreparations_.empty())
            return;
    }
    clearLoginState(false);
}

void LXMembershipManager::handleDeviceRevoked() {
    {
        std::lock_guard lock(mutex_);
        if (!taskPreparations_.empty()) {
            deferredDeviceRevocation_ = true;
            return;
        }
    }
    clearLoginState(true);
}
