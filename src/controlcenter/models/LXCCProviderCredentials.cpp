/*
 * Implements the two API-key lookups the models page uses and two backends for
 * LXCCModelsCredentials. One backend forwards to an LXCredentialStore; the other keeps keys in a
 * QMap. standard() picks the in-memory one while LXCCIsControlCenterPreview() is true, so preview
 * and render runs never touch the user's keychain. Reads and writes in both backends treat a null
 * provider as "custom", and a missing key comes back as empty text, never null.
 */
#include "controlcenter/models/LXCCProviderCredentials.h"

#include "controlcenter/overview/LXCCControlCenterPreview.h"
#include "kit/LXCCProviderSettings.h"
#include "platform/Text.h"
#include "settings/LXCredentialStore.h"

#include <QMap>

namespace {

// Only a null string becomes "custom"; an empty but non-null provider passes through unchanged.
QString providerOrCustom(const QString &provider) {
    return provider.isNull() ? QStringLiteral("custom") : provider;
}

class StoreCredentials final : public LXCCModelsCredentials {
public:
    explicit StoreCredentials(LXCredentialStore &store) : store_(store) {}

    QString credential(const QString &provider, LXCCProviderKind kind) override {
        const QString key =
            store_.credentialForProvider(providerOrCustom(provider), LXCCProviderKindPurpose(kind));
        // A null answer from the store becomes "", so callers can test for an empty string without
        // a separate null check.
        return key.isNull() ? QStringLiteral("") : key;
    }
    bool setCredential(const QString &key, const QString &provider, LXCCProviderKind kind,
                       platform::Error *error) override {
        // The key is passed through untrimmed; blank-key handling and filling in the error are
        // left to the store.
        return store_.setCredentialForProvider(key, providerOrCustom(provider), LXCCProviderKindPurpose(kind),
                                               error);
    }
    bool removeCredential(const QString &provider, LXCCProviderKind kind, platform::Error *error) override {
        return store_.removeCredentialForKey(
            LXCredentialStore::credentialKeyForProvider(provider, LXCCProviderKindPurpose(kind)), error);
    }

private:
    LXCredentialStore &store_;
};

class MemoryCredentials final : public LXCCModelsCredentials {
public:
    QString credential(const QString &provider, LXCCProviderKind kind) override {
        return keys_.value(address(provider, kind), QStringLiteral(""));
    }
    bool setCredential(const QString &key, const QString &provider, LXCCProviderKind kind,
                       platform::Error *) override {
        // Trimming means " abc " is kept as "abc", and a key of only spaces removes the entry.
        // This matches the rule that a blank key clears the stored one. This backend never fails.
        const QString trimmed = platform::trimmed(key);
        if (trimmed.isEmpty())
            keys_.remove(address(provider, kind));
        else
            keys_.insert(address(provider, kind), trimmed);
        return true;
    }
    bool removeCredential(const QString &provider, LXCCProviderKind kind, platform::Error *) override {
        keys_.remove(address(provider, kind));
        return true;
    }

private:
    // The map is keyed by the same string the credential store builds from provider and purpose. A
    // null provider and "custom" therefore share one entry.
    static QString address(const QString &provider, LXCCProviderKind kind) {
        return LXCredentialStore::credentialKeyForProvider(providerOrCustom(provider),
                                                           LXCCProviderKindPurpose(kind));
    }

    QMap<QString, QString> keys_;
};

} // namespace

QString LXCCCredentialForProvider(const QString &provider, LXCCProviderKind kind) {
    // In preview and render modes this returns before any keychain read.
    if (LXCCIsControlCenterPreview())
        return QStringLiteral("");
    return LXProviderCredential(providerOrCustom(provider), LXCCProviderKindPurpose(kind));
}

QString LXCCStoredProviderValue(LXCCProviderKind kind, const QString &provider, const QString &field,
                                const QString &fallback) {
    // Only "apiKey" goes to the keychain; any other field reads the per-provider setting with a
    // null default. For example, field "model" with nothing stored and fallback "x" returns "x",
    // and with a null fallback it returns "".
    const QString value = field == QLatin1String("apiKey")
                              ? LXCCCredentialForProvider(provider, kind)
                              : LXCCDefault(LXCCProviderSettingKey(kind, provider, field), QString());
    if (!value.isEmpty())
        return value;
    return fallback.isNull() ? QStringLiteral("") : fallback;
}

std::shared_ptr<LXCCModelsCredentials> LXCCModelsCredentials::overStore(LXCredentialStore &store) {
    return std::make_shared<StoreCredentials>(store);
}

std::shared_ptr<LXCCModelsCredentials> LXCCModelsCredentials::inMemory() {
    return std::make_shared<MemoryCredentials>();
}

std::shared_ptr<LXCCModelsCredentials> LXCCModelsCredentials::standard() {
    return LXCCIsControlCenterPreview() ? inMemory() : overStore(LXCredentialStore::sharedStore());
}
