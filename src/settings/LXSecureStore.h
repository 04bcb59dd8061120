#pragma once

#include "platform/Error.h"
#include "platform/Keychain.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

inline const QString LXSecureStoreErrorDomain = QStringLiteral("com.quolmar.brindlecove.secure-store");

// Small secrets of a background client, one keychain item per account under one service.
// A read never prompts: a keyring that would need the user reads as having no item. Keeps
// no state besides its service and the names of its identifier accounts, so any thread may
// call it. Error out-parameters are filled only on failure: nothing with an untouched error
// means there is no item. Every credential read or saved is remembered for redaction
// (platform/SecretRedaction.h); an identifier account's item is not.
class LXSecureStore {
public:
    explicit LXSecureStore(const QString &service, std::shared_ptr<platform::Keychain> keychain = nullptr);

    QString service() const { return service_; }

    // The same store, with the item of `account` an identifier rather than a credential (a
    // device identifier, say): kept in the keyring beside the credentials but not remembered
    // for redaction, so logs and exports keep it.
    LXSecureStore withIdentifierAccount(const QString &account) const;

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
    void rememberCredential(const QString &account, const std::optional<QString> &text) const;

    QString service_;
    std::shared_ptr<platform::Keychain> keychain_;
    QStringList identifierAccounts_;
};
