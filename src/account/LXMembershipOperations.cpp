/*
 * Each account operation builds a body and hands it to `perform`, which sends it through the
 * request pipeline. When the reply arrives, an optional effect may change the client's state
 * (tokens, membership, device list, recovery notices) and decides the error the caller gets; the
 * caller's completion is then handed to `complete`. Sign-in style calls share `performLogin`,
 * whose effect stores the returned tokens. Calls under "me/" may refresh a rejected token once;
 * the "auth/" calls never do. The authorization handlers at the end sign out, skip the sign-out or
 * only flag a revocation, depending on whether any task-session preparation is outstanding.
 */
#include "account/LXMembershipErrors.h"
#include "account/LXMembershipManager.h"

namespace {

using Result = std::optional<QJsonObject>;
using Failure = std::optional<platform::Error>;

// A missing argument goes out as an empty text, never as null.
QJsonValue text(const QString &value) {
    // Only a null string is replaced. An empty but non-null string passes through as it is, so
    // both reach the service as the same empty text.
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

// Starts from the device's sign-in fields so every login-style request describes this device. The
// caller's fields are inserted afterwards, so a key present in both takes the caller's value.
QJsonObject LXMembershipManager::loginBody(std::initializer_list<std::pair<QString, QString>> fields) const {
    QJsonObject body = deviceLoginFields();
    for (const auto &[key, value] : fields)
        body.insert(key, text(value));
    return body;
}

// The effect sees the raw result and error and returns the error the caller receives. For example,
// `performLogin` turns a successful reply whose tokens could not be stored into a failure, so the
// caller gets both the result and an error.
void LXMembershipManager::perform(const QByteArray &method, const QString &path,
                                  std::optional<QJsonObject> body, bool allowRefresh, ReplyEffect effect,
                                  LXMembershipCompletion completion) {
    LXMembershipRequest request;
    request.method = method;
    request.path = path;
    request.json = std::move(body);
    request.allowRefresh = allowRefresh;
    // A weak reference keeps a pending reply from holding the client alive.
    std::weak_ptr<LXMembershipManager> weak = weak_from_this();
    performRequest(std::move(request), [weak, effect = std::move(effect), completion = std::move(completion)](
                                           const Result &result, const Failure &error) {
        const std::shared_ptr<LXMembershipManager> self = weak.lock();
        // Once the client is gone, neither the effect nor the caller's completion runs.
        if (!self)
            return;
        // The state changes (and queues its notices) before the caller's completion.
        complete(completion, result, effect ? effect(*self, result, error) : error);
    });
}

// Refresh is never allowed here: these requests carry no bearer token, so there is no token to
// renew.
void LXMembershipManager::performLogin(const QString &path, const QJsonObject &body,
                                       LXMembershipCompletion completion) {
    perform(
        "POST", path, body, false,
        [](LXMembershipManager &self, const Result &result, const Failure &error) -> Failure {
            // On any failure the stored tokens are left as they were.
            if (error)
                return error;
            platform::Error applying;
            // Without an error the pipeline always delivers an object (an empty one when the reply
            // had no JSON body), so dereferencing it is valid.
            if (self.applyAuthenticationResponse(*result, &applying))
                return std::nullopt;
            // The result still reaches the caller next to this error.
            return applying;
        },
        std::move(completion));
}

// The code-sending calls carry only the email, without the device fields.
void LXMembershipManager::sendCodeToEmail(const QString &email, LXMembershipCompletion completion) {
    perform("POST", QStringLiteral("auth/email/send-code"),
            QJsonObject{{QStringLiteral("email"), text(email)}}, false, {}, std::move(completion));
}

void LXMembershipManager::sendRegistrationCodeToEmail(const QString &email,
                                                      LXMembershipCompletion completion) {
    perform("POST", QStringLiteral("auth/email/register/send-code"),
            QJsonObject{{QStringLiteral("email"), text(email)}}, false, {}, std::move(completion));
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
    // Recovery start carries the device fields but applies nothing from the reply; the caller gets
    // the raw result.
    perform("POST", QStringLiteral("auth/recovery/start"), loginBody({{QStringLiteral("email"), email}}),
            false, {}, std::move(completion));
}

void LXMembershipManager::requestPasswordRecoveryEmailCode(const QString &recoveryToken,
                                                           LXMembershipCompletion completion) {
    // The recovery-token calls identify the device only by its identifier.
    perform("POST", QStringLiteral("auth/recovery/email/send-code"),
            QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()},
                        {QStringLiteral("recovery_token"), text(recoveryToken)}},
            false, {}, std::move(completion));
}

void LXMembershipManager::passwordRecoveryStatus(const QString &recoveryToken,
                                                 LXMembershipCompletion completion) {
    perform("POST", QStringLiteral("auth/recovery/status"),
            QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()},
                        {QStringLiteral("recovery_token"), text(recoveryToken)}},
            false, {}, std::move(completion));
}

void LXMembershipManager::completePasswordRecovery(const QString &recoveryToken, const QString &newPassword,
                                                   const QString &code, LXMembershipCompletion completion) {
    QJsonObject body = loginBody(
        {{QStringLiteral("recovery_token"), recoveryToken}, {QStringLiteral("password"), newPassword}});
    // An empty code is left out of the body rather than sent as empty text, unlike the fields
    // passed through `loginBody`.
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    // A completed recovery signs the device in, like the other login paths.
    performLogin(QStringLiteral("auth/recovery/complete"), body, std::move(completion));
}

