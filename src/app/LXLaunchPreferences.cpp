/*
 * Migrates and tidies stored preferences at launch: it copies keys from the legacy domain, moves
 * local provider settings to their new identifiers, retires providers, rewrites built-in base
 * URLs, clears shipped samples and normalises the polish level. Most writes go through store,
 * which skips unchanged values, so a repeated launch writes nothing new. One-time steps are
 * guarded by a flag key that is set once they have run. normalizeBuiltInProviderBaseURLs reads the
 * transcribe provider that migrateLocalProviderAliasesIfNeeded may have rewritten, so the two
 * share state through the defaults.
 */
#include "app/LXLaunchPreferences.h"

#include "app/LXRegisteredDefaults.h"
#include "platform/Defaults.h"
#include "settings/LXPolishPrompts.h"
#include "settings/LXProviderTable.h"
#include "settings/LXSettingsAccess.h"

#include <QStringList>

namespace {

const QString kAppleSpeech = QStringLiteral("apple-speech");
const QString kDefaultChatProvider = QStringLiteral("aliyun-qwen");

platform::Defaults &defaults() {
    return platform::Defaults::standard();
}

bool flagIsSet(const QString &key) {
    return defaults().boolean(key).value_or(false);
}

// Leaves the file and the change notice alone when the key already holds the value.
void store(const QString &key, const QVariant &value) {
    // Equality alone is not enough, because a key with nothing stored can report its registered
    // value. In that case the value is written into the user's domain.
    if (defaults().hasStoredValue(key) && defaults().object(key) == value)
        return;
    defaults().set(key, value);
}

bool isAbsent(const QVariant &value) {
    // An invalid, null or explicit nullptr variant counts as nothing stored, so such legacy
    // entries are never copied.
    return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
}

// The text stored in the user's own domain, ignoring the registered value; absent (null)
// when nothing or something other than text is stored.
QString storedText(const QString &key) {
    if (!defaults().hasStoredValue(key))
        return {};
    const QVariant value = defaults().object(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool containsAll(const QString &text, const QStringList &markers) {
    for (const QString &marker : markers)
        if (!text.contains(marker))
            return false;
    return true;
}

// Early builds shipped a filled-in sample as the user's own value; it is recognised by
// texts that together only it contains.
void clearSampleOnce(const QString &flagKey, const QString &key, const QStringList &markers) {
    if (flagIsSet(flagKey))
        return;
    const QString stored = storedText(key);
    // Only text that contains every marker is cleared. The flag is set either way, so the check
    // runs once and later edits are never touched.
    if (!stored.isNull() && containsAll(stored, markers))
        defaults().set(key, QStringLiteral(""));
    defaults().set(flagKey, true);
}

} // namespace

void migrateLegacyPreferencesIfNeeded() {
    // The flag is set only after the copy. A launch interrupted mid-copy therefore repeats it, and
    // keys copied the first time are skipped because they now exist in the user's domain.
    if (flagIsSet(LXDidMigratePreferencesFromLocalAppDefaultsKey))
        return;
    const platform::Defaults &legacy = platform::Defaults::domain(LXLegacyApplicationDefaultsDomain);
    for (const QString &key : legacy.storedKeys()) {
        QVariant value = legacy.object(key);
        // A value the user already has in the current domain wins over the legacy one. Status item
        // position keys are never carried over.
        if (isAbsent(value) || key.startsWith(QLatin1String("NSStatusItem Preferred Position")) ||
            defaults().hasStoredValue(key))
            continue;
        // The function keys were older defaults; the shortcut that replaced them is the
        // registered one, since the key that replaced them elsewhere never reaches X11.
        if (key == LXShortcutPreferenceKey && value.typeId() == QMetaType::QString &&
            (value.toString() == QLatin1String("f13") || value.toString() == QLatin1String("f19")))
            value = LXRegisteredDefaultString(LXShortcutPreferenceKey);
        defaults().set(key, value);
    }
    defaults().set(LXDidMigratePreferencesFromLocalAppDefaultsKey, true);
}

void migrateLocalProviderAliasesIfNeeded() {
    const struct {
        QString legacy;
        QString current;
    } aliases[] = {{LXLegacyLocalAProviderIdentifier(), QStringLiteral("lx-local-a")},
                   {LXLegacyLocalBProviderIdentifier(), QStringLiteral("lx-local-b")}};
    for (const auto &alias : aliases) {
        // An empty legacy identifier means that slot has no alias to migrate.
        if (alias.legacy.isEmpty())
            continue;
        for (const QString &field : {LXProviderBaseURLField, LXProviderModelField}) {
            const QString oldKey = LXTranscribeProviderDefaultsKeyFor(alias.legacy, field);
            const QString newKey = LXTranscribeProviderDefaultsKeyFor(alias.current, field);
            // A field is copied only when its new key is still empty, so repeating this never
            // overwrites a value set under the new identifier. The old key is kept.
            if (!defaults().hasStoredValue(oldKey) || defaults().hasStoredValue(newKey))
                continue;
            const QVariant old = defaults().object(oldKey);
            // Model names are canonicalised for the new identifier on the way; base URLs are
            // copied unchanged.
            defaults().set(newKey,
                           field == LXProviderModelField
                               ? QVariant(LXCanonicalTranscribeModelIdentifier(alias.current, old.toString()))
                               : old);
        }
    }

    const QString stored = defaults().string(LXTranscribeProviderDefaultsKey);
    // With no stored provider the on-device recognizer is assumed. For example, nothing stored
    // gives kAppleSpeech, which differs from the null stored string, so it is written explicitly
    // below.
    QString provider = LXCanonicalTranscribeProviderIdentifier(stored.isNull() ? kAppleSpeech : stored);
    const bool local = LXProviderIsLocalA(provider) || LXProviderIsLocalB(provider);
    const bool retired =
        QStringList{QStringLiteral("comfly"), QStringLiteral("yunwu"), QStringLiteral("aqua")}.contains(
            provider);
    // Local providers that are hidden, and the three retired ones, fall back to the on-device
    // recognizer, with the shared base URL cleared and the model set to its name.
    if ((local && !LXBundledLocalProvidersVisible()) || retired) {
        provider = kAppleSpeech;
        store(LXTranscribeBaseURLDefaultsKey, QStringLiteral(""));
        store(LXTranscribeModelDefaultsKey, LXMacOSSpeechModelName);
    }
    if (provider != stored)
        store(LXTranscribeProviderDefaultsKey, provider);
    // For on-device and local providers the model is canonicalised and written to both the shared
    // key and the provider's own key, so the two agree.
    if (provider == kAppleSpeech || LXProviderIsLocalA(provider) || LXProviderIsLocalB(provider)) {
        const QString model =
            LXCanonicalTranscribeModelIdentifier(provider, defaults().string(LXTranscribeModelDefaultsKey));
        store(LXTranscribeModelDefaultsKey, model);
        store(LXTranscribeProviderDefaultsKeyFor(provider, LXProviderModelField), model);
    }
}

void normalizeBuiltInProviderBaseURLs() {
    // A custom provider keeps the URL the user typed. A built-in provider has its URL rewritten
    // from the provider table on every launch, in both the shared key and its own key.
    const QString transcribeProvider = LXDefault(LXTranscribeProviderDefaultsKey, kAppleSpeech);
    if (!LXProviderIsCustom(transcribeProvider)) {
        const QString url = LXProviderBaseURL(transcribeProvider, QStringLiteral("transcribe"));
        store(LXTranscribeBaseURLDefaultsKey, url);
        store(LXTranscribeProviderDefaultsKeyFor(transcribeProvider, LXProviderBaseURLField), url);
    }

    QString chatProvider = LXDefault(LXChatProviderDefaultsKey, kDefaultChatProvider);
    // Two relay services that no longer answer.
    if (chatProvider == QLatin1String("comfly") || chatProvider == QLatin1String("yunwu")) {
        chatProvider = kDefaultChatProvider;
        store(LXChatProviderDefaultsKey, chatProvider);
        // The replacement provider's own stored model is used when there is one; otherwise a fixed
        // model name is used.
        const QString model =
            defaults().string(LXChatProviderDefaultsKeyFor(chatProvider, LXProviderModelField));
        store(LXPolishModelDefaultsKey, model.isNull() ? QStringLiteral("qwen-plus") : model);
    }
    if (!LXProviderIsCustom(chatProvider)) {
        const QString url = LXProviderBaseURL(chatProvider, QStringLiteral("chat"));
        store(LXChatBaseURLDefaultsKey, url);
        store(LXChatProviderDefaultsKeyFor(chatProvider, LXProviderBaseURLField), url);
    }
}

void clearBundledPersonalDictionaryIfNeeded() {
    // The markers are phrases from the shipped sample, and all of them must appear for the stored
    // text to be cleared.
    clearSampleOnce(LXDidClearBundledPersonalDictionaryDefaultsKey, LXPersonalDictionaryKey,
                    {QStringLiteral("# Brindlecove 个人词典"), QStringLiteral("AI 视频"),
                     QStringLiteral("GPT four O mini -> gpt-4o-mini")});
}

void clearBundledCustomPolishPromptIfNeeded() {
    clearSampleOnce(LXDidClearBundledCustomPolishPromptDefaultsKey, LXCustomPolishPromptDefaultsKey,
                    {QStringLiteral("# 角色"), QStringLiteral("语音输入法"), QStringLiteral("# 核心任务"),
                     QStringLiteral("# \u26A1\uFE0F 极限速度压制"), QStringLiteral("# 严格输出规范")});
}

void normalizePolishLevelPreferenceIfNeeded() {
    // A missing level reads as 0 and is converted like any stored level. The result is written
    // only when it differs from the stored number.
    const qint64 stored = defaults().integer(LXPolishLevelDefaultsKey).value_or(0);
    const int level = LXDisplayPolishLevelFromStoredLevel(stored);
    if (level != stored)
        defaults().set(LXPolishLevelDefaultsKey, level);
}
