#include "platform/Keychain.h"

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
    default:
        return {};
    }
}

namespace {

std::mutex &standardMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Keychain> &standardSlot() {
    static std::shared_ptr<Keychain> keychain;
    return keychain;
}

} // namespace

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

std::optional<KeychainResult> InMemoryKeychain::refusalLocked(Operation operation,
                                                              KeychainInteraction interaction) {
    if (const auto failure = failures_.find(operation); failure != failures_.end())
        return KeychainResult::failure(failure->second);
    if (!locked_)
        return std::nullopt;
    if (interaction == KeychainInteraction::NotAllowed)
        return KeychainResult::failure(KeychainInteractionNotAllowed);
    ++promptsShown_;
    if (!promptUnlocks_)
        return KeychainResult::failure(KeychainUserCanceled);
    locked_ = false;
    return std::nullopt;
}

KeychainResult InMemoryKeychain::read(const QString &service, const QString &account,
                                      KeychainInteraction interaction) {
    std::lock_guard lock(mutex_);
    if (auto refusal = refusalLocked(Operation::Read, interaction))
        return *refusal;
    const auto found = items_.find({service, account});
    if (found == items_.end())
        return KeychainResult::failure(KeychainItemNotFound);
    return {KeychainSuccess, found->second, {}};
}

KeychainResult InMemoryKeychain::write(const QString &service, const QString &account, const QByteArray &data,
                                       KeychainInteraction interaction) {
    std::lock_guard lock(mutex_);
    if (auto refusal = refusalLocked(Operation::Write, interaction))
        return *refusal;
    items_[{service, account}] = data;
    return {};
}

KeychainResult InMemoryKeychain::remove(const QString &service, const QString &account,
                                        KeychainInteraction interaction) {
    std::lock_guard lock(mutex_);
    if (auto refusal = refusalLocked(Operation::Remove, interaction))
        return *refusal;
    if (items_.erase({service, account}) == 0)
        return KeychainResult::failure(KeychainItemNotFound);
    return {};
}

void InMemoryKeychain::setLocked(bool locked, bool promptUnlocks) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
    promptUnlocks_ = promptUnlocks;
}

int InMemoryKeychain::promptsShown() const {
    std::lock_guard lock(mutex_);
    return promptsShown_;
}

void InMemoryKeychain::setFailure(Operation operation, std::optional<int> status) {
    std::lock_guard lock(mutex_);
    if (status)
        failures_[operation] = *status;
    else
        failures_.erase(operation);
}

std::optional<QByteArray> InMemoryKeychain::item(const QString &service, const QString &account) const {
    std::lock_guard lock(mutex_);
    const auto found = items_.find({service, account});
    if (found == items_.end())
        return std::nullopt;
    return found->second;
}

void InMemoryKeychain::setItem(const QString &service, const QString &account, const QByteArray &data) {
    std::lock_guard lock(mutex_);
    items_[{service, account}] = data;
}

} // namespace platform
