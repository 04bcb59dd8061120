#pragma once

#include "platform/Error.h"
#include "platform/Keychain.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

inline const QString LXSecureStoreErrorDomain = QStringLiteral("com.quolmar.brindlecove.secure-store");

// Small secrets of a background client, one keychain item per account under one service.
// A read never prompts: a keyring that would need the user reads as having no item. Keeps
// no state besides its service, so any thread may call it. Error out-parameters are filled
// only on failure: nothing with an untouched error means there is no item. Every secret
// read or saved is remembered for redaction (platform/SecretRedaction.h).
class LXSecureStore {
public:
    explicit LXSecureStore(const QString &service, std::shared_ptr<platform::Keychain> keychain = nullptr);

    QString service() const { return service_; }

    std::optional<QByteArray> dataForAccount(const QString &account, platform::Error *error = nullptr) const;
    // Null when there is nothing; an error (-26275) when the bytes are not UTF-8.
    QString stringForAccount(const QString &account, platform::Error *error = nullptr) const;
    // What the keyring answered: the item's text, or a null text when it said there is no
    // such item. Nothing when it could not say (locked, no Secret Service, bytes that are
    // not UTF-8): the item may well be there, and must be left alone. Never prompts.
    std::optional<QString> answeredStringForAccount(const QString &account) const;
    // A failed write leaves the old secret in place.
    bool setDataForAccount(const QByteArray &data, const QString &account,
                           platform::Error *error = nullptr) const;
    // A null text cannot be stored (-50).
    bool setStringForAccount(const QString &text, const QString &account,
                             platform::Error *error = nullptr) const;
    // True when the item is gone afterwards, also when there was none. A keyring that stays
    // locked fails: the caller must not believe the secret is gone.
    bool removeAccount(const QString &account, platform::Error *error = nullptr) const;

    static bool statusMeansInteractionWasBlocked(int status);
    // Code = the status; message "%@ Keychain 数据失败：%@" with the operation word.
    static platform::Error errorForStatus(const platform::KeychainResult &result, const QString &operation);

private:
    platform::Keychain &keychain() const;

    QString service_;
    std::shared_ptr<platform::Keychain> keychain_;
};
