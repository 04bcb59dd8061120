/*
 * Maps provider identifiers to the entries of the two classic provider menus. LXProviderMenuItems
 * builds the fixed recognition or polish list; the recognition list adds the two local channels
 * only when LXBundledLocalProvidersVisible allows it. LXProviderMenuItemForStoredProvider picks
 * the entry for a stored identifier in two steps. First, titleRules is checked against the offered
 * list. If the identifier is not offered, it is named from otherProviderNames or a rule title, and
 * the bare identifier is used when that name would clash with a title already in the menu.
 */
#include "classic/LXProviderMenus.h"

#include "settings/LXSettingsAccess.h"

#include <QMap>

namespace {

// Which menu a title rule may serve; one identifier string can only reach a rule meant for the
// other menu in the fallback naming loop.
enum class Applies { Both, TranscribeOnly, ChatOnly };

struct TitleRule {
    const char *identifier;
    const char *title;
    Applies applies;
};

// The title shown for a stored identifier; the first matching rule wins.
constexpr TitleRule titleRules[] = {
    {"aliyun-qwen", "通义千问", Applies::Both},
    {"volcengine-doubao", "火山引擎", Applies::TranscribeOnly},
    {"mimo", "MIMO", Applies::Both},
    {"siliconflow", "硅基流动", Applies::Both},
    {"openrouter", "OpenRouter", Applies::Both},
    {"volcengine-ark", "火山引擎", Applies::ChatOnly},
    {"openai", "OpenAI", Applies::Both},
    {"groq", "Groq", Applies::Both},
    {"deepseek", "DeepSeek", Applies::Both},
    {"apple-speech", "本机识别", Applies::Both},
    {"lx-local-a", "本地转写渠道 A", Applies::Both},
    {"lx-local-b", "本地转写渠道 B", Applies::Both},
    {"custom", "自定义", Applies::Both},
};

// Names of providers no classic menu offers.
const QMap<QString, QString> &otherProviderNames() {
    // A function-local static, built once on first use.
    static const QMap<QString, QString> names = {{QStringLiteral("comfly"), QStringLiteral("Comfly")},
                                                 {QStringLiteral("yunwu"), QStringLiteral("Yunwu")},
                                                 {QStringLiteral("aqua"), QStringLiteral("Aqua Avalon")}};
    return names;
}

LXProviderMenuItem item(const char *title, const char *identifier) {
    return {QString::fromUtf8(title), QString::fromUtf8(identifier)};
}

} // namespace

QList<LXProviderMenuItem> LXProviderMenuItems(bool transcribe) {
    if (!transcribe)
        return {item("通义千问", "aliyun-qwen"),
                item("火山引擎", "volcengine-ark"),
                item("DeepSeek", "deepseek"),
                item("MIMO", "mimo"),
                item("硅基流动", "siliconflow"),
                item("OpenAI", "openai"),
                item("Groq", "groq"),
                item("OpenRouter", "openrouter"),
                item("自定义", "custom")};
    QList<LXProviderMenuItem> items = {item("通义千问", "aliyun-qwen"),
                                       item("火山引擎", "volcengine-doubao"),
                                       item("MIMO", "mimo"),
                                       item("OpenAI", "openai"),
                                       item("Groq", "groq"),
                                       item("本机识别", "apple-speech")};
    // The local channels are appended before "custom", so "custom" stays the last entry in both
    // menus.
    if (LXBundledLocalProvidersVisible())
        items << item("本地转写渠道 A", "lx-local-a") << item("本地转写渠道 B", "lx-local-b");
    items << item("自定义", "custom");
    return items;
}

LXProviderMenuItem LXProviderMenuItemForStoredProvider(const QString &identifier, bool transcribe) {
    const QList<LXProviderMenuItem> offered = LXProviderMenuItems(transcribe);
    for (const TitleRule &rule : titleRules) {
        if (identifier != QLatin1String(rule.identifier))
            continue;
        // A rule meant only for the other menu is skipped, and the search goes on to any later
        // rule with the same identifier.
        if (rule.applies == (transcribe ? Applies::ChatOnly : Applies::TranscribeOnly))
            continue;
        const LXProviderMenuItem candidate = item(rule.title, rule.identifier);
        // Entries compare by both title and identifier.
        if (offered.contains(candidate))
            return candidate;
        // A usable rule matched but the menu does not offer it, as with a local channel while
        // those are hidden. For "lx-local-a" the fallback below then finds the rule's title, sees
        // that no offered entry uses it, and returns that title with the identifier.
        break;
    }
    // Not offered: shown by its own name, unless that name is already one of the menu's
    // titles (another provider's), where the identifier itself tells them apart.
    QString title = otherProviderNames().value(identifier);
    for (const TitleRule &rule : titleRules) {
        // Applies is ignored here, and the first matching rule wins because title is no longer
        // empty afterwards. A recognition-only identifier looked up for the polish menu takes that
        // rule's title. That title is also the polish menu's title for a different identifier, so
        // it is cleared below and the identifier is shown instead.
        if (title.isEmpty() && identifier == QLatin1String(rule.identifier))
            title = QString::fromUtf8(rule.title);
    }
    for (const LXProviderMenuItem &entry : offered) {
        if (entry.title == title)
            title.clear();
    }
    // An unknown identifier such as "my-relay" comes back as {"my-relay", "my-relay"}.
    return {title.isEmpty() ? identifier : title, identifier};
}
