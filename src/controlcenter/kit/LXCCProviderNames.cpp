/*
 * Turns any provider identifier into a label: the identifier is canonicalised, looked up in a
 * fixed table of built-in names and then, for a user-added provider, in the stored custom records.
 */
#include "controlcenter/kit/LXCCProviderNames.h"

#include "controlcenter/kit/LXCCCustomProviders.h"
#include "settings/LXProviderTable.h"

#include <array>
#include <utility>

QString LXCCProviderDisplayName(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    if (canonical.isEmpty())
        return QStringLiteral("—");
    // A linear scan in table order; two identifiers may share one label, and the array's declared
    // size must grow with each entry added.
    static const std::array<std::pair<const char *, const char *>, 15> names{{
        {"lx-local-a", "本地转写渠道 A"},
        {"lx-local-b", "本地转写渠道 B"},
        {"aliyun-qwen", "通义千问"},
        {"apple-speech", "Mac 本地"},
        {"aqua", "Aqua Avalon"},
        {"comfly", "Comfly"},
        {"deepseek", "DeepSeek"},
        {"groq", "Groq"},
        {"mimo", "MIMO"},
        {"openai", "OpenAI"},
        {"openrouter", "OpenRouter"},
        {"siliconflow", "硅基流动"},
        {"volcengine-doubao", "火山引擎"},
        {"volcengine-ark", "火山引擎"},
        {"yunwu", "Yunwu"},
    }};
    for (const auto &[identifier, name] : names) {
        if (canonical == QLatin1String(identifier))
            return QString::fromUtf8(name);
    }
    // A custom identifier whose record is gone still gets the generic custom label rather than its
    // raw identifier.
    if (LXProviderIsCustom(canonical)) {
        const QString name = LXCCCustomProviderNameForIdentifier(canonical);
        return name.isEmpty() ? QStringLiteral("自定义渠道") : name;
    }
    return canonical;
}
