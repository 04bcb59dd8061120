#pragma once

#include "platform/Defaults.h"
#include "platform/Error.h"
#include "settings/LXCredentialBackingStore.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>
#include <optional>

inline const QString LXCredentialStoreService =
    QStringLiteral("com.quolmar.brindlecove.provider-credentials.v1");
inline const QString LXCredentialStoreAccount = QStringLiteral("provider-credentials");
inline const QString LXCredentialStoreErrorDomain =
    QStringLiteral("com.quolmar.brindlecove.credential-store");

// 1 a transcription key, 2 a chat (polish) key; every value other than 2 reads as 1.
enum LXProviderCredentialPurpose : quint32 {
    LXProviderCredentialPurposeTranscribe = 1,
    LXProviderCredentialPurposeChat = 2,
};

// The decoded keychain item: credential key to API key, and the provider keys the user
// cleared.
struct LXCredentialPayload {
    QMap<QString, QString> credentials;
    QSet<QString> tombstones;
};

// The API keys of every provider, kept together in one keychain item of versioned JSON.
// The item is read once per process; every change is written, read back and compared
// before the cache takes it. Every key read (the item's, and the legacy ones in the user
// defaults) is remembered for redaction (platform/SecretRedaction.h). Every operation may
// be called from any thread. Error out-parameters are filled only on failure; a null text
// means "no key".
class LXCredentialStore {
public:
    LXCredentialStore(std::shared_ptr<LXCredentialBackingStore> backingStore,
                      platform::Defaults &userDefaults);

    // Over the standard keychain and the standard user defaults.
    static LXCredentialStore &sharedStore();

    // "%@Provider.%@.apiKey" with "chat" or "transcribe" and the trimmed, lower-cased
    // provider; always made, valid or not.
    static QString credentialKeyForProvider(const QString &provider, LXProviderCredentialPurpose purpose);
    // A root key ("apiKey", "transcribeAPIKey", "chatAPIKey") or a provider key; false for
    // anything that is not a text.
    static bool isLegacyCredentialDefaultsKey(const QVariant &key);
    // A provider key, the only kind that can be tombstoned.
    static bool isProviderCredentialKey(const QVariant &key);

    // The item's bytes decoded and checked; codes 2 and 3 for a damaged or unsupported item.
    static std::optional<LXCredentialPayload> payloadFromData(const QByteArray &data, platform::Error *error);
    // Compact JSON with sorted keys and sorted tombstones.
    static QByteArray dataForCredentials(const QMap<QString, QString> &credentials,
                                         const QSet<QString> &tombstones);

    // The provider's own key, else (except for "custom-" providers) the root keys kept by
    // earlier versions. A tombstoned key gives nothing without any fallback.
    QString credentialForProvider(const QString &provider, LXProviderCredentialPurpose purpose,
                                  platform::Error *error = nullptr);
    // A blank key clears the provider's key and leaves a tombstone.
    bool setCredentialForProvider(const QString &credential, const QString &provider,
                                  LXProviderCredentialPurpose purpose, platform::Error *error = nullptr);
    bool removeCredentialForProvider(const QString &provider, LXProviderCredentialPurpose purpose,
                                     platform::Error *error = nullptr);

    QString credentialForKey(const QString &key, platform::Error *error = nullptr);
    bool setCredentialForKey(const QString &credential, const QString &key, platform::Error *error = nullptr);
    // Leaves no tombstone and lifts one that was there.
    bool removeCredentialForKey(const QString &key, platform::Error *error = nullptr);

    // Moves the API keys that earlier versions kept in the user defaults into the item and
    // deletes them from the defaults once the item holds them. Called once at launch.
    bool migrateLegacyCredentialsIfNeeded(platform::Error *error = nullptr);

    void clearProcessCache();
    bool hasLoadedProcessCache() const;

private:
    struct LegacyScan {
        QMap<QString, QString> credentials;
        QStringList keys;
    };

    bool loadProcessCacheLocked(platform::Error *error);
    // The item as stored now, bypassing the cache; an empty payload when there is no item.
    std::optional<LXCredentialPayload> readPersistedPayload(const QString &unreadableMessage,
                                                            platform::Error *error);
    bool persistAndVerifyCredentialsLocked(const QMap<QString, QString> &credentials,
                                           const QSet<QString> &tombstones, platform::Error *error);
    LegacyScan legacyCredentialsAndKeys() const;
    bool removeKeyLocked(const QString &key, bool leaveTombstone, platform::Error *error);
    QString cachedOrVolatile(const QString &key) const;

    std::shared_ptr<LXCredentialBackingStore> backingStore_;
    platform::Defaults &userDefaults_;
    mutable std::mutex mutex_;
    std::optional<LXCredentialPayload> processCache_;
    QMap<QString, QString> volatileLegacyFallback_;
};

// The API key for a provider and purpose from the shared store, or the empty text (never
// null) when there is none or it cannot be read. An absent provider looks up "custom".
QString LXProviderCredential(const QString &provider, LXProviderCredentialPurpose purpose);
