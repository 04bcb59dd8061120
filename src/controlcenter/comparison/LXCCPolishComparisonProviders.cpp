#include "controlcenter/comparison/LXCCPolishComparisonProviders.h"

#include "controlcenter/kit/LXCCProviderNames.h"
#include "platform/Defaults.h"
#include "settings/LXProviderTable.h"

namespace {

const QStringList kChatProviders{"aliyun-qwen", "volcengine-ark", "deepseek", "mimo",
                                 "siliconflow", "openai",         "groq",     "openrouter"};

} // namespace

QString LXCCPolishComparisonDefaultProvider() {
    const QString stored = platform::Defaults::standard().string(QStringLiteral("chatProvider"));
    return stored.isEmpty() ? QStringLiteral("aliyun-qwen") : stored;
}

QStringList LXCCPolishComparisonProviderTitles() {
    QStringList titles;
    for (const QString &provider : kChatProviders)
        titles.append(LXCCProviderDisplayName(provider));
    return titles;
}

QString LXCCPolishComparisonProviderForTitle(const QString &title) {
    for (const QString &provider : kChatProviders)
        if (LXCCProviderDisplayName(provider) == title)
            return provider;
    return QStringLiteral("custom");
}

QStringList LXCCPolishComparisonModelOptions(const QString &provider) {
    const QString model = LXProviderChatModel(provider);
    return model.isEmpty() ? QStringList() : QStringList{model};
}

QString LXCCConfiguredChatModel(const QString &provider) {
    const QString stored =
        platform::Defaults::standard().string(QStringLiteral("chatProvider.%1.model").arg(provider));
    return stored.isEmpty() ? LXProviderChatModel(provider) : stored;
}
