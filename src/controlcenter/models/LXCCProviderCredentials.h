#pragma once

#include "kit/LXCCProviderKind.h"
#include "platform/Error.h"

#include <QString>

#include <memory>

class LXCredentialStore;

// The stored API key of a provider for the kind (an absent provider stands for "custom"),
// the empty text when there is none or it cannot be read. The Control Center's preview and
// render modes read no keychain and get the empty text.
QString LXCCCredentialForProvider(const QString &provider, LXCCProviderKind kind);

// The API key for the field "apiKey", else the provider's setting of that field; the
// fallback (never null) when that is empty.
QString LXCCStoredProviderValue(LXCCProviderKind kind, const QString &provider, const QString &field,
                                const QString &fallback);

// The API keys as the models page reads and writes them.
class LXCCModelsCredentials {
public:
    virtual ~LXCCModelsCredentials() = default;
    // The empty text when there is none or it cannot be read.
    virtual QString credential(const QString &provider, LXCCProviderKind kind) = 0;
    // A blank key removes the stored one; false with the reason when nothing changed.
    virtual bool setCredential(const QString &key, const QString &provider, LXCCProviderKind kind,
                               platform::Error *error) = 0;
    // Forgets the provider's key altogether (a deleted custom provider).
    virtual bool removeCredential(const QString &provider, LXCCProviderKind kind, platform::Error *error) = 0;

    // Over a credential store (the shared one in the program).
    static std::shared_ptr<LXCCModelsCredentials> overStore(LXCredentialStore &store);
    // Starts empty and keeps every change in memory: the preview and render modes, where the
    // page must neither read nor change the user's keys.
    static std::shared_ptr<LXCCModelsCredentials> inMemory();
    // The one the page uses by default: in memory in those modes, else the shared store.
    static std::shared_ptr<LXCCModelsCredentials> standard();
};
