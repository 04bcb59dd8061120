/*
 * Wraps one keychain service so that each account's secret can be read, written as bytes or UTF-8
 * text, and removed, with keychain status codes turned into platform::Error values. Reads pass
 * KeychainInteraction::NotAllowed, while writes and removals pass Allowed. Each successful read or
 * write sends the decoded text through rememberCredential, which registers it for redaction unless
 * the account was marked with withIdentifierAccount. Calls go to the injected keychain, or to the
 * platform's standard one when none was given.
 */
#include "settings/LXSecureStore.h"

#include "platform/SecretRedaction.h"

#include <QStringDecoder>
#include <QStringEncoder>

using platform::KeychainInteraction;
using platform::KeychainResult;

namespace {

// A leading byte-order mark belongs to the secret: without ConvertInitialBom the decoder
// would drop it and hand back a different text than the one stored.
std::optional<QString> decodedText(const QByteArray &data) {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Stateless decodes each buffer on its own, so invalid UTF-8 anywhere sets hasError and the
    // whole text is dropped.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    // Empty bytes are an empty text, not an absent one.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

LXSecureStore::LXSecureStore(const QString &service, std::shared_ptr<platform::Keychain> keychain)
    : service_(service), keychain_(std::move(keychain)) {}

LXSecureStore LXSecureStore::withIdentifierAccount(const QString &account) const {
    // Works on a copy: the original keeps its own list, and both stores share the same injected
    // keychain.
    LXSecureStore store = *this;
    store.identifierAccounts_.append(account);
    return store;
}

// Every credential the store reads or saves is remembered for redaction as it passes.
void LXSecureStore::rememberCredential(const QString &account, const std::optional<QString> &text) const {
    // A read whose bytes are not UTF-8 passes nothing here, so it is not remembered.
    if (text && !identifierAccounts_.contains(account))
        platform::rememberSecret(*text);
}

platform::Keychain &LXSecureStore::keychain() const {
    return keychain_ ? *keychain_ : *platform::Keychain::standard();
}

bool LXSecureStore::statusMeansInteractionWasBlocked(int status) {
    // These three statuses mean the keyring needed the user. dataForAccount reports them like a
    // missing item, without an error.
    return status == platform::KeychainInteractionNotAllowed || status == platform::KeychainUserCanceled ||
           status == platform::KeychainAuthFailed;
}

platform::Error LXSecureStore::errorForStatus(const KeychainResult &result, const QString &operation) {
    // A null message falls back to the status number as text, so the error always carries some
    // detail.
    const QString detail = result.message.isNull() ? QString::number(result.status) : result.message;
    return platform::Error(LXSecureStoreErrorDomain, result.status,
                           QStringLiteral("%1 Keychain 数据失败：%2").arg(operation, detail));
}

std::optional<QByteArray> LXSecureStore::dataForAccount(const QString &account,
                                                        platform::Error *error) const {
    const KeychainResult result = keychain().read(service_, account, KeychainInteraction::NotAllowed);
    if (result.succeeded()) {
        rememberCredential(account, decodedText(result.data));
        // The bytes are returned even when they are not UTF-8; only the remembering needs text.
        return result.data;
    }
    // Not-found and blocked reads leave *error untouched, so the caller sees the same result as
    // for no item. Any other failure fills it.
    if (result.status != platform::KeychainItemNotFound && !statusMeansInteractionWasBlocked(result.status))
        platform::setError(error, errorForStatus(result, QStringLiteral("读取")));
    return std::nullopt;
}

QString LXSecureStore::stringForAccount(const QString &account, platform::Error *error) const {
    const std::optional<QByteArray> data = dataForAccount(account, error);
    if (!data)
        return {};
    // A non-UTF-8 item gives an empty result along with the decode error, which tells it apart
    // from no item.
    std::optional<QString> text = decodedText(*data);
    if (!text) {
        platform::setError(error, platform::Error(LXSecureStoreErrorDomain, platform::KeychainDecode,
                                                  QStringLiteral("Keychain 数据不是有效的 UTF-8 文本。")));
        return {};
    }
    return *text;
}

std::optional<QString> LXSecureStore::answeredStringForAccount(const QString &account) const {
    const KeychainResult result = keychain().read(service_, account, KeychainInteraction::NotAllowed);
    // Unlike dataForAccount, blocked statuses give nothing here rather than a null text, because
    // only not-found is a definite answer. An item holding empty bytes gives a non-null empty
    // text.
    if (result.status == platform::KeychainItemNotFound)
        return QString();
    if (!result.succeeded())
        return std::nullopt;
    const std::optional<QString> text = decodedText(result.data);
    rememberCredential(account, text);
    return text;
}

bool LXSecureStore::setDataForAccount(const QByteArray &data, const QString &account,
                                      platform::Error *error) const {
    // One create-or-replace: the old secret stays until the new one is stored. A keyring
    // that stays locked fails the write; the item is never deleted to get around it.
    const KeychainResult result = keychain().write(service_, account, data, KeychainInteraction::Allowed);
    if (result.succeeded()) {
        rememberCredential(account, decodedText(data));
        return true;
    }
    platform::setError(error, errorForStatus(result, QStringLiteral("保存")));
    return false;
}

bool LXSecureStore::setStringForAccount(const QString &text, const QString &account,
                                        platform::Error *error) const {
    // A lone surrogate has no UTF-8 form; storing a replacement character would change the secret.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray data = encoder.encode(text);
    // A null text is refused, while an empty non-null text is encoded and stored as an empty item.
    if (text.isNull() || encoder.hasError()) {
        platform::setError(error, platform::Error(LXSecureStoreErrorDomain, platform::KeychainParam,
                                                  QStringLiteral("无法编码要保存的 Keychain 文本。")));
        return false;
    }
    return setDataForAccount(data, account, error);
}

bool LXSecureStore::removeAccount(const QString &account, platform::Error *error) const {
    const KeychainResult result = keychain().remove(service_, account, KeychainInteraction::Allowed);
    // An item that is already missing counts as removed, so removing twice succeeds both times.
    if (result.succeeded() || result.status == platform::KeychainItemNotFound)
        return true;
    platform::setError(error, errorForStatus(result, QStringLiteral("删除")));
    return false;
}
