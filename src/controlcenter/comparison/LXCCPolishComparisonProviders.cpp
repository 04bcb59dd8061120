#include "controlcenter/comparison/LXCCPolishComparisonProviders.h"

#include "controlcenter/kit/LXCCCustomProviders.h"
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
    for (const LXCCCustomProviderRecord &record : LXCCStoredCustomProviderRecords(false))
        titles.append(record.name);
    return titles;
}

QString LXCCPolishComparisonProviderForTitle(const QString &title) {
    for (const QString &provider : kChatProviders)
        if (LXCCProviderDisplayName(provider) == title)
            return provider;
    for (const LXCCCustomProviderRecord &record : LXCCStoredCustomProviderRecords(false))
        if (record.name == title)
            return record.identifier;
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
