#include "controlcenter/comparison/LXCCPolishComparisonProviders.h"

#include "controlcenter/kit/LXCCCustomProviders.h"
#include "controlcenter/kit/LXCCProviderModels.h"
#include "controlcenter/kit/LXCCProviderNames.h"
#include "controlcenter/kit/LXCCProviderSettings.h"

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
    return builtIn + LXCCStoredCustomModels(LXCCProviderKind::Chat, provider, builtIn);
}

QString LXCCConfiguredChatModel(const QString &provider) {
    const QString stored = LXCCDefault(
        LXCCProviderSettingKey(LXCCProviderKind::Chat, provider, QStringLiteral("model")), QString());
    return stored.isEmpty() ? LXCCProviderDefaultModel(provider, LXCCProviderKind::Chat) : stored;
}
