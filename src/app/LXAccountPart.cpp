/*
 * Ties membership accounts into the running application. `LXDelegateAccountEnvironment` gives the
 * account part access to the delegate's capsule, status menu, sign-in window and modal alerts.
 * `LXAccountPart` creates the membership manager in `setupMembership`, wraps it for the dictation
 * controller, and reacts to its notifications: a revoked device shows a capsule error, a logout
 * opens sign-in, and a recovery request asks for approval. While logged in it refreshes on
 * activation and on a heartbeat timer. Control Center actions go to the manager, or to
 * `LXAccountIntegration`'s defaults before `setupMembership` has run. Observers, timers and
 * callbacks are bound to `context_`, and deferred callbacks check it through a `QPointer`.
 */
#include "app/LXAccountPart.h"

#include "account/LXMembershipManager.h"
#include "account/LXMembershipServiceURL.h"
#include "app/AppDelegate.h"
#include "app/LXApplicationIcon.h"
#include "app/LXRecoveryApprovalAlert.h"
#include "capsule/LXHUDWindow.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "settings/LXSettingsKeys.h"
#include "signin/LXMembershipAuthWindowController.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {

// The account client as the dictation controller's member-mode collaborator.
class DictationMembershipClient final : public LXMembershipClient {
public:
    // Holds a shared reference, so the manager stays alive as long as the dictation controller
    // keeps this wrapper.
    explicit DictationMembershipClient(std::shared_ptr<LXMembershipManager> client)
        : client_(std::move(client)) {}

    int activeMode() const override { return client_->activeMode(); }
    void prepareTaskSession(const QString &pipelineIdentifier, const QString &kind) override {
        client_->prepareTaskSession(pipelineIdentifier, kind);
    }
    QString transcribeAudio(const QString &audioPath, const QString &pipelineIdentifier,
                            platform::Error *error) override {
        return client_->transcribeAudio(audioPath, pipelineIdentifier, error);
    }
    QString polishTranscript(const QString &transcript, const QString &context,
                             const QString &pipelineIdentifier, platform::Error *error) override {
        return client_->polishTranscript(transcript, context, pipelineIdentifier, error);
    }
    void finishPipelineIdentifier(const QString &pipelineIdentifier) override {
        client_->finishPipelineIdentifier(pipelineIdentifier);
    }

private:
    std::shared_ptr<LXMembershipManager> client_;
};

const QString kDeviceRevokedMessage = QStringLiteral("账号已在其他设备登录，本设备需要重新登录");

} // namespace

bool LXDelegateAccountEnvironment::dictationInProgress() {
    return delegate_.parts().session->dictationInProgress();
}

