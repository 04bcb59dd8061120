/*
 * Maps between provider identifiers and the titles shown in the provider selects. Display names
 * come from a fixed name table and the stored custom-provider records. The reverse lookup walks
 * the title table for the given kind, then the custom providers of that kind, and falls back to
 * "custom". The alias list is derived from that same title table minus the titles each select
 * offers, so a new row there affects both the lookup and the aliases.
 */
#include "kit/LXCCProviderNames.h"

#include "kit/LXCCCustomProviders.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"

#include <utility>

namespace {

using Pair = std::pair<const char *, const char *>;

// Two identifiers share one name here, so a title alone cannot tell the two kinds apart. That is
// why kTitles keeps a separate column for each kind.
const Pair kBuiltInNames[] = {
    {"aliyun-qwen", "通义千问"},
    {"apple-speech", "本机识别"},
    {"aqua", "Aqua Avalon"},
    {"comfly", "Comfly"},
    {"deepseek", "DeepSeek"},
    {"groq", "Groq"},
    {"mimo", "MIMO"},
    {"openai", "OpenAI"},
    {"openrouter", "OpenRouter"},
    {"siliconflow", "硅基流动"},
    {"volcengine-ark", "火山引擎"},
    {"volcengine-doubao", "火山引擎"},
    {"yunwu", "Yunwu"},
};

// Title, recognition provider, chat provider (null where the title means nothing).
struct TitleRow {
    const char *title;
    const char *transcription;
    const char *chat;
};

// Several titles can map to one identifier, such as the two rows for apple-speech. The first row
// whose column for the kind is non-null and whose title matches wins.
const TitleRow kTitles[] = {
    {"通义千问", "aliyun-qwen", "aliyun-qwen"},
    {"阿里千问", "aliyun-qwen", "aliyun-qwen"},
    {"火山引擎", "volcengine-doubao", "volcengine-ark"},
    {"火山豆包", "volcengine-doubao", nullptr},
    {"MIMO", "mimo", "mimo"},
    {"OpenAI", "openai", "openai"},
    {"Groq", "groq", "groq"},
    {"本机识别", "apple-speech", nullptr},
    {"Mac 本地", "apple-speech", nullptr},
    {"本地转写渠道 A", "lx-local-a", nullptr},
    {"本地转写渠道 B", "lx-local-b", nullptr},
    {"Comfly", nullptr, "comfly"},
    {"Yunwu", nullptr, "yunwu"},
    {"硅基流动", nullptr, "siliconflow"},
    {"OpenRouter", nullptr, "openrouter"},
    {"Open Router", nullptr, "openrouter"},
    {"DeepSeek", nullptr, "deepseek"},
};

QStringList fromUtf8(std::initializer_list<const char *> titles) {
    QStringList list;
    for (const char *title : titles)
        list.append(QString::fromUtf8(title));
    return list;
}

} // namespace

QString LXCCProviderDisplayName(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    // The local engines are matched before the custom-provider check and the name table.
    if (canonical == QLatin1String("lx-local-a"))
        return QStringLiteral("本地转写渠道 A");
    if (canonical == QLatin1String("lx-local-b"))
        return QStringLiteral("本地转写渠道 B");
    if (LXProviderIsCustom(canonical)) {
        const QString name = LXCCCustomProviderNameForIdentifier(canonical);
        return name.isEmpty() ? QStringLiteral("自定义渠道") : name;
    }
    for (const auto &[identifier, name] : kBuiltInNames) {
        if (canonical == QLatin1String(identifier))
            return QString::fromUtf8(name);
    }
    // An unknown identifier is returned as the caller passed it, not in canonical form.
    return provider.isEmpty() ? QStringLiteral("—") : provider;
}

QStringList LXCCTranscribeProviderTitles() {
    QStringList titles = fromUtf8({"通义千问", "火山引擎", "MIMO", "OpenAI", "Groq", "本机识别"});
    // When the bundled providers are hidden, these two titles are not offered and so appear in
    // LXCCProviderAliasTitles instead.
    if (LXBundledLocalProvidersVisible())
        titles << QStringLiteral("本地转写渠道 A") << QStringLiteral("本地转写渠道 B");
    return titles;
}

QStringList LXCCChatProviderTitles() {
    // Built once; the recognition list is rebuilt on each call so that it follows
    // LXBundledLocalProvidersVisible.
    static const QStringList titles =
        fromUtf8({"通义千问", "火山引擎", "DeepSeek", "MIMO", "硅基流动", "OpenAI", "Groq", "OpenRouter"});
    return titles;
}

QStringList LXCCProviderAliasTitles(LXCCProviderKind kind) {
    const QStringList offered =
        kind == LXCCProviderKind::Transcription ? LXCCTranscribeProviderTitles() : LXCCChatProviderTitles();
    QStringList aliases;
    for (const TitleRow &row : kTitles) {
        const QString title = QString::fromUtf8(row.title);
        // For Chat, "Open Router" has a chat identifier and is not offered, so it becomes an
        // alias. A row with a null chat column is skipped.
        if ((kind == LXCCProviderKind::Transcription ? row.transcription : row.chat) &&
            !offered.contains(title))
            aliases.append(title);
    }
    return aliases;
}

QString LXCCProviderKeyForDisplayName(const QString &title, LXCCProviderKind kind) {
    // Every row title is non-empty, so a null or empty title matches no row, skips the custom
    // search and ends at "custom".
    const QString wanted = title.isNull() ? QStringLiteral("") : title;
    for (const TitleRow &row : kTitles) {
        const char *identifier = kind == LXCCProviderKind::Transcription ? row.transcription : row.chat;
        if (identifier && wanted == QString::fromUtf8(row.title))
            return QString::fromLatin1(identifier);
    }
    if (!wanted.isEmpty()) {
        // Custom names are compared exactly, including case, and the first matching record wins.
        for (const LXCCCustomProviderRecord &record :
             LXCCStoredCustomProviderRecords(kind == LXCCProviderKind::Transcription)) {
            if (record.name == wanted)
                return record.identifier;
        }
    }
    return QStringLiteral("custom");
}
