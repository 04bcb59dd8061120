#pragma once

#include "platform/CancelToken.h"
#include "platform/Defaults.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "settings/LXSecureStore.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

inline const QString LXMembershipStateDidChangeNotification =
    QStringLiteral("LXMembershipStateDidChangeNotification");
inline const QString LXMembershipDeviceRevokedNotification =
    QStringLiteral("LXMembershipDeviceRevokedNotification");
inline const QString LXMembershipRecoveryApprovalRequestedNotification =
    QStringLiteral("LXMembershipRecoveryApprovalRequestedNotification");

// Keychain service of the account client's secrets.
inline const QString LXMembershipKeychainService = QStringLiteral("com.quolmar.brindlecove.membership.v1");

// How a request ended: on success the reply object (empty when the reply had none) and no
// error; on failure no result and the error. A sign-in reply that could not be applied
// carries both.
using LXMembershipCompletion = std::function<void(const std::optional<QJsonObject> &result,
                                                  const std::optional<platform::Error> &error)>;

// The time limits of the client; tests shorten them.
struct LXMembershipTimeouts {
    double requestSeconds = 65.0;
    int taskSessionWaitMilliseconds = 25000;
    int hostedRequestWaitMilliseconds = 70000;
};

// One request through the pipeline. Exactly one of `json` and `body` is the body (JSON
// wins); with neither the request has no body.
struct LXMembershipRequest {
    QByteArray method = "POST";
    QString path;
    std::optional<QJsonObject> json;
    std::optional<QByteArray> body;
    QByteArray contentType;
    QString taskSessionID;
    bool allowRefresh = false;
    // Ends the request early besides the client's own end (a cancelled dictation).
    std::shared_ptr<platform::CancelToken> cancelToken;
};

// One member dictation's task session: asked for when its recording starts, awaited by its
// hosted calls. Guarded by the client's lock.
struct LXMembershipTaskPreparation {
    // The service has answered (with an identifier or an error).
    bool answered = false;
    QString taskSessionIdentifier;
    std::optional<platform::Error> error;
};

