#pragma once

#include "platform/Error.h"
#include "settings/LXCredentialStore.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// What the classic windows read and write: settings of the standard domain, the providers'
// API keys, the settings-changed notice and the dictionary preparation.
class LXClassicSettingsStore {
public:
    virtual ~LXClassicSettingsStore() = default;

    // The stored text of the setting when it has at least one character, else the fallback.
    virtual QString text(const QString &key, const QString &fallback) const = 0;
    virtual std::optional<qint64> integer(const QString &key) const = 0;
    virtual void set(const QString &key, const QVariant &value) = 0;
    // The provider's API key, empty when there is none or it cannot be read.
    virtual QString credential(const QString &provider, LXProviderCredentialPurpose purpose) = 0;
    // A blank key clears the provider's key; false, with the error, when nothing was stored.
    virtual bool setCredential(const QString &credential, const QString &provider,
                               LXProviderCredentialPurpose purpose, platform::Error *error) = 0;
    // Settings that running services read have changed.
    virtual void announceSettingsChanged() = 0;
    // The dictionary text becomes the one recognition uses.
    virtual void prepareRecognitionDictionary(const QString &dictionary) = 0;

    // The standard defaults and the shared credential store.
    static std::shared_ptr<LXClassicSettingsStore> standard();
    // Reads what the given store holds; keeps every write in memory for the life of the
    // window, so a preview or a render behaves as the window does and changes nothing of the
    // user's.
    static std::shared_ptr<LXClassicSettingsStore>
    readOnly(std::shared_ptr<LXClassicSettingsStore> stored = standard());
};
