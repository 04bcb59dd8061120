/*
 * Every public call takes the one mutex for its whole run. Read, write and remove first ask
 * refusalLocked whether an injected failure or the lock answers instead, and only then touch the
 * map keyed by the (service, account) pair. The item and setItem calls skip that check, so a test
 * can seed or inspect entries whatever failures or lock it has set up.
 */
#include "support/InMemoryKeychain.h"

namespace platform {

// Runs with mutex_ held. An injected failure comes before the lock, so it answers even while
// unlocked and counts no prompt. A prompt that unlocks leaves the keychain unlocked, so the next
// call shows none. Nullopt means the caller may go on.
std::optional<KeychainResult> InMemoryKeychain::refusalLocked(Operation operation,
                                                              KeychainInteraction interaction) {
    if (const auto failure = failures_.find(operation); failure != failures_.end())
        return KeychainResult::failure(failure->second);
    if (!locked_)
        return std::nullopt;
    if (interaction == KeychainInteraction::NotAllowed)
        return KeychainResult::failure(KeychainInteractionNotAllowed);
    // Counted whether or not the prompt then unlocks.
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
    // Erasing a pair that is absent removes nothing, so a second remove of the same item answers
    // KeychainItemNotFound.
    if (items_.erase({service, account}) == 0)
        return KeychainResult::failure(KeychainItemNotFound);
    return {};
}

// Both values are replaced together: setLocked(true) alone also sets promptUnlocks back to false.
// promptsShown_ keeps its count.
void InMemoryKeychain::setLocked(bool locked, bool promptUnlocks) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
    promptUnlocks_ = promptUnlocks;
}

int InMemoryKeychain::promptsShown() const {
    std::lock_guard lock(mutex_);
    return promptsShown_;
}

// A failure is stored per operation, so a failing Read leaves Write and Remove working.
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