// The client of the account service: the sign-in state and where it is kept, the one
// request pipeline every call goes through, the account operations and the hosted task
// sessions of member mode. Made once and shared; any thread may call it. Requests run on a
// work queue of their own; public completions and notifications reach the main thread.
// Tokens live only in the keyring and in memory, and are never logged.
class LXMembershipManager : public platform::NotificationSender,
                            public std::enable_shared_from_this<LXMembershipManager> {
public:
    // Loads the persisted state; posts nothing.
    static std::shared_ptr<LXMembershipManager> create(const QUrl &apiBaseURL, LXSecureStore secureStore,
                                                       platform::Defaults &userDefaults,
                                                       LXMembershipTimeouts timeouts = {});
    // Requests still running are abandoned: their replies are dropped, completions never run.
    ~LXMembershipManager();
    LXMembershipManager(const LXMembershipManager &) = delete;
    LXMembershipManager &operator=(const LXMembershipManager &) = delete;

    // State.
    QUrl apiBaseURL() const { return apiBaseURL_; }
    QString deviceIdentifier() const;
    QString email() const;
    QString membershipStatus() const;
    QString membershipExpiresAt() const;
    // 0 free, 1 member (hosted transcription and polishing).
    int activeMode() const;
    bool isLoggedIn() const;
    QJsonArray devices() const;
    QJsonObject membershipDetails() const;
    bool deferredDeviceRevocation() const;
    // The interface's snapshot: "loggedIn", "email", "membershipStatus",
    // "membershipExpiresAt", "activeMode", "deviceIdentifier", "devices", "usage".
    QVariantMap stateDictionary() const;

    void setFreeMode();
    // Fails with "TOKEN_INVALID" (401) while signed out, posting nothing.
    bool tryEnableMemberMode(platform::Error *error = nullptr);

    static QString deviceName();
    static QString appVersion();
    QJsonObject deviceLoginFields() const;
    QUrl URLForPath(const QString &path) const;

    // The pipeline: sends one request (refreshing a rejected token and repeating the
    // request once when allowed). The completion runs on the client's work queue.
    void performRequest(LXMembershipRequest request, LXMembershipCompletion completion);
    // Applies a sign-in reply: both tokens reach the keyring or neither does.
    bool applyAuthenticationResponse(const QJsonObject &reply, platform::Error *error = nullptr);

    // Account operations; each completion runs on the main thread and may be empty.
    void sendCodeToEmail(const QString &email, LXMembershipCompletion completion);
    void sendRegistrationCodeToEmail(const QString &email, LXMembershipCompletion completion);
    void loginWithEmailCode(const QString &email, const QString &code, LXMembershipCompletion completion);
    void registerWithEmail(const QString &email, const QString &password, const QString &code,
                           LXMembershipCompletion completion);
    void loginWithEmailPassword(const QString &email, const QString &password,
                                LXMembershipCompletion completion);
    void startPasswordRecoveryForEmail(const QString &email, LXMembershipCompletion completion);
    void requestPasswordRecoveryEmailCode(const QString &recoveryToken, LXMembershipCompletion completion);
    void passwordRecoveryStatus(const QString &recoveryToken, LXMembershipCompletion completion);
    void completePasswordRecovery(const QString &recoveryToken, const QString &newPassword,
                                  const QString &code, LXMembershipCompletion completion);
    void sendPasswordResetCodeToEmail(const QString &email, LXMembershipCompletion completion);
    void resetPasswordForEmail(const QString &email, const QString &newPassword, const QString &code,
                               LXMembershipCompletion completion);
    void refreshRecoveryRequests(LXMembershipCompletion completion);
    void decideRecoveryChallenge(const QString &challengeIdentifier, bool approve,
                                 LXMembershipCompletion completion);
    void approveRecoveryChallenge(const QString &challengeIdentifier, LXMembershipCompletion completion) {
        decideRecoveryChallenge(challengeIdentifier, true, std::move(completion));
    }
    void rejectRecoveryChallenge(const QString &challengeIdentifier, LXMembershipCompletion completion) {
        decideRecoveryChallenge(challengeIdentifier, false, std::move(completion));
    }
    void refreshMembership(LXMembershipCompletion completion);
    void refreshDevices(LXMembershipCompletion completion);
    void heartbeat(LXMembershipCompletion completion);
    void revokeDevice(const QString &targetDeviceIdentifier, LXMembershipCompletion completion);
    // Signs out whatever the service answers (it may be unreachable).
    void logout(LXMembershipCompletion completion);

    // Member task sessions. `prepareTaskSession` returns at once; the blocking calls wait on
    // the calling (work) thread and must never run on the main thread.
    void prepareTaskSession(const QString &pipelineIdentifier, const QString &kind);
    QString taskSessionForPipelineIdentifier(const QString &pipelineIdentifier, platform::Error *error);
    std::optional<QJsonObject> performSynchronousRequest(LXMembershipRequest request, platform::Error *error);
    QString transcribeAudio(const QString &audioPath, const QString &pipelineIdentifier,
                            platform::Error *error);
    QString polishTranscript(const QString &transcript, const QString &context,
                             const QString &pipelineIdentifier, platform::Error *error);
    void finishPipelineIdentifier(const QString &pipelineIdentifier);
    // Content type of a recording sent for hosted transcription, by its extension.
    static QByteArray audioContentTypeForPath(const QString &path);

private:
    struct Reply;

    LXMembershipManager(const QUrl &apiBaseURL, LXSecureStore secureStore, platform::Defaults &userDefaults,
                        LXMembershipTimeouts timeouts);
    void loadPersistedState();
    void postStateChange();
    void postNotification(const QString &name, const QVariantMap &userInfo = {});
    static void complete(const LXMembershipCompletion &completion, const std::optional<QJsonObject> &result,
                         const std::optional<platform::Error> &error);

    static void send(const std::weak_ptr<LXMembershipManager> &weak, LXMembershipRequest request,
                     LXMembershipCompletion completion);
    void handleReply(const LXMembershipRequest &request, const Reply &reply,
                     const LXMembershipCompletion &completion);
    void refreshAccessToken(std::function<void(bool renewed)> completion);
    void applyMembershipDictionaryLocked(const std::optional<QJsonObject> &membership);

    // Operations' shared paths.
    // What a reply does to the client before its completion is queued; it answers the error
    // the caller receives.
    using ReplyEffect = std::function<std::optional<platform::Error>(
        LXMembershipManager &self, const std::optional<QJsonObject> &result,
        const std::optional<platform::Error> &error)>;
    void perform(const QByteArray &method, const QString &path, std::optional<QJsonObject> body,
                 bool allowRefresh, ReplyEffect effect, LXMembershipCompletion completion);
    void performLogin(const QString &path, const QJsonObject &body, LXMembershipCompletion completion);
    QJsonObject loginBody(std::initializer_list<std::pair<QString, QString>> fields) const;
    void postRecoveryRequestsFromResult(const QJsonObject &result);
    void handleAuthorizationError(const platform::Error &error);
    void handleDeviceRevoked();
    void clearLoginState(bool postDeviceRevoked);

    QString hostedText(const std::optional<QJsonObject> &reply, platform::Error *error) const;

    const QUrl apiBaseURL_;
    const LXSecureStore secureStore_;
    platform::Defaults &userDefaults_;
    const LXMembershipTimeouts timeouts_;
    // Cancelled when the client ends, so no request outlives it.
    const std::shared_ptr<platform::CancelToken> life_ = std::make_shared<platform::CancelToken>();

    // Recursive: the settings written under it announce their change synchronously, and an
    // observer of that notice may read the client's state on the same thread.
    mutable std::recursive_mutex mutex_;
    std::condition_variable_any taskSessionAnswered_;
    QString deviceIdentifier_;
    QString email_;
    QString membershipStatus_;
    QString membershipExpiresAt_;
    QString accessToken_;
    QString refreshToken_;
    int activeMode_ = 0;
    bool loggedIn_ = false;
    QJsonArray devices_;
    QJsonObject membershipDetails_;
    std::map<QString, std::shared_ptr<LXMembershipTaskPreparation>> taskPreparations_;
    bool deferredDeviceRevocation_ = false;
};
