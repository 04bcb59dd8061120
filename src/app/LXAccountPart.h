#pragma once

#include "app/LXAppParts.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class AppDelegate;
class LXMembershipAuthWindowController;
class LXMembershipManager;
namespace platform {
class Keychain;
}

// What the account part needs of the rest of the application. Main thread only.
class LXAccountEnvironment {
public:
    virtual ~LXAccountEnvironment() = default;
    virtual bool dictationInProgress() = 0;
    virtual bool applicationIsActive() = 0;
    virtual void showCapsuleError(const QString &text) = 0;
    virtual void showCapsuleResult(const QString &text) = 0;
    virtual void showAccountPage() = 0;
    // The sign-in window in password login; `succeeded` runs after each sign-in through it.
    virtual void showSignInWindow(const std::shared_ptr<LXMembershipManager> &client,
                                  std::function<void()> succeeded) = 0;
    // Asks whether another device may reset the account's password; true only when the
    // user explicitly chose "允许重置".
    virtual bool approveRecovery(const QString &deviceName) = 0;
    virtual void showRecoveryDecisionFailure(const QString &message, const QString &informativeText) = 0;
    // The keychain of the account's secrets; null means the program's own.
    virtual std::shared_ptr<platform::Keychain> keychain() { return nullptr; }
};

// The environment of the running application: the delegate's session, capsule and
// status menu, and modal alerts.
class LXDelegateAccountEnvironment final : public LXAccountEnvironment {
public:
    explicit LXDelegateAccountEnvironment(AppDelegate &delegate);
    ~LXDelegateAccountEnvironment() override;
    bool dictationInProgress() override;
    bool applicationIsActive() override;
    void showCapsuleError(const QString &text) override;
    void showCapsuleResult(const QString &text) override;
    void showAccountPage() override;
    void showSignInWindow(const std::shared_ptr<LXMembershipManager> &client,
                          std::function<void()> succeeded) override;
    bool approveRecovery(const QString &deviceName) override;
    void showRecoveryDecisionFailure(const QString &message, const QString &informativeText) override;

private:
    AppDelegate &delegate_;
    // Made on the first show and kept, with what the user typed, for the life of the part.
    std::unique_ptr<LXMembershipAuthWindowController> signInWindow_;
};

// The account client in the application: made at launch, refreshed when the application
// becomes active and by a heartbeat every 600 s while signed in, the sign-in window when
// the account is signed out and no dictation runs, the capsule's notice when the service
// signed this device out, the user's answer to another device's password recovery, and
// the Control Center's account actions.
class LXAccountPart final : public LXAccountIntegration {
public:
    static constexpr int kHeartbeatIntervalMilliseconds = 600 * 1000;

    explicit LXAccountPart(std::unique_ptr<LXAccountEnvironment> environment);
    ~LXAccountPart() override;

    void setupMembership() override;
    bool isLoggedIn() override;
    bool memberModeActive() override;
    std::shared_ptr<LXMembershipClient> dictationMembershipClient() override;
    // Null before setupMembership.
    const std::shared_ptr<LXMembershipManager> &client() const { return client_; }
    const QTimer &heartbeatTimer() const { return heartbeatTimer_; }

    void applicationDidBecomeActive();
    void heartbeatTimerFired();
    // After a sign-in through the sign-in window.
    void signInSucceeded();

    void showMembershipAuthentication() override;
    QVariantMap membershipState() override;
    void sendMembershipCodeToEmail(const QString &email, Completion completion) override;
    void loginMembershipWithCode(const QString &email, const QString &code, Completion completion) override;
    void registerMembership(const QString &email, const QString &password, const QString &code,
                            Completion completion) override;
    void loginMembershipWithPassword(const QString &email, const QString &password,
                                     Completion completion) override;
    void refreshMembershipAccount(Completion completion) override;
    void logoutMembership(Completion completion) override;
    void revokeMembershipDevice(const QString &deviceIdentifier, Completion completion) override;
    bool setMembershipModeIdentifier(const QString &identifier, platform::Error *error) override;

private:
    void membershipStateChanged();
    void recoveryApprovalRequested(const QVariantMap &userInfo);

    std::unique_ptr<LXAccountEnvironment> environment_;
    std::shared_ptr<LXMembershipManager> client_;
    std::shared_ptr<LXMembershipClient> dictationClient_;
    QSet<QString> presentedRecoveryChallengeIdentifiers_;
    QTimer heartbeatTimer_;
    // Owns the notification observers and the queued checks; they end with the part.
    QObject context_;
};
