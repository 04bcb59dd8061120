/*
 * Keeps provider API keys in one backing-store item, a versioned JSON object of credentials and
 * tombstones, behind a mutex and a process cache. Reads load the item once into the cache. Each
 * write builds new maps, stores them, reads the item back and compares it before the cache takes
 * the new maps. Plain-text keys found in the settings are merged into the item and then removed
 * from the settings; while that migration fails, they answer from a volatile in-memory map.
 * Tombstones mark provider keys the user removed, so migration does not bring them back and
 * lookups do not fall back to the shared root keys.
 */
#include "settings/LXCredentialStore.h"

#include "platform/Json.h"
#include "platform/SecretRedaction.h"
#include "platform/Text.h"
#include "settings/LXProviderKeychainBackingStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

const QString kRootKey = QStringLiteral("apiKey");
const QString kTranscribeRootKey = QStringLiteral("transcribeAPIKey");
const QString kChatRootKey = QStringLiteral("chatAPIKey");

// Every store error shares the store's domain; an empty description gets a generic text, and an
// underlying cause is attached when given.
platform::Error storeError(qint64 code, const QString &description,
                           const std::optional<platform::Error> &underlying = std::nullopt) {
    platform::Error error(LXCredentialStoreErrorDomain, code,
                          description.isEmpty() ? QStringLiteral("Provider 凭据存储失败。") : description);
    return underlying ? error.withUnderlying(*underlying) : error;
}

// Only ASCII letters, digits, underscore and hyphen; other Unicode letters fail.
bool isKeyCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'-';
}

// Example: "chatProvider.custom-1.apiKey" passes; "chatProvider..apiKey" fails on the empty name
// and "chatProvider.my key.apiKey" fails on the space.
bool isProviderKeyText(const QString &key) {
    static const QString suffix = QStringLiteral(".apiKey");
    for (QLatin1StringView prefix :
         {QLatin1StringView("transcribeProvider."), QLatin1StringView("chatProvider.")}) {
        if (!key.startsWith(prefix) || !key.endsWith(suffix))
            continue;
        const QStringView provider =
            QStringView(key).mid(prefix.size(), key.size() - prefix.size() - suffix.size());
        return !provider.isEmpty() && std::all_of(provider.begin(), provider.end(), isKeyCharacter);
    }
    return false;
}

std::optional<QString> keyText(const QVariant &key) {
    // Only a variant that holds a string counts, even if another type would convert to one.
    if (key.typeId() != QMetaType::QString)
        return std::nullopt;
    return key.toString();
}

// The integer reading of a stored number or text: numbers are truncated, texts read by
// their leading integer. Booleans have none: a JSON true is not a version, and neither is
// a number beyond the 64-bit range (converting it would be undefined).
std::optional<qint64> integerReading(const QJsonValue &value) {
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        constexpr double kLimit = 9007199254740992.0; // 2^53: every integer below is exact
        if (!(std::fabs(number) <= kLimit))
            return std::nullopt;
        return qint64(number);
    }
    if (!value.isString())
        return std::nullopt;
    // Example: " +1x " reads as 1 and "-2" as -2; text without a leading digit reads as 0. Digits
    // stop being read once the value reaches 1000000, so a long run cannot overflow.
    const QString text = value.toString().trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 result = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && result < 1000000; ++i)
        result = result * 10 + (text[i].unicode() - u'0');
    return negative ? -result : result;
}

// Every key the store reads is remembered for redaction as it arrives, so no stored text
// ever needs the keyring to be asked.
void rememberCredentials(const QMap<QString, QString> &credentials) {
    for (const QString &credential : credentials)
        platform::rememberSecret(credential);
}

} // namespace

LXCredentialStore::LXCredentialStore(std::shared_ptr<LXCredentialBackingStore> backingStore,
                                     platform::Defaults &userDefaults)
    : backingStore_(std::move(backingStore)), userDefaults_(userDefaults) {
    // A null backing store breaks a precondition that is checked only in debug builds.
    Q_ASSERT(backingStore_);
}

LXCredentialStore &LXCredentialStore::sharedStore() {
    // A function-local static, so it is created on first use, with the standard settings store.
    static LXCredentialStore store(std::make_shared<LXProviderKeychainBackingStore>(LXCredentialStoreService),
                                   platform::Defaults::standard());
    return store;
}

