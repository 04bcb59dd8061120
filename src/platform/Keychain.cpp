/*
 * Provides status texts, the replaceable program-wide keychain and a read-only wrapper. standard()
 * and setStandard() share one slot behind one mutex, and standard() fills the slot with a Secret
 * Service keychain when it is empty. The wrapper forwards reads and refuses writes and removals on
 * its own.
 */
#include "platform/Keychain.h"

#include <mutex>

namespace platform {

QString keychainStatusMessage(int status) {
    switch (status) {
    case KeychainSuccess:
        return QStringLiteral("No error.");
    case KeychainParam:
        return QStringLiteral("A parameter was not valid.");
    case KeychainUserCanceled:
        return QStringLiteral("The keyring was not unlocked: the request was cancelled.");
    case KeychainNotAvailable:
        return QStringLiteral("No Secret Service is available.");
    case KeychainAuthFailed:
        return QStringLiteral("The keyring refused the password.");
    case KeychainDuplicateItem:
        return QStringLiteral("The item already exists in the keyring.");
    case KeychainItemNotFound:
        return QStringLiteral("The item could not be found in the keyring.");
    case KeychainInteractionNotAllowed:
        return QStringLiteral("The keyring is locked and may not ask to be unlocked.");
    case KeychainDecode:
        return QStringLiteral("The data could not be decoded.");
    case KeychainInternalError:
        return QStringLiteral("The Secret Service reported an internal error.");
    // An unknown status gives a null QString, so failure(status) then carries a null message.
    default:
        return {};
    }
}

namespace {

// Function-local statics are created on first use, so the lock and the slot exist whatever order
// static initialisers run in.
std::mutex &standardMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Keychain> &standardSlot() {
    static std::shared_ptr<Keychain> keychain;
    return keychain;
}

} // namespace

// Returns a copy of the shared_ptr, so a caller keeps using its keychain even after setStandard
// replaces the slot. After setStandard(nullptr), the next call builds a fresh Secret Service
// keychain.
std::shared_ptr<Keychain> Keychain::standard() {
    std::lock_guard lock(standardMutex());
    auto &slot = standardSlot();
    if (!slot)
        slot = makeSecretServiceKeychain();
    return slot;
}

void Keychain::setStandard(std::shared_ptr<Keychain> keychain) {
    std::lock_guard lock(standardMutex());
    standardSlot() = std::move(keychain);
}

namespace {

class ReadOnlyKeychain : public Keychain {
public:
    explicit ReadOnlyKeychain(std::shared_ptr<Keychain> keychain) : keychain_(std::move(keychain)) {}

    KeychainResult read(const QString &service, const QString &account,
                        KeychainInteraction interaction) override {
        return keychain_->read(service, account, interaction);
    }
    // Refused here without reaching the wrapped keychain, so no item is ever created, changed or
    // removed through this wrapper.
    KeychainResult write(const QString &, const QString &, const QByteArray &, KeychainInteraction) override {
        return KeychainResult::failure(KeychainInteractionNotAllowed);
    }
    KeychainResult remove(const QString &, const QString &, KeychainInteraction) override {
        return KeychainResult::failure(KeychainInteractionNotAllowed);
    }

private:
    std::shared_ptr<Keychain> keychain_;
};

} // namespace

std::shared_ptr<Keychain> makeReadOnlyKeychain(std::shared_ptr<Keychain> keychain) {
    return std::make_shared<ReadOnlyKeychain>(std::move(keychain));
}

} // namespace platform
