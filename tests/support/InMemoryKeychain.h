#pragma once

#include "platform/Keychain.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

// A keychain in memory, for tests: the same answers as the real one, with a lock and an
// unlock prompt whose outcome the test chooses, and failures it can inject.
class InMemoryKeychain final : public Keychain {
public:
    enum class Operation { Read, Write, Remove };

    KeychainResult read(const QString &service, const QString &account, KeychainInteraction) override;
    KeychainResult write(const QString &service, const QString &account, const QByteArray &data,
                         KeychainInteraction) override;
    KeychainResult remove(const QString &service, const QString &account, KeychainInteraction) override;

    // While locked, a call that may not prompt answers KeychainInteractionNotAllowed; one
    // that may shows the prompt, which unlocks when `promptUnlocks`, else answers
    // KeychainUserCanceled.
    void setLocked(bool locked, bool promptUnlocks = false);
    int promptsShown() const;

    // Every later call of the operation answers `status` (nullopt lifts it).
    void setFailure(Operation operation, std::optional<int> status);

    std::optional<QByteArray> item(const QString &service, const QString &account) const;
    void setItem(const QString &service, const QString &account, const QByteArray &data);

private:
    std::optional<KeychainResult> refusalLocked(Operation operation, KeychainInteraction interaction);

    mutable std::mutex mutex_;
    std::map<std::pair<QString, QString>, QByteArray> items_;
    std::map<Operation, int> failures_;
    bool locked_ = false;
    bool promptUnlocks_ = false;
    int promptsShown_ = 0;
};

} // namespace platform