bool LXDelegateAccountEnvironment::applicationIsActive() {
    // Only the fully active state counts; an inactive, hidden or suspended application returns
    // false.
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void LXDelegateAccountEnvironment::showCapsuleError(const QString &text) {
    // The capsule is null until its launch step runs, and messages sent before then are dropped.
    if (delegate_.hud())
        delegate_.hud()->showError(text);
}

void LXDelegateAccountEnvironment::showCapsuleResult(const QString &text) {
    if (delegate_.hud())
        delegate_.hud()->showResult(text);
}

void LXDelegateAccountEnvironment::showAccountPage() {
    delegate_.parts().statusMenu->showControlCenterPageIdentifier(QStringLiteral("account"));
}

LXDelegateAccountEnvironment::LXDelegateAccountEnvironment(AppDelegate &delegate) : delegate_(delegate) {}

LXDelegateAccountEnvironment::~LXDelegateAccountEnvironment() = default;

void LXDelegateAccountEnvironment::showSignInWindow(const std::shared_ptr<LXMembershipManager> &client,
                                                    std::function<void()> succeeded) {
    // The window is made on first request and kept, together with the client it was made with.
    // Each call replaces the success handler, so only the latest request's callback runs, and then
    // shows the password login form.
    if (!signInWindow_) {
        signInWindow_ = std::make_unique<LXMembershipAuthWindowController>(client);
        signInWindow_->setAppIcon(LXApplicationIconImage(144));
    }
    signInWindow_->setAuthenticationSuccessHandler(std::move(succeeded));
    signInWindow_->showPasswordLogin();
}

bool LXDelegateAccountEnvironment::approveRecovery(const QString &deviceName) {
    // `exec` blocks in a nested event loop until the user answers, and the decision is then read
    // from the alert itself.
    const std::unique_ptr<QMessageBox> alert = LXMakeRecoveryApprovalAlert(deviceName);
    alert->exec();
    return LXRecoveryApprovalAlertApproved(*alert);
}

void LXDelegateAccountEnvironment::showRecoveryDecisionFailure(const QString &message,
                                                               const QString &informativeText) {
    // The message serves as both the window title and the main text.
    QMessageBox alert(QMessageBox::Warning, message, message);
    alert.setInformativeText(informativeText);
    alert.exec();
}

LXAccountPart::LXAccountPart(std::unique_ptr<LXAccountEnvironment> environment)
    : environment_(std::move(environment)) {}

LXAccountPart::~LXAccountPart() = default;

void LXAccountPart::setupMembership() {
    platform::Defaults &defaults = platform::Defaults::standard();
    const QUrl base = LXMembershipAPIBaseURLFromSetting(defaults.string(LXMembershipAPIBaseURLDefaultsKey));
    // Credentials go through a secure store under the membership keychain service, using the
    // environment's keychain.
    client_ = LXMembershipManager::create(
        base, LXSecureStore(LXMembershipKeychainService, environment_->keychain()), defaults);
    dictationClient_ = std::make_shared<DictationMembershipClient>(client_);
    // Clearing the set lets the new client present any recovery challenge again.
    presentedRecoveryChallengeIdentifiers_.clear();

    auto &center = platform::NotificationCenter::defaultCenter();
    // Each observer listens only to notifications sent by this client and is registered with
    // `context_`.
    center.addObserver(
        LXMembershipDeviceRevokedNotification, client_.get(), &context_,
        [this](const platform::Notification &) { environment_->showCapsuleError(kDeviceRevokedMessage); });
    center.addObserver(LXMembershipStateDidChangeNotification, client_.get(), &context_,
                       [this](const platform::Notification &) { membershipStateChanged(); });
    center.addObserver(LXMembershipRecoveryApprovalRequestedNotification, client_.get(), &context_,
                       [this](const platform::Notification &notification) {
                           recoveryApprovalRequested(notification.userInfo);
                       });
    // Only a GUI application has an activation state; under a plain core application, activation
    // refreshes never happen.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::applicationStateChanged, &context_,
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive)
                                 applicationDidBecomeActive();
                         });
    }
    heartbeatTimer_.setInterval(kHeartbeatIntervalMilliseconds);
    QObject::connect(&heartbeatTimer_, &QTimer::timeout, &context_, [this] { heartbeatTimerFired(); });
    heartbeatTimer_.start();

    // A session restored from stored credentials is refreshed at once (membership, devices,
    // recovery requests), with no callbacks.
    if (client_->isLoggedIn()) {
        client_->refreshMembership({});
        client_->refreshDevices({});
        client_->refreshRecoveryRequests({});
    }
}

bool LXAccountPart::isLoggedIn() {
    return client_ && client_->isLoggedIn();
}

// Mode 1 is member mode; with no client the result is false.
bool LXAccountPart::memberModeActive() {
    return client_ && client_->activeMode() == 1;
}

// Null before `setupMembership`.
std::shared_ptr<LXMembershipClient> LXAccountPart::dictationMembershipClient() {
    return dictationClient_;
}

void LXAccountPart::applicationDidBecomeActive() {
    if (!isLoggedIn())
        return;
    client_->refreshMembership({});
    client_->refreshRecoveryRequests({});
}

void LXAccountPart::heartbeatTimerFired() {
    if (isLoggedIn())
        client_->heartbeat({});
}

void LXAccountPart::membershipStateChanged() {
    // The sign-in window is only considered after a change that leaves the user logged out.
    if (isLoggedIn())
        return;
    // Checked again once the change has settled: a dictation that runs keeps the window
    // closed, and nothing opens it later on the dictation's behalf.
    QTimer::singleShot(0, &context_, [this] {
        if (!isLoggedIn() && !environment_->dictationInProgress())
            showMembershipAuthentication();
    });
}

void LXAccountPart::recoveryApprovalRequested(const QVariantMap &userInfo) {
    const QVariantMap request = userInfo.value(QStringLiteral("request")).toMap();
    const QVariant identifierValue = request.value(QStringLiteral("id"));
    // Only a string id is accepted; an id of any other type becomes empty and the request is
    // ignored.
    const QString identifier =
        identifierValue.typeId() == QMetaType::QString ? identifierValue.toString() : QString();
    // A request is ignored when it has no id, the user is logged out, the application is not
    // active, or that id was already presented. Duplicate notifications therefore show one alert.
    if (identifier.isEmpty() || !isLoggedIn() || !environment_->applicationIsActive() ||
        presentedRecoveryChallengeIdentifiers_.contains(identifier))
        return;
    // The id is recorded before the modal alert, so a repeat that arrives during `exec`'s nested
    // loop is dropped.
    presentedRecoveryChallengeIdentifiers_.insert(identifier);
    const QVariant nameValue = request.value(QStringLiteral("requested_device_name"));
    // A missing or non-string device name falls back to a generic "another device" label.
    const QString deviceName =
        nameValue.typeId() == QMetaType::QString ? nameValue.toString() : QStringLiteral("另一台设备");

    const bool approve = environment_->approveRecovery(deviceName);
    QPointer<QObject> alive(&context_);
    // On success the id stays in the set, so that challenge is never asked again. On failure the
    // id is removed so a later notification can ask again, and an alert titled after the decision
    // shows the server's message, or a default line when it is empty.
    client_->decideRecoveryChallenge(
        identifier, approve,
        [this, alive, identifier, approve](const std::optional<QJsonObject> &,
                                           const std::optional<platform::Error> &error) {
            if (!alive || !error)
                return;
            presentedRecoveryChallengeIdentifiers_.remove(identifier);
            const QString message =
                error->message.isEmpty() ? QStringLiteral("请求已失效，请稍后重试。") : error->message;
            environment_->showRecoveryDecisionFailure(
                approve ? QStringLiteral("批准失败") : QStringLiteral("拒绝失败"), message);
        });
}

