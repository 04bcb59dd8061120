/*
 * Thin adapters that answer a comparison module's provider and model questions from the kit's
 * provider catalogue and the stored defaults. Nothing is cached, so each call sees the settings as
 * they stand.
 */
#include "controlcenter/comparison/LXCCPolishComparisonProviders.h"

#include "kit/LXCCCustomProviders.h"
#include "kit/LXCCProviderModels.h"
#include "kit/LXCCProviderNames.h"
#include "kit/LXCCProviderSettings.h"

QString LXCCPolishComparisonDefaultProvider() {
    return LXCCDefault(QStringLiteral("chatProvider"), QStringLiteral("aliyun-qwen"));
}

QStringList LXCCPolishComparisonProviderTitles() {
    return LXCCChatProviderTitles() + LXCCCustomProviderTitles(false);
}

QString LXCCPolishComparisonProviderForTitle(const QString &title) {
    return LXCCProviderKeyForDisplayName(title, LXCCProviderKind::Chat);
}

QStringList LXCCPolishComparisonModelOptions(const QString &provider) {
    const QStringList builtIn = LXCCChatModelOptions(provider);
    // The custom list is read with the built-in list passed in, and the built-in models stay first
    // in the result.
    return builtIn + LXCCStoredCustomModels(LXCCProviderKind::Chat, provider, builtIn);
}

QString LXCCConfiguredChatModel(const QString &provider) {
    const QString stored = LXCCDefault(
        LXCCProviderSettingKey(LXCCProviderKind::Chat, provider, QStringLiteral("model")), QString());
    // An empty stored value, including one never written, falls back to the provider's built-in
    // default, which may itself be empty.
    return stored.isEmpty() ? LXCCProviderDefaultModel(provider, LXCCProviderKind::Chat) : stored;
}
