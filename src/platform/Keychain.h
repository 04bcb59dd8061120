#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <utility>

namespace platform {

// Status codes of keychain operations. Callers compare them and errors carry them, so the
// values are fixed: they are the ones the stores' error codes have always used.
enum KeychainStatus : int {
    KeychainSuccess = 0,
    KeychainParam = -50,
    KeychainUserCanceled = -128,
    KeychainNotAvailable = -25291,
    KeychainAuthFailed = -25293,
    KeychainDuplicateItem = -25299,
    KeychainItemNotFound = -25300,
    KeychainInteractionNotAllowed = -25308,
    KeychainDecode = -26275,
    KeychainInternalError = -26276,
};

// The platform's text for a status, or a null text for a status it does not know.
QString keychainStatusMessage(int status);

// Whether a call may show the keyring's unlock prompt. A call that may not, and meets a
// locked keyring, answers KeychainInteractionNotAllowed.
enum class KeychainInteraction { Allowed, NotAllowed };

struct KeychainResult {
    int status = KeychainSuccess;
    QByteArray data; // the secret, after a successful read
    QString message; // what the backend says about a failure; null when it has nothing to say

    bool succeeded() const { return status == KeychainSuccess; }
    static KeychainResult failure(int status, QString message) { return {status, {}, std::move(message)}; }
    static KeychainResult failure(int status) { return failure(status, keychainStatusMessage(status)); }
};

// Generic-password items keyed by service and account. "No item" (KeychainItemNotFound)
// is a status of its own, never mixed up with a failure. Every call may come from any
// thread and blocks until the keyring answers or the backend's time limit runs out.
class Keychain {
public:
    virtual ~Keychain() = default;

    virtual KeychainResult read(const QString &service, const QString &account, KeychainInteraction) = 0;
    // Creates the item or replaces its secret in one step: a failed write leaves the old
    // secret in place.
    virtual KeychainResult write(const QString &service, const QString &account, const QByteArray &data,
                                 KeychainInteraction) = 0;
    // KeychainItemNotFound when there was no item.
    virtual KeychainResult remove(const QString &service, const QString &account, KeychainInteraction) = 0;

    // The keychain of the program: the Secret Service unless replaced.
    static std::shared_ptr<Keychain> standard();
    static void setStandard(std::shared_ptr<Keychain> keychain);
};

// A keychain that reads through `keychain` and refuses every write and removal with
// KeychainInteractionNotAllowed, leaving the items as they are.
std::shared_ptr<Keychain> makeReadOnlyKeychain(std::shared_ptr<Keychain> keychain);

struct SecretServiceTimeouts {
    // One exchange with the Secret Service.
    std::chrono::milliseconds call{10000};
    // An unlock prompt, where a person types the keyring password.
    std::chrono::milliseconds unlockPrompt{120000};
};

// Items in the Secret Service's default collection. When no Secret Service answers, every
// call fails with KeychainNotAvailable; nothing is ever kept anywhere else.
std::shared_ptr<Keychain> makeSecretServiceKeychain(SecretServiceTimeouts timeouts = {});

} // namespace platform
