/*
 * Answers questions about a provider's built-in models, built-in address and whether it needs a
 * key, and cleans and stores each provider's custom model list. Recognition identifiers are
 * canonicalised before any lookup, while chat identifiers are only lower-cased. Built-in addresses
 * are looked up in the settings layer only for providers named in two fixed lists. Custom model
 * lists pass through LXCCSanitizedModels both when loaded and when saved, so stored and returned
 * lists obey the same rules.
 */
#include "kit/LXCCProviderModels.h"

#include "kit/LXCCModelSelectView.h"
#include "kit/LXCCProviderSettings.h"
#include "platform/Defaults.h"
#include "platform/Text.h"
#include "settings/LXProviderTable.h"

#include <QSet>

#include <algorithm>

namespace {

// The limit is compared with QString::size, which counts UTF-16 units.
constexpr int kLongestModel = 200;

bool isLocalEngine(const QString &canonical) {
    return canonical == QLatin1String("lx-local-a") || canonical == QLatin1String("lx-local-b");
}

// The recognizers whose one model is shown by its title rather than the stored name.
bool showsModelTitle(const QString &canonical) {
    return isLocalEngine(canonical) || canonical == QLatin1String("apple-speech");
}

// The providers with a built-in address of each kind; the addresses themselves are the
// settings layer's.
const char *const kTranscriptionAddresses[] = {"comfly", "yunwu", "aliyun-qwen", "volcengine-doubao", "mimo",
                                               "openai", "groq",  "aqua",        "lx-local-a"};
const char *const kChatAddresses[] = {"comfly",   "yunwu",       "aliyun-qwen", "mimo",          "groq",
                                      "deepseek", "siliconflow", "openrouter",  "volcengine-ark"};

// A linear scan with exact, case-sensitive matching, so callers lower-case or canonicalise the
// provider first.
template <size_t N> bool listed(const char *const (&providers)[N], const QString &provider) {
    return std::any_of(std::begin(providers), std::end(providers),
                       [&](const char *entry) { return provider == QLatin1String(entry); });
}

QString lowered(const QString &provider) {
    // A null provider becomes an empty, non-null string before lower-casing.
    return provider.isNull() ? QStringLiteral("") : provider.toLower();
}

} // namespace

QString LXCCProviderDefaultModel(const QString &provider, LXCCProviderKind kind) {
    if (kind == LXCCProviderKind::Chat)
        return LXProviderChatModel(lowered(provider));
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    const QString model = LXProviderTranscribeModel(canonical);
    // For the local engines and the on-device recognizer, the display title replaces the stored
    // model name. That makes it equal to the single option LXCCTranscribeModelOptions returns for
    // them.
    return showsModelTitle(canonical) ? LXTranscribeModelDisplayName(canonical, model) : model;
}

QStringList LXCCTranscribeModelOptions(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    if (showsModelTitle(canonical))
        return {LXCCProviderDefaultModel(canonical, LXCCProviderKind::Transcription)};
    QStringList options = LXTranscribeModelOptions(canonical);
    // The settings layer's menus end in their own "自定义" entry; the model select has its own.
    options.removeAll(QStringLiteral("自定义"));
    return options;
}

QStringList LXCCChatModelOptions(const QString &provider) {
    const QString model = LXProviderChatModel(lowered(provider));
    // A chat provider offers only its default model; a provider with no default gets an empty
    // list.
    return model.isEmpty() ? QStringList() : QStringList{model};
}

QString LXCCProviderBaseURL(const QString &provider, LXCCProviderKind kind) {
    if (kind == LXCCProviderKind::Chat) {
        const QString identifier = lowered(provider);
        // Providers missing from the list get an empty string without the settings layer being
        // asked.
        return listed(kChatAddresses, identifier) ? LXProviderBaseURL(identifier, QStringLiteral("chat"))
                                                  : QStringLiteral("");
    }
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    return listed(kTranscriptionAddresses, canonical)
               ? LXProviderBaseURL(canonical, QStringLiteral("transcribe"))
               : QStringLiteral("");
}

bool LXCCTranscribeProviderNeedsAPIKey(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    return canonical != QLatin1String("apple-speech") && !isLocalEngine(canonical);
}

QStringList LXCCSanitizedModels(const QVariantList &models, const QStringList &builtInModels) {
    QSet<QString> seen;
    // Built-in names are seeded lower-cased, so a custom "GPT-4o" is dropped when a built-in is
    // "gpt-4o".
    for (const QString &model : builtInModels)
        seen.insert(model.toLower());
    QStringList result;
    for (const QVariant &element : models) {
        // Non-text entries, such as numbers, are skipped rather than converted.
        if (element.typeId() != QMetaType::QString)
            continue;
        const QString model = platform::trimmed(element.toString());
        // Names rejected by LXCCModelNameIsReserved are dropped here, together with empty and
        // over-long ones.
        if (model.isEmpty() || model.size() > kLongestModel || LXCCModelNameIsReserved(model))
            continue;
        const QString key = model.toLower();
        // The first spelling wins: ["Foo", " foo "] yields ["Foo"].
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(model);
    }
    return result;
}

QStringList LXCCSanitizedModels(const QStringList &models, const QStringList &builtInModels) {
    QVariantList list;
    // Wrapping each string lets both overloads share one filter.
    for (const QString &model : models)
        list.append(model);
    return LXCCSanitizedModels(list, builtInModels);
}

bool LXCCModelsContainName(const QStringList &models, const QString &name) {
    const QString wanted = platform::trimmed(name).toLower();
    if (wanted.isEmpty())
        return false;
    return std::any_of(models.begin(), models.end(),
                       [&](const QString &model) { return platform::trimmed(model).toLower() == wanted; });
}

QStringList LXCCStoredCustomModels(LXCCProviderKind kind, const QString &provider,
                                   const QStringList &builtInModels) {
    const QVariant stored = platform::Defaults::standard().object(
        LXCCProviderSettingKey(kind, provider, QStringLiteral("customModels")));
    // A stored value that is missing or is not a list, such as a single string, yields no custom
    // models.
    return LXCCSanitizedModels(stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList(),
                               builtInModels);
}

void LXCCSaveCustomModels(LXCCProviderKind kind, const QString &provider, const QStringList &models,
                          const QStringList &builtInModels) {
    QVariantList list;
    // Cleaning before writing means duplicates, reserved names and over-long names never reach the
    // settings store.
    for (const QString &model : LXCCSanitizedModels(models, builtInModels))
        list.append(model);
    platform::Defaults::standard().set(LXCCProviderSettingKey(kind, provider, QStringLiteral("customModels")),
                                       list);
}