void LXMembershipManager::sendPasswordResetCodeToEmail(const QString &email,
                                                       LXMembershipCompletion completion) {
    perform("POST", QStringLiteral("auth/email/password-reset/send-code"),
            QJsonObject{{QStringLiteral("email"), text(email)}}, false, {}, std::move(completion));
}

void LXMembershipManager::resetPasswordForEmail(const QString &email, const QString &newPassword,
                                                const QString &code, LXMembershipCompletion completion) {
    performLogin(QStringLiteral("auth/email/password-reset/confirm"),
                 loginBody({{QStringLiteral("email"), email},
                            {QStringLiteral("password"), newPassword},
                            {QStringLiteral("code"), code}}),
                 std::move(completion));
}

// A successful reply posts one approval-request notification for each pending request object it
// lists.
void LXMembershipManager::refreshRecoveryRequests(LXMembershipCompletion completion) {
    perform(
        "GET", QStringLiteral("me/recovery-requests"), std::nullopt, true,
        [](LXMembershipManager &self, const Result &result, const Failure &error) {
            if (!error)
                self.postRecoveryRequestsFromResult(*result);
            return error;
        },
        std::move(completion));
}

void LXMembershipManager::decideRecoveryChallenge(const QString &challengeIdentifier, bool approve,
                                                  LXMembershipCompletion completion) {
    // Only the path differs between approving and rejecting; the body is the same.
    perform("POST",
            approve ? QStringLiteral("me/recovery-requests/approve")
                    : QStringLiteral("me/recovery-requests/reject"),
            QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()},
                        {QStringLiteral("challenge_id"), text(challengeIdentifier)}},
            true, {}, std::move(completion));
}

void LXMembershipManager::refreshMembership(LXMembershipCompletion completion) {
    perform(
        "GET", QStringLiteral("me/membership"), std::nullopt, true,
        [](LXMembershipManager &self, const Result &result, const Failure &error) {
            if (!error) {
                {
                    std::lock_guard lock(self.mutex_);
                    // The whole reply object is the membership dictionary here, unlike heartbeat,
                    // which nests it under "membership".
                    self.applyMembershipDictionaryLocked(result);
                }
                self.postStateChange();
            }
            return error;
        },
        std::move(completion));
}

void LXMembershipManager::refreshDevices(LXMembershipCompletion completion) {
    perform(
        "GET", QStringLiteral("me/devices"), std::nullopt, true,
        [](LXMembershipManager &self, const Result &result, const Failure &error) {
            if (!error) {
                const QJsonValue devices = result->value(QStringLiteral("devices"));
                {
                    std::lock_guard lock(self.mutex_);
                    // A missing or non-array "devices" value empties the list rather than keeping
                    // the old one.
                    self.devices_ = devices.isArray() ? devices.toArray() : QJsonArray();
                }
                self.postStateChange();
            }
            return error;
        },
        std::move(completion));
}

void LXMembershipManager::heartbeat(LXMembershipCompletion completion) {
    perform(
        "POST", QStringLiteral("me/devices/current/heartbeat"),
        QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()}}, true,
        [](LXMembershipManager &self, const Result &result, const Failure &error) {
            if (error)
                return error;
            const QJsonValue membership = result->value(QStringLiteral("membership"));
            // Membership is applied only when the heartbeat carries it as an object; recovery
            // requests are posted either way.
            if (membership.isObject()) {
                {
                    std::lock_guard lock(self.mutex_);
                    self.applyMembershipDictionaryLocked(membership.toObject());
                }
                self.postStateChange();
            }
            self.postRecoveryRequestsFromResult(*result);
            return error;
        },
        std::move(completion));
}

void LXMembershipManager::revokeDevice(const QString &targetDeviceIdentifier,
                                       LXMembershipCompletion completion) {
    perform(
        "POST", QStringLiteral("me/devices/revoke"),
        QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()},
                    {QStringLiteral("target_device_id"), text(targetDeviceIdentifier)}},
        true,
        [](LXMembershipManager &self, const Result &, const Failure &error) {
            // The caller hears of the revocation at once; the list follows with its own
            // state change.
            if (!error)
                self.refreshDevices({});
            return error;
        },
        std::move(completion));
}

// The effect ignores the outcome and always clears the sign-in, while the caller still receives
// any error. Refresh is off, so an expired token is not renewed just to sign out.
void LXMembershipManager::logout(LXMembershipCompletion completion) {
    perform(
        "POST", QStringLiteral("auth/logout"), QJsonObject{{QStringLiteral("device_id"), deviceIdentifier()}},
        false,
        [](LXMembershipManager &self, const Result &, const Failure &error) {
            self.clearLoginState(false);
            return error;
        },
        std::move(completion));
}

// "recovery_requests" is tried first and "requests" second. Entries that are not objects are
// skipped, and each object becomes its own notification under the key "request".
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

// Other statuses leave the sign-in in place. For example, a TOKEN_EXPIRED whose refresh failed
// keeps the client signed in.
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
        // While any dictation has a task-session preparation outstanding, an invalid token does
        // not sign out. Nothing is recorded for it either, unlike a revocation.
        if (!taskPreparations_.empty())
            return;
    }
    clearLoginState(false);
}

void LXMembershipManager::handleDeviceRevoked() {
    {
        std::lock_guard lock(mutex_);
        if (!taskPreparations_.empty()) {
            // Only a flag is set, readable through `deferredDeviceRevocation()`, so the sign-in is
            // not cleared during a dictation.
            deferredDeviceRevocation_ = true;
            return;
        }
    }
    // Passes true, unlike the invalid-token path.
    clearLoginState(true);
}