void LXAccountPart::showMembershipAuthentication() {
    if (!client_)
        return;
    QPointer<QObject> alive(&context_);
    // The `alive` check keeps a sign-in that finishes after the part is gone from calling into it.
    environment_->showSignInWindow(client_, [this, alive] {
        if (alive)
            signInSucceeded();
    });
}

void LXAccountPart::signInSucceeded() {
    // After sign-in the device list is refreshed and the account page opens, with a capsule
    // confirmation.
    client_->refreshDevices({});
    environment_->showCapsuleResult(QStringLiteral("登录成功"));
    environment_->showAccountPage();
}

QVariantMap LXAccountPart::membershipState() {
    return client_ ? client_->stateDictionary() : QVariantMap();
}

void LXAccountPart::sendMembershipCodeToEmail(const QString &email, Completion completion) {
    // Before `setupMembership` every account action falls back to the `LXAccountIntegration`
    // default.
    if (!client_)
        return LXAccountIntegration::sendMembershipCodeToEmail(email, std::move(completion));
    client_->sendCodeToEmail(email, std::move(completion));
}

void LXAccountPart::loginMembershipWithCode(const QString &email, const QString &code,
                                            Completion completion) {
    if (!client_)
        return LXAccountIntegration::loginMembershipWithCode(email, code, std::move(completion));
    client_->loginWithEmailCode(email, code, std::move(completion));
}

void LXAccountPart::registerMembership(const QString &email, const QString &password, const QString &code,
                                       Completion completion) {
    if (!client_)
        return LXAccountIntegration::registerMembership(email, password, code, std::move(completion));
    client_->registerWithEmail(email, password, code, std::move(completion));
}

void LXAccountPart::loginMembershipWithPassword(const QString &email, const QString &password,
                                                Completion completion) {
    if (!client_)
        return LXAccountIntegration::loginMembershipWithPassword(email, password, std::move(completion));
    client_->loginWithEmailPassword(email, password, std::move(completion));
}

void LXAccountPart::refreshMembershipAccount(Completion completion) {
    if (!client_)
        return LXAccountIntegration::refreshMembershipAccount(std::move(completion));
    std::weak_ptr<LXMembershipManager> weak = client_;
    // Chains two refreshes: membership first, then devices. A membership error or a destroyed
    // manager ends the chain with `nullopt` and that error. Otherwise the completion gets the
    // devices object, or the membership object when devices returned none, together with the
    // devices error. The weak pointer keeps the pending request from extending the manager's life.
    client_->refreshMembership([weak, completion = std::move(completion)](
                                   const std::optional<QJsonObject> &membership,
                                   const std::optional<platform::Error> &error) {
        const std::shared_ptr<LXMembershipManager> client = weak.lock();
        if (error || !client) {
            if (completion)
                completion(std::nullopt, error);
            return;
        }
        client->refreshDevices([membership, completion](const std::optional<QJsonObject> &devices,
                                                        const std::optional<platform::Error> &devicesError) {
            if (completion)
                completion(devices ? devices : membership, devicesError);
        });
    });
}

void LXAccountPart::logoutMembership(Completion completion) {
    if (!client_)
        return LXAccountIntegration::logoutMembership(std::move(completion));
    client_->logout(std::move(completion));
}

void LXAccountPart::revokeMembershipDevice(const QString &deviceIdentifier, Completion completion) {
    if (!client_)
        return LXAccountIntegration::revokeMembershipDevice(deviceIdentifier, std::move(completion));
    client_->revokeDevice(deviceIdentifier, std::move(completion));
}

bool LXAccountPart::setMembershipModeIdentifier(const QString &identifier, platform::Error *error) {
    // Any identifier other than "member", including an empty one, switches to free mode and
    // reports success; with no client it succeeds without changing anything.
    if (identifier != QLatin1String("member")) {
        if (client_)
            client_->setFreeMode();
        return true;
    }
    if (!client_)
        return LXAccountIntegration::setMembershipModeIdentifier(identifier, error);
    // Enabling member mode can fail, and the reason comes back through `error`.
    return client_->tryEnableMemberMode(error);
}