QString LXCredentialStore::credentialKeyForProvider(const QString &provider,
                                                    LXProviderCredentialPurpose purpose) {
    const QString word =
        purpose == LXProviderCredentialPurposeChat ? QStringLiteral("chat") : QStringLiteral("transcribe");
    // The provider is trimmed and lowercased: " Custom-1 " for chat gives
    // "chatProvider.custom-1.apiKey".
    return QStringLiteral("%1Provider.%2.apiKey").arg(word, platform::trimmed(provider).toLower());
}

bool LXCredentialStore::isLegacyCredentialDefaultsKey(const QVariant &key) {
    const std::optional<QString> text = keyText(key);
    if (!text || text->isEmpty())
        return false;
    // The three root keys and any well-formed provider key are accepted.
    return *text == kRootKey || *text == kTranscribeRootKey || *text == kChatRootKey ||
           isProviderKeyText(*text);
}

bool LXCredentialStore::isProviderCredentialKey(const QVariant &key) {
    const std::optional<QString> text = keyText(key);
    return text && isProviderKeyText(*text);
}

std::optional<LXCredentialPayload> LXCredentialStore::payloadFromData(const QByteArray &data,
                                                                      platform::Error *error) {
    if (data.isEmpty()) {
        // An empty item is an error, not an empty payload.
        platform::setError(error, storeError(2, QStringLiteral("Keychain 中的 Provider 凭据为空或已损坏。")));
        return std::nullopt;
    }
    QString reason;
    const std::optional<QJsonObject> document = platform::json::parseObject(data, &reason);
    if (!document) {
        platform::setError(error,
                           storeError(2, QStringLiteral("Keychain 中的 Provider 凭据不是有效的数据结构。"),
                                      platform::Error(QStringLiteral("json"), 0, reason)));
        return std::nullopt;
    }
    // The version must read as the integer 1: 1, 1.9 and "1" pass, while true and a missing field
    // do not.
    if (integerReading(document->value(QStringLiteral("version"))) != 1) {
        platform::setError(error, storeError(3, QStringLiteral("Keychain 中的 Provider 凭据版本不受支持。")));
        return std::nullopt;
    }
    const QJsonValue credentialsValue = document->value(QStringLiteral("credentials"));
    if (!credentialsValue.isObject()) {
        platform::setError(
            error, storeError(2, QStringLiteral("Keychain 中的 Provider 凭据缺少 credentials 字段。")));
        return std::nullopt;
    }
    LXCredentialPayload payload;
    const QJsonObject credentials = credentialsValue.toObject();
    for (auto member = credentials.begin(); member != credentials.end(); ++member) {
        const QString value = member.value().toString();
        // One unknown key, non-string or empty value rejects the whole item, so a partly valid
        // item is never used.
        if (!isLegacyCredentialDefaultsKey(member.key()) || !member.value().isString() || value.isEmpty()) {
            platform::setError(error,
                               storeError(2, QStringLiteral("Keychain 中的 Provider 凭据包含无效字段。")));
            return std::nullopt;
        }
        payload.credentials.insert(member.key(), value);
    }
    const QJsonValue tombstonesValue = document->value(QStringLiteral("tombstones"));
    // An item without tombstones is accepted as having none.
    if (tombstonesValue.isUndefined())
        return payload;
    if (!tombstonesValue.isArray()) {
        platform::setError(
            error, storeError(2, QStringLiteral("Keychain 中的 Provider 凭据 tombstones 字段无效。")));
        return std::nullopt;
    }
    for (const QJsonValue &tombstone : tombstonesValue.toArray()) {
        const QString key = tombstone.toString();
        // A tombstone must be a provider key, so root keys cannot be tombstoned, and it must not
        // name a key that still has a value.
        if (!tombstone.isString() || !isProviderCredentialKey(key) || payload.credentials.contains(key)) {
            platform::setError(
                error, storeError(2, QStringLiteral("Keychain 中的 Provider 凭据 tombstone 包含无效字段。")));
            return std::nullopt;
        }
        payload.tombstones.insert(key);
    }
    return payload;
}

