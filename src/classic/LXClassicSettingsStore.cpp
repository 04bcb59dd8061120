/*
 * Provides two stores behind LXClassicSettingsStore. StandardStore hands every call to the
 * platform defaults, the shared credential store, the notification centre and the dictionary
 * preparation. ReadOnlyStore wraps another store. It keeps settings and keys written through it in
 * two in-memory maps and answers from those maps first, reading the wrapped store only for keys
 * never written. Its announcements and dictionary preparation do nothing, so nothing outside the
 * store changes.
 */
#include "classic/LXClassicSettingsStore.h"

#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXPersonalDictionary.h"
#include "settings/LXSettingsNotifications.h"

namespace {

class StandardStore : public LXClassicSettingsStore {
public:
    QString text(const QString &key, const QString &fallback) const override {
        const QString stored = platform::Defaults::standard().string(key);
        // An empty stored string, including one for a missing key, yields the fallback.
        return stored.isEmpty() ? fallback : stored;
    }
    std::optional<qint64> integer(const QString &key) const override {
        return platform::Defaults::standard().integer(key);
    }
    void set(const QString &key, const QVariant &value) override {
        platform::Defaults::standard().set(key, value);
    }
    QString credential(const QString &provider, LXProviderCredentialPurpose purpose) override {
        return LXProviderCredential(provider, purpose);
    }
    bool setCredential(const QString &credential, const QString &provider,
                       LXProviderCredentialPurpose purpose, platform::Error *error) override {
        return LXCredentialStore::sharedStore().setCredentialForProvider(credential, provider, purpose,
                                                                         error);
    }
    void announceSettingsChanged() override {
        platform::NotificationCenter::defaultCenter().post(LXSettingsChangedNotification);
    }
    void prepareRecognitionDictionary(const QString &dictionary) override {
        LXPrepareRecognitionDictionary(dictionary);
    }
};

class ReadOnlyStore : public LXClassicSettingsStore {
public:
    explicit ReadOnlyStore(std::shared_ptr<LXClassicSettingsStore> stored) : stored_(std::move(stored)) {}

    QString text(const QString &key, const QString &fallback) const override {
        // A written value follows the same rule as a stored one: when it is empty, the fallback is
        // returned.
        if (!written_.contains(key))
            return stored_->text(key, fallback);
        const QString value = written_.value(key).toString();
        return value.isEmpty() ? fallback : value;
    }
    std::optional<qint64> integer(const QString &key) const override {
        if (!written_.contains(key))
            return stored_->integer(key);
        // A written value that cannot convert gives none, without falling back to the wrapped
        // store's value.
        bool ok = false;
        const qint64 value = written_.value(key).toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
    void set(const QString &key, const QVariant &value) override { written_.insert(key, value); }
    QString credential(const QString &provider, LXProviderCredentialPurpose purpose) override {
        // The map is keyed the way the credential store keys a provider and purpose, so each pair
        // has its own entry.
        const QString key = LXCredentialStore::credentialKeyForProvider(provider, purpose);
        return keys_.contains(key) ? keys_.value(key) : stored_->credential(provider, purpose);
    }
    bool setCredential(const QString &credential, const QString &provider,
                       LXProviderCredentialPurpose purpose, platform::Error *) override {
        // The trimmed key is kept even when blank, so a cleared key then reads as empty rather
        // than as the stored one. This store always reports success.
        keys_.insert(LXCredentialStore::credentialKeyForProvider(provider, purpose), credential.trimmed());
        return true;
    }
    // Both notices are dropped, so no running service sees changes made here.
    void announceSettingsChanged() override {}
    void prepareRecognitionDictionary(const QString &) override {}

private:
    std::shared_ptr<LXClassicSettingsStore> stored_;
    QMap<QString, QVariant> written_;
    QMap<QString, QString> keys_;
};

} // namespace

// Each call makes a new instance, but every instance works through the same platform singletons.
std::shared_ptr<LXClassicSettingsStore> LXClassicSettingsStore::standard() {
    return std::make_shared<StandardStore>();
}

std::shared_ptr<LXClassicSettingsStore>
LXClassicSettingsStore::readOnly(std::shared_ptr<LXClassicSettingsStore> stored) {
    // The wrapped store is shared, not copied, and stays alive as long as the wrapper does.
    return std::make_shared<ReadOnlyStore>(std::move(stored));
}
