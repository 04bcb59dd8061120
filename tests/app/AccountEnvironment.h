/*
 * Records how the account part uses the application around it and seeds a stored sign-in. Tests
 * set the flags that answer the part's questions and read the journal for the order of what the
 * part showed or asked. A test can also call the saved sign-in callback to finish a sign-in when
 * it chooses.
 */
#pragma once

#include "account/LXMembershipManager.h"
#include "app/LXAccountPart.h"
#include "platform/Defaults.h"
#include "support/InMemoryKeychain.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

// The application around the account part, as the part sees it.
struct RecordingEnvironment final : LXAccountEnvironment {
    // Shared, so the keychain handed to the part is the same store the test inspects.
    std::shared_ptr<platform::InMemoryKeychain> keys = std::make_shared<platform::InMemoryKeychain>();
    bool dictation = false;
    bool active = true;
    bool approve = false;
    // One line per call, in call order, so tests compare whole sequences.
    QStringList journal;
    // Saved so the test can report the sign-in as succeeded at a moment it picks.
    std::function<void()> signedIn;
    std::function<void()> whileAsking;

    bool dictationInProgress() override { return dictation; }
    bool applicationIsActive() override { return active; }
    void showCapsuleError(const QString &text) override {
        journal << QStringLiteral("capsule error ") + text;
    }
    void showCapsuleResult(const QString &text) override {
        journal << QStringLiteral("capsule result ") + text;
    }
    void showAccountPage() override { journal << QStringLiteral("account page"); }
    void showSignInWindow(const std::shared_ptr<LXMembershipManager> &,
                          std::function<void()> succeeded) override {
        journal << QStringLiteral("sign-in window");
        signedIn = std::move(succeeded);
    }
    // Clearing whileAsking before running it means the work runs at most once, even if it leads to
    // another approval request. The answer is approve, which is false unless a test sets it.
    bool approveRecovery(const QString &deviceName) override {
        journal << QStringLiteral("ask ") + deviceName;
        // What happens while the modal alert runs its own event loop.
        if (auto work = std::exchange(whileAsking, nullptr))
            work();
        return approve;
    }
    void showRecoveryDecisionFailure(const QString &message, const QString &text) override {
        journal << message + QStringLiteral(": ") + text;
    }
    std::shared_ptr<platform::Keychain> keychain() override { return keys; }
};

// A sign-in stored by an earlier run, with the fake account service's first tokens.
inline void storeAccountSignIn(platform::InMemoryKeychain &keys) {
    // The access and refresh tokens go under the membership keychain service, and the email goes
    // to the standard defaults, as an earlier run would leave them.
    keys.setItem(LXMembershipKeychainService, "membership-access-token", "access-1");
    keys.setItem(LXMembershipKeychainService, "membership-refresh-token", "refresh-1");
    platform::Defaults::standard().set(QStringLiteral("membershipEmail"),
                                       QStringLiteral("member@example.com"));
}
