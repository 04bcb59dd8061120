/*
 * Keeps the signed-in state of the membership account (device identifier, tokens, email,
 * membership status and expiry, active mode, devices and details) in memory under mutex_, and
 * mirrors it into the keyring-backed secure store and the user defaults. create builds the manager
 * and runs loadPersistedState before handing it out, so every caller starts from what was stored.
 * Sign-ins go through applyAuthenticationResponse, membership replies through
 * applyMembershipDictionaryLocked with the mutex held, and sign-outs through clearLoginState. Each
 * change of state posts a state-change notification once the lock is released, and completions are
 * always delivered later on the main queue.
 */
#include "account/LXMembershipManager.h"

#include "account/LXMembershipErrors.h"
#include "account/LXMembershipServiceURL.h"
#include "platform/Queues.h"
#include "settings/LXAppVersion.h"
#include "settings/LXSettingsKeys.h"

#include <QSysInfo>
#include <QUuid>

namespace {

// Keyring account names for the three secrets, each read and written on its own.
const QString kDeviceIdentifierAccount = QStringLiteral("membership-device-id");
const QString kAccessTokenAccount = QStringLiteral("membership-access-token");
const QString kRefreshTokenAccount = QStringLiteral("membership-refresh-token");
// Status and mode words, both stored in the defaults and returned in the snapshot.
const QString kLoggedOut = QStringLiteral("logged_out");
const QString kFree = QStringLiteral("free");
const QString kMember = QStringLiteral("member");

// The snapshot shows an empty text where a value is missing.
QString textOrEmpty(const QString &text) {
    // A null text becomes a non-null empty one, so the snapshot never carries a null string.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

std::shared_ptr<LXMembershipManager> LXMembershipManager::create(const QUrl &apiBaseURL,
                                                                 LXSecureStore secureStore,
                                                                 platform::Defaults &userDefaults,
                                                                 LXMembershipTimeouts timeouts) {
    // The manager is only handed out after loadPersistedState has filled its fields.
    std::shared_ptr<LXMembershipManager> manager(
        new LXMembershipManager(apiBaseURL, std::move(secureStore), userDefaults, timeouts));
    manager->loadPersistedState();
    return manager;
}

LXMembershipManager::LXMembershipManager(const QUrl &apiBaseURL, LXSecureStore secureStore,
                                         platform::Defaults &userDefaults, LXMembershipTimeouts timeouts)
    : apiBaseURL_(apiBaseURL), secureStore_(secureStore.withIdentifierAccount(kDeviceIdentifierAccount)),
      userDefaults_(userDefaults), timeouts_(timeouts) {}

LXMembershipManager::~LXMembershipManager() {
    life_->cancel();
}

void LXMembershipManager::loadPersistedState() {
    // A keyring that cannot answer now (locked before the user unlocked it, or no Secret
    // Service yet) says nothing about what it holds: this run is signed out, and everything
    // stays stored for a later launch that can read it.
    const std::optional<QString> storedDevice =
        secureStore_.answeredStringForAccount(kDeviceIdentifierAccount);
    const std::optional<QString> access = secureStore_.answeredStringForAccount(kAccessTokenAccount);
    const std::optional<QString> refresh = secureStore_.answeredStringForAccount(kRefreshTokenAccount);
    // One unanswered read is enough to treat the whole keyring as unanswered.
    const bool keyringAnswered = storedDevice && access && refresh;
    QString device = storedDevice.value_or(QString());
    // A missing or short identifier is replaced: with no stored value the size is 0, so a new
    // "lxm_" plus a lowercase UUID is made; it is written back only when the keyring answered.
    if (device.size() < 16) {
        device = QStringLiteral("lxm_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        // Without a keyring the identifier still serves this run.
        if (storedDevice)
            secureStore_.setStringForAccount(device, kDeviceIdentifierAccount);
    }
    // Keyring and defaults are read before the lock is taken; only the member writes happen under
    // it.
    const QString email = userDefaults_.string(LXMembershipEmailDefaultsKey);
    const QString status = userDefaults_.string(LXMembershipStatusDefaultsKey);

    std::lock_guard lock(mutex_);
    deviceIdentifier_ = device;
    // No stored status at all reads as logged out.
    membershipStatus_ = status.isNull() ? kLoggedOut : status;
    membershipExpiresAt_ = userDefaults_.string(LXMembershipExpiresAtDefaultsKey);
    // Signed in only when the keyring answered and both tokens and the email are non-empty.
    loggedIn_ = keyringAnswered && !access->isEmpty() && !refresh->isEmpty() && !email.isEmpty();
    if (loggedIn_) {
        accessToken_ = *access;
        refreshToken_ = *refresh;
        email_ = email;
    } else if (!keyringAnswered) {
        // Nothing stored is touched, and the early return also skips the mode below, so the stored
        // mode word stays as it was.
        membershipStatus_ = kLoggedOut;
        membershipExpiresAt_.clear();
        return;
    } else if (!access->isEmpty() || !refresh->isEmpty() || !email.isEmpty()) {
        // Part of a sign-in is no sign-in: a leftover token must not go out with later
        // requests, so what remains of it is removed.
        secureStore_.removeAccount(kAccessTokenAccount);
        secureStore_.removeAccount(kRefreshTokenAccount);
        userDefaults_.remove(LXMembershipEmailDefaultsKey);
        userDefaults_.remove(LXMembershipExpiresAtDefaultsKey);
        userDefaults_.set(LXMembershipStatusDefaultsKey, kLoggedOut);
        membershipStatus_ = kLoggedOut;
        membershipExpiresAt_.clear();
    }
    // Member mode needs both a sign-in and a stored "member"; any other case is mode 0 with "free"
    // written back, so a stored "member" left by a partial sign-in turns into "free".
    activeMode_ = loggedIn_ && userDefaults_.string(LXMembershipActiveModeDefaultsKey) == kMember ? 1 : 0;
    if (activeMode_ == 0)
        userDefaults_.set(LXMembershipActiveModeDefaultsKey, kFree);
}

// Each accessor returns a copy taken under the mutex, so a reader on another thread never sees a
// half-written field.
QString LXMembershipManager::deviceIdentifier() const {
    std::lock_guard lock(mutex_);
    return deviceIdentifier_;
}

QString LXMembershipManager::email() const {
    std::lock_guard lock(mutex_);
    return email_;
}

QString LXMembershipManager::membershipStatus() const {
    std::lock_guard lock(mutex_);
    return membershipStatus_;
}

QString LXMembershipManager::membershipExpiresAt() const {
    std::lock_guard lock(mutex_);
    return membershipExpiresAt_;
}

int LXMembershipManager::activeMode() const {
    std::lock_guard lock(mutex_);
    return activeMode_;
}

bool LXMembershipManager::isLoggedIn() const {
    std::lock_guard lock(mutex_);
    return loggedIn_;
}

QJsonArray LXMembershipManager::devices() const {
    std::lock_guard lock(mutex_);
    return devices_;
}

QJsonObject LXMembershipManager::membershipDetails() const {
    std::lock_guard lock(mutex_);
    return membershipDetails_;
}

bool LXMembershipManager::deferredDeviceRevocation() const {
    std::lock_guard lock(mutex_);
    return deferredDeviceRevocation_;
}

QVariantMap LXMembershipManager::stateDictionary() const {
    std::lock_guard lock(mutex_);
    // Usage appears only when the details hold an object under "usage"; otherwise the snapshot has
    // an empty map.
    const QJsonValue usage = membershipDetails_.value(QStringLiteral("usage"));
    return {
        {QStringLiteral("loggedIn"), loggedIn_},
        {QStringLiteral("email"), textOrEmpty(email_)},
        {QStringLiteral("membershipStatus"), membershipStatus_.isEmpty() ? kLoggedOut : membershipStatus_},
        {QStringLiteral("membershipExpiresAt"), textOrEmpty(membershipExpiresAt_)},
        {QStringLiteral("activeMode"), activeMode_ == 1 ? kMember : kFree},
        {QStringLiteral("deviceIdentifier"), textOrEmpty(deviceIdentifier_)},
        {QStringLiteral("devices"), devices_.toVariantList()},
        {QStringLiteral("usage"), usage.isObject() ? usage.toObject().toVariantMap() : QVariantMap()},
    };
}

void LXMembershipManager::postNotification(const QString &name, const QVariantMap &userInfo) {
    // Observers are reached on the main thread, with this manager as the sender.
    platform::NotificationCenter::defaultCenter().postOnMainThread(name, this, userInfo);
}

void LXMembershipManager::postStateChange() {
    postNotification(LXMembershipStateDidChangeNotification);
}

void LXMembershipManager::complete(const LXMembershipCompletion &completion,
                                   const std::optional<QJsonObject> &result,
                                   const std::optional<platform::Error> &error) {
    // With no completion the result is dropped.
    if (!completion)
        return;
    // Result and error are captured by value and delivered later on the main queue, never inside
    // this call.
    platform::MainQueue::async([completion, result, error] { completion(result, error); });
}

void LXMembershipManager::setFreeMode() {
    {
        std::lock_guard lock(mutex_);
        activeMode_ = 0;
        userDefaults_.set(LXMembershipActiveModeDefaultsKey, kFree);
    }
    postStateChange();
}

bool LXMembershipManager::tryEnableMemberMode(platform::Error *error) {
    {
        std::lock_guard lock(mutex_);
        // Without a sign-in the mode stays as it is, no notification goes out, and the error is
        // TOKEN_INVALID with code 401.
        if (!loggedIn_) {
            platform::setError(error, LXMembershipError(LXMembershipStatusTokenInvalid,
                                                        LXMembershipSignInFirstMessage, 401));
            return false;
        }
        activeMode_ = 1;
        userDefaults_.set(LXMembershipActiveModeDefaultsKey, kMember);
    }
    postStateChange();
    return true;
}

QString LXMembershipManager::deviceName() {
    const QString name = QSysInfo::machineHostName();
    // An empty host name falls back to "Mac".
    return name.isEmpty() ? QStringLiteral("Mac") : name;
}

QString LXMembershipManager::appVersion() {
    const QString version = LXAppVersion();
    // A version shorter than five characters is replaced: "1.0" has three, so "1.0.4" is sent.
    return version.size() < 5 ? QStringLiteral("1.0.4") : version;
}

QJsonObject LXMembershipManager::deviceLoginFields() const {
    // deviceIdentifier() takes the lock itself, so this must not be called with mutex_ held.
    return {{QStringLiteral("device_id"), deviceIdentifier()},
            {QStringLiteral("device_name"), deviceName()},
            {QStringLiteral("app_version"), appVersion()}};
}

QUrl LXMembershipManager::URLForPath(const QString &path) const {
    return LXMembershipURLForPath(apiBaseURL_, path);
}

bool LXMembershipManager::applyAuthenticationResponse(const QJsonObject &reply, platform::Error *error) {
    const QString access = reply.value(QStringLiteral("access_token")).toString();
    const QString refresh = reply.value(QStringLiteral("refresh_token")).toString();
    const QString email = reply.value(QStringLiteral("email")).toString();
    // A reply missing any of the three changes nothing and fails as RESPONSE_INVALID with code
    // 500.
    if (access.isEmpty() || refresh.isEmpty() || email.isEmpty()) {
        platform::setError(error, LXMembershipError(LXMembershipStatusResponseInvalid,
                                                    LXMembershipLoginStateInvalidMessage, 500));
        return false;
    }
    QString previousAccess;
    {
        std::lock_guard lock(mutex_);
        // The access token still in memory is kept so the keyring can be restored if the refresh
        // token cannot be written.
        previousAccess = accessToken_;
    }
    // A failure here leaves the stored refresh token unchanged, and the store's error is passed
    // on.
    if (!secureStore_.setStringForAccount(access, kAccessTokenAccount, error))
        return false;
    if (!secureStore_.setStringForAccount(refresh, kRefreshTokenAccount, error)) {
        // The two tokens are one sign-in: the keyring goes back to the sign-in memory still
        // holds, so a restart never pairs the new access token with an old refresh token.
        if (previousAccess.isEmpty())
            secureStore_.removeAccount(kAccessTokenAccount);
        else
            secureStore_.setStringForAccount(previousAccess, kAccessTokenAccount);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        accessToken_ = access;
        refreshToken_ = refresh;
        email_ = email;
        loggedIn_ = true;
        // The defaults keep the email; the membership fields change only when the reply carries an
        // object under "membership".
        userDefaults_.set(LXMembershipEmailDefaultsKey, email);
        const QJsonValue membership = reply.value(QStringLiteral("membership"));
        if (membership.isObject())
            applyMembershipDictionaryLocked(membership.toObject());
    }
    postStateChange();
    return true;
}

// Callers hold mutex_. A missing status becomes "not_started", and a missing expiry removes the
// stored expiry rather than leaving an old one.
void LXMembershipManager::applyMembershipDictionaryLocked(const std::optional<QJsonObject> &membership) {
    if (!membership)
        return;
    const QJsonValue status = membership->value(QStringLiteral("status"));
    const QJsonValue expiry = membership->value(QStringLiteral("expires_at"));
    membershipStatus_ = status.isString() ? status.toString() : QStringLiteral("not_started");
    membershipExpiresAt_ = expiry.isString() ? expiry.toString() : QString();
    membershipDetails_ = *membership;
    userDefaults_.set(LXMembershipStatusDefaultsKey, membershipStatus_);
    if (membershipExpiresAt_.isEmpty())
        userDefaults_.remove(LXMembershipExpiresAtDefaultsKey);
    else
        userDefaults_.set(LXMembershipExpiresAtDefaultsKey, membershipExpiresAt_);
}

// Memory, defaults and keyring are all reset under one lock, including the deferred revocation
// flag and the member mode.
void LXMembershipManager::clearLoginState(bool postDeviceRevoked) {
    {
        std::lock_guard lock(mutex_);
        loggedIn_ = false;
        email_.clear();
        membershipStatus_ = kLoggedOut;
        membershipExpiresAt_.clear();
        activeMode_ = 0;
        accessToken_.clear();
        refreshToken_.clear();
        devices_ = QJsonArray();
        membershipDetails_ = QJsonObject();
        deferredDeviceRevocation_ = false;
        userDefaults_.remove(LXMembershipEmailDefaultsKey);
        userDefaults_.set(LXMembershipStatusDefaultsKey, kLoggedOut);
        userDefaults_.remove(LXMembershipExpiresAtDefaultsKey);
        userDefaults_.set(LXMembershipActiveModeDefaultsKey, kFree);
        // Held across the removals so that a sign-in applied meanwhile cannot lose its
        // tokens to this sign-out.
        secureStore_.removeAccount(kAccessTokenAccount);
        secureStore_.removeAccount(kRefreshTokenAccount);
    }
    postStateChange();
    // The revocation notice follows the state change, so observers already see the signed-out
    // state when it arrives.
    if (postDeviceRevoked)
        postNotification(LXMembershipDeviceRevokedNotification);
}