QByteArray LXCredentialStore::dataForCredentials(const QMap<QString, QString> &credentials,
                                                 const QSet<QString> &tombstones) {
    QJsonObject credentialObject;
    for (auto entry = credentials.begin(); entry != credentials.end(); ++entry)
        credentialObject.insert(entry.key(), entry.value());
    // A QSet has no fixed order, so the tombstones are sorted here.
    QStringList sortedTombstones(tombstones.begin(), tombstones.end());
    std::sort(sortedTombstones.begin(), sortedTombstones.end());
    // QJsonObject keeps its keys sorted, so the same content always gives the same bytes.
    const QJsonObject document{{QStringLiteral("credentials"), credentialObject},
                               {QStringLiteral("tombstones"), QJsonArray::fromStringList(sortedTombstones)},
                               {QStringLiteral("version"), 1}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

std::optional<LXCredentialPayload> LXCredentialStore::readPersistedPayload(const QString &unreadableMessage,
                                                                           platform::Error *error) {
    platform::Error readError;
    const std::optional<QByteArray> data =
        backingStore_->dataForAccount(LXCredentialStoreAccount, &readError);
    if (data) {
        std::optional<LXCredentialPayload> payload = payloadFromData(*data, error);
        // Keys are registered for redaction as soon as they are parsed.
        if (payload)
            rememberCredentials(payload->credentials);
        return payload;
    }
    // An error domain marks a failed read; no bytes and no domain means there is no item, which
    // reads as an empty payload.
    if (!readError.domain.isEmpty()) {
        platform::setError(error, storeError(4, unreadableMessage, readError));
        return std::nullopt;
    }
    return LXCredentialPayload{};
}

bool LXCredentialStore::loadProcessCacheLocked(platform::Error *error) {
    // The cache is filled once; a failed read leaves it empty, so the next call tries again.
    if (!processCache_)
        processCache_ = readPersistedPayload(
            QStringLiteral("无法读取 Provider API Key。请允许 Brindlecove 访问登录密钥环后重试。"), error);
    return processCache_.has_value();
}

bool LXCredentialStore::persistAndVerifyCredentialsLocked(const QMap<QString, QString> &credentials,
                                                          const QSet<QString> &tombstones,
                                                          platform::Error *error) {
    platform::Error stepError;
    // When nothing is left to keep, the item is removed instead of storing an empty document.
    const bool stored = credentials.isEmpty() && tombstones.isEmpty()
                            ? backingStore_->removeAccount(LXCredentialStoreAccount, &stepError)
                            : backingStore_->setDataForAccount(dataForCredentials(credentials, tombstones),
                                                               LXCredentialStoreAccount, &stepError);
    if (!stored) {
        platform::setError(
            error,
            storeError(
                4, QStringLiteral("无法保存 Provider API Key。原设置没有被删除，请允许密钥环访问后重试。"),
                stepError));
        return false;
    }
    platform::Error readBackError;
    const std::optional<LXCredentialPayload> readBack = readPersistedPayload(
        QStringLiteral("无法读回并校验 Provider API Key。旧设置已保留。"), &readBackError);
    // The read-back comparison catches a store that accepted the write but holds other content;
    // the cache then keeps its old content and the caller sees code 5.
    if (!readBack || readBack->credentials != credentials || readBack->tombstones != tombstones) {
        std::optional<platform::Error> underlying;
        if (!readBack)
            underlying = readBackError;
        platform::setError(
            error,
            storeError(5, QStringLiteral("Provider API Key 写入后的校验失败。原设置没有被删除，请重试。"),
                       underlying));
        return false;
    }
    // Only a verified read-back becomes the cache.
    processCache_ = readBack;
    return true;
}

LXCredentialStore::LegacyScan LXCredentialStore::legacyCredentialsAndKeys() const {
    LegacyScan scan;
    // A QVariantMap iterates in ascending key order.
    const QVariantMap snapshot = userDefaults_.dictionaryRepresentation();
    for (auto entry = snapshot.begin(); entry != snapshot.end(); ++entry) {
        // Only string values are taken. Values are trimmed, and a key whose value is blank is
        // neither listed nor later removed from the settings.
        if (!isLegacyCredentialDefaultsKey(entry.key()) || entry.value().typeId() != QMetaType::QString)
            continue;
        const QString value = platform::trimmed(entry.value().toString());
        if (value.isEmpty())
            continue;
        scan.keys.append(entry.key());
        scan.credentials.insert(entry.key(), value);
    }
    rememberCredentials(scan.credentials);
    return scan;
}

bool LXCredentialStore::migrateLegacyCredentialsIfNeeded(platform::Error *error) {
    std::lock_guard lock(mutex_);
    const LegacyScan scan = legacyCredentialsAndKeys();
    // With no legacy keys, the call only loads the item.
    if (scan.keys.isEmpty())
        return loadProcessCacheLocked(error);

    platform::Error loadError;
    if (!loadProcessCacheLocked(&loadError)) {
        // When the load fails, the legacy keys answer from memory and stay in the settings.
        volatileLegacyFallback_ = scan.credentials;
        platform::setError(
            error,
            storeError(6,
                       QStringLiteral(
                           "旧版 API Key 暂时无法迁移到密钥环。旧设置已安全保留，请允许密钥环访问后重试。"),
                       loadError));
        return false;
    }
    QMap<QString, QString> merged = processCache_->credentials;
    for (auto entry = scan.credentials.begin(); entry != scan.credentials.end(); ++entry)
        if (merged.value(entry.key()).isEmpty() && !processCache_->tombstones.contains(entry.key()))
            merged.insert(entry.key(), entry.value());
    // When nothing is new, no write happens, but the plain-text copies are still removed below.
    if (merged != processCache_->credentials) {
        platform::Error persistError;
        if (!persistAndVerifyCredentialsLocked(merged, processCache_->tombstones, &persistError)) {
            volatileLegacyFallback_ = scan.credentials;
            platform::setError(
                error,
                storeError(
                    6, QStringLiteral("旧版 API Key 迁移失败。旧设置已安全保留，请检查密钥环权限后重试。"),
                    persistError));
            return false;
        }
    }
    // Only now that the item holds every key (or the user cleared it) may the plain-text
    // copies in the settings go.
    for (const QString &key : scan.keys)
        userDefaults_.remove(key);
    volatileLegacyFallback_.clear();
    return true;
}

// Legacy keys whose migration failed keep answering from memory, behind what the item holds.
QString LXCredentialStore::cachedOrVolatile(const QString &key) const {
    const QString cached = processCache_ ? processCache_->credentials.value(key) : QString();
    // The item's value wins; the volatile map answers only when the item has none or was never
    // loaded.
    return cached.isEmpty() ? volatileLegacyFallback_.value(key) : cached;
}

QString LXCredentialStore::credentialForProvider(const QString &provider, LXProviderCredentialPurpose purpose,
                                                 platform::Error *error) {
    // Providers whose trimmed, lowercased name starts with "custom-" never fall back to the root
    // keys.
    const bool custom = platform::trimmed(provider).toLower().startsWith(QStringLiteral("custom-"));
    const QString key = credentialKeyForProvider(provider, purpose);
    const QString purposeRoot =
        purpose == LXProviderCredentialPurposeChat ? kChatRootKey : kTranscribeRootKey;
    // The built key is checked as a whole, so a provider name with other characters is refused
    // before the lock is taken.
    if (!isLegacyCredentialDefaultsKey(key)) {
        platform::setError(error, storeError(1, QStringLiteral("Provider 名称无效，无法读取 API Key。")));
        return {};
    }
    std::lock_guard lock(mutex_);
    platform::Error loadError;
    const bool loaded = loadProcessCacheLocked(&loadError);
    // A tombstone ends the lookup with an empty value and skips both fallbacks.
    if (loaded && processCache_->tombstones.contains(key))
        return {};
    // Lookup order: the provider key, then chatAPIKey or transcribeAPIKey by purpose, then apiKey.
    QString value = cachedOrVolatile(key);
    if (value.isEmpty() && !custom)
        value = cachedOrVolatile(purposeRoot);
    if (value.isEmpty() && !custom)
        value = cachedOrVolatile(kRootKey);
    // A load failure is reported only when nothing was found, so a value from the volatile map
    // hides it.
    if (!loaded && value.isEmpty())
        platform::setError(error, loadError);
    return value;
}

bool LXCredentialStore::setCredentialForProvider(const QString &credential, const QString &provider,
                                                 LXProviderCredentialPurpose purpose,
                                                 platform::Error *error) {
    // A blank credential means removal, which leaves a tombstone.
    if (platform::isBlank(credential))
        return removeCredentialForProvider(provider, purpose, error);
    return setCredentialForKey(platform::trimmed(credential), credentialKeyForProvider(provider, purpose),
                               error);
}

bool LXCredentialStore::removeCredentialForProvider(const QString &provider,
                                                    LXProviderCredentialPurpose purpose,
                                                    platform::Error *error) {
    const QString key = credentialKeyForProvider(provider, purpose);
    // Only provider keys can be removed here, because this removal tombstones them.
    if (!isProviderCredentialKey(key)) {
        platform::setError(error, storeError(1, QStringLiteral("Provider 名称无效，无法删除 API Key。")));
        return false;
    }
    std::lock_guard lock(mutex_);
    return removeKeyLocked(key, true, error);
}

QString LXCredentialStore::credentialForKey(const QString &key, platform::Error *error) {
    if (!isLegacyCredentialDefaultsKey(key)) {
        platform::setError(error, storeError(1, QStringLiteral("Provider API Key 的存储键无效。")));
        return {};
    }
    std::lock_guard lock(mutex_);
    platform::Error loadError;
    const bool loaded = loadProcessCacheLocked(&loadError);
    const QString value = cachedOrVolatile(key);
    if (!loaded && value.isEmpty())
        platform::setError(error, loadError);
    return value;
}

bool LXCredentialStore::setCredentialForKey(const QString &credential, const QString &key,
                                            platform::Error *error) {
    if (!isLegacyCredentialDefaultsKey(key)) {
        platform::setError(error, storeError(1, QStringLiteral("Provider API Key 的存储键无效。")));
        return false;
    }
    const QString value = platform::trimmed(credential);
    // A value that is empty after trimming removes the key without a tombstone.
    if (value.isEmpty())
        return removeCredentialForKey(key, error);
    std::lock_guard lock(mutex_);
    if (!loadProcessCacheLocked(error))
        return false;
    QMap<QString, QString> credentials = processCache_->credentials;
    credentials.insert(key, value);
    QSet<QString> tombstones = processCache_->tombstones;
    // Setting a key clears its tombstone, since a tombstone may not name a stored key.
    tombstones.remove(key);
    if (!persistAndVerifyCredentialsLocked(credentials, tombstones, error))
        return false;
    // The in-memory copy goes once the item holds the value.
    volatileLegacyFallback_.remove(key);
    return true;
}

bool LXCredentialStore::removeCredentialForKey(const QString &key, platform::Error *error) {
    if (!isLegacyCredentialDefaultsKey(key)) {
        platform::setError(error, storeError(1, QStringLiteral("Provider API Key 的存储键无效。")));
        return false;
    }
    std::lock_guard lock(mutex_);
    // This path removes any accepted key, root keys included, leaves no tombstone and clears an
    // existing one for the key.
    return removeKeyLocked(key, false, error);
}

bool LXCredentialStore::removeKeyLocked(const QString &key, bool leaveTombstone, platform::Error *error) {
    if (!loadProcessCacheLocked(error))
        return false;
    QMap<QString, QString> credentials = processCache_->credentials;
    credentials.remove(key);
    QSet<QString> tombstones = processCache_->tombstones;
    if (leaveTombstone)
        tombstones.insert(key);
    else
        tombstones.remove(key);
    // When nothing changes, nothing is written, so removing an absent key succeeds without
    // touching the item.
    if ((credentials != processCache_->credentials || tombstones != processCache_->tombstones) &&
        !persistAndVerifyCredentialsLocked(credentials, tombstones, error))
        return false;
    volatileLegacyFallback_.remove(key);
    return true;
}

void LXCredentialStore::clearProcessCache() {
    std::lock_guard lock(mutex_);
    // The next read loads the item again; the volatile keys are dropped too, and a failed
    // migration fills them again.
    processCache_.reset();
    volatileLegacyFallback_.clear();
}

bool LXCredentialStore::hasLoadedProcessCache() const {
    std::lock_guard lock(mutex_);
    return processCache_.has_value();
}

QString LXProviderCredential(const QString &provider, LXProviderCredentialPurpose purpose) {
    const QString key = LXCredentialStore::sharedStore().credentialForProvider(
        provider.isNull() ? QStringLiteral("custom") : provider, purpose);
    // Any error is dropped; an empty result comes back as an empty, non-null string.
    return key.isEmpty() ? QStringLiteral("") : key;
}
