#pragma once

#include "platform/Keychain.h"
#include "settings/LXCredentialBackingStore.h"

#include <memory>

// The credential store's item in the keychain: one generic-password item per account
// under one service. Reads may show the keyring's unlock prompt.
class LXProviderKeychainBackingStore final : public LXCredentialBackingStore {
public:
    explicit LXProviderKeychainBackingStore(const QString &service,
                                            std::shared_ptr<platform::Keychain> keychain = nullptr);

    QString service() const { return service_; }

    std::optional<QByteArray> dataForAccount(const QString &account, platform::Error *error) override;
    bool setDataForAccount(const QByteArray &data, const QString &account, platform::Error *error) override;
    bool removeAccount(const QString &account, platform::Error *error) override;

    // Code 4 in the credential store's domain, the status under "OSStatus"; the operation
    // word ("读取", "保存", "删除") starts the message.
    static platform::Error errorForStatus(const platform::KeychainResult &result, const QString &operation);

private:
    platform::Keychain &keychain() const;

    QString service_;
    std::shared_ptr<platform::Keychain> keychain_;
};
