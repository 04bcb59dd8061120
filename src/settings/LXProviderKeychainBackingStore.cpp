/*
 * Adapts the credential store's backing-store interface to the platform keychain, with each
 * account's data held as one item under the store's single service name. Reads, writes and
 * removals all pass KeychainInteraction::Allowed. Any keychain status they do not accept is turned
 * into one platform::Error by errorForStatus.
 */
#include "settings/LXProviderKeychainBackingStore.h"

#include "settings/LXCredentialStore.h"

using platform::KeychainInteraction;

// keychain_ may be null, and keychain() then resolves the standard keychain on every call.
LXProviderKeychainBackingStore::LXProviderKeychainBackingStore(const QString &service,
                                                               std::shared_ptr<platform::Keychain> keychain)
    : service_(service), keychain_(std::move(keychain)) {}

platform::Keychain &LXProviderKeychainBackingStore::keychain() const {
    // The standard keychain is looked up late so that a store made before the program (or a
    // test) chose its keychain still uses the chosen one.
    return keychain_ ? *keychain_ : *platform::Keychain::standard();
}

std::optional<QByteArray> LXProviderKeychainBackingStore::dataForAccount(const QString &account,
                                                                         platform::Error *error) {
    const platform::KeychainResult result = keychain().read(service_, account, KeychainInteraction::Allowed);
    if (result.succeeded())
        return result.data;
    // A missing item is not an error: the result is nullopt and error is not set, so a caller can
    // tell "nothing saved" from a failure only by whether an error was set.
    if (result.status != platform::KeychainItemNotFound)
        platform::setError(error, errorForStatus(result, QStringLiteral("读取")));
    return std::nullopt;
}

bool LXProviderKeychainBackingStore::setDataForAccount(const QByteArray &data, const QString &account,
                                                       platform::Error *error) {
    const platform::KeychainResult result =
        keychain().write(service_, account, data, KeychainInteraction::Allowed);
    if (result.succeeded())
        return true;
    platform::setError(error, errorForStatus(result, QStringLiteral("保存")));
    return false;
}

bool LXProviderKeychainBackingStore::removeAccount(const QString &account, platform::Error *error) {
    const platform::KeychainResult result =
        keychain().remove(service_, account, KeychainInteraction::Allowed);
    // Removing an account that has no item counts as success, so a second removal of the same
    // account also returns true.
    if (result.succeeded() || result.status == platform::KeychainItemNotFound)
        return true;
    platform::setError(error, errorForStatus(result, QStringLiteral("删除")));
    return false;
}

platform::Error LXProviderKeychainBackingStore::errorForStatus(const platform::KeychainResult &result,
                                                               const QString &operation) {
    QString message;
    // The three statuses for refused or missing authorisation get a message asking for keyring
    // access. Every other status reports the keychain's own message, or the numeric status when
    // that message is null.
    switch (result.status) {
    case platform::KeychainInteractionNotAllowed:
    case platform::KeychainUserCanceled:
    case platform::KeychainAuthFailed:
        message =
            QStringLiteral("%1 Provider API Key 需要密钥环授权。请允许 Brindlecove 访问登录密钥环后重试。")
                .arg(operation);
        break;
    default:
        message =
            QStringLiteral("%1 Provider API Key 的密钥环操作失败：%2")
                .arg(operation, result.message.isNull() ? QString::number(result.status) : result.message);
        break;
    }
    return platform::Error(LXCredentialStoreErrorDomain, 4, message,
                           {{QStringLiteral("OSStatus"), result.status}});
}
