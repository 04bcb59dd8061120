/*
 * Checks the settings steps that run at launch against the standard defaults store. Each table
 * case writes its stored values and, optionally, a legacy domain, registers defaults unless it
 * says not to, runs one step and compares only the keys it lists. An expected value is compared
 * with what is stored, so a key that reads correctly only through a registered default still
 * fails. The ordered tests run every step in launch order, so a value changed by an early step is
 * seen by the later ones. A second launch must then neither post a change notification nor alter
 * any stored key or value.
 */
#include "app/LXLaunchPreferences.h"

#include "app/LXRegisteredDefaults.h"
#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "settings/LXProviderTable.h"

#include <QVariantMap>

#include <functional>

#include <gtest/gtest.h>

namespace {

platform::Defaults &standard() {
    return platform::Defaults::standard();
}

// Defaults key of one field under the legacy identifier of local engine B; the alias migration
// copies such keys to the lx-local-b identifier.
QString localB(const QString &field) {
    return LXTranscribeProviderDefaultsKeyFor(LXLegacyLocalBProviderIdentifier(), field);
}

// Bundled sample dictionary. The case with only two of its lines shows that a dictionary which
// merely shares lines with it is kept, though the done flag is still set.
const QString kSampleDictionary =
    QStringLiteral("# Brindlecove 个人词典\nAI 视频\nGPT four O mini -> gpt-4o-mini\n");
// Bundled sample prompt. The case that removes only "# 核心任务" shows that missing any one marker is
// enough for the prompt to be kept.
const QString kSamplePrompt =
    QStringLiteral("# 角色\n语音输入法\n# 核心任务\n# \u26A1\uFE0F 极限速度压制\n# 严格输出规范\n");
// A user-defined provider identifier, whose base URLs the normalisation leaves as stored.
const QString kCustomProvider = QStringLiteral("custom-0b6c8d7e-1f2a-4b3c-9d8e-7f6a5b4c3d2e");

// An invalid QVariant in `expected` means the key must not be stored.
struct Case {
    const char *name;
    std::function<void()> run;
    // Written to the standard store before the step runs.
    QVariantMap stored;
    QVariantMap expected;
    // Written to LXLegacyApplicationDefaultsDomain before the stored values.
    QVariantMap legacyDomain = {};
    // When false, the step runs before LXRegisterDefaults, which is where the legacy migration
    // runs in a launch.
    bool registered = true;
};

// Default-constructed and therefore invalid: marks a key that must not be stored.
const QVariant kAbsent;

std::vector<Case> cases() {
    // In the first case the stored language wins over the legacy one, f13 becomes right-control, a
    // status-item position and a null legacy value are not carried over, and the done flag is set.
    // Polish levels map 5 to 1, 7 to 2, 9 to 3 and keep 11.
    return {
        {"legacy domain fills only what is missing",
         migrateLegacyPreferencesIfNeeded,
         {{"language", "zh"}},
         {{"language", "zh"},
          {"shortcut", "right-control"},
          {"polishLevel", 2},
          {"NSStatusItem Preferred Position Item-0", kAbsent},
          {"nothing", kAbsent},
          {"didMigratePreferencesFromLocalBrindlecoveAppV1", true}},
         {{"language", "en"},
          {"shortcut", "f13"},
          {"polishLevel", 2},
          {"NSStatusItem Preferred Position Item-0", 120},
          {"nothing", QVariant::fromValue(nullptr)}},
         false},
        {"legacy shortcut other than a function key is kept",
         migrateLegacyPreferencesIfNeeded,
         {},
         {{"shortcut", "left-option"}},
         {{"shortcut", "left-option"}},
         false},
        {"legacy migration runs once",
         migrateLegacyPreferencesIfNeeded,
         {{"didMigratePreferencesFromLocalBrindlecoveAppV1", true}},
         {{"language", kAbsent}},
         {{"language", "en"}},
         false},

        {"old local engine keys carried to the current identifier",
         migrateLocalProviderAliasesIfNeeded,
         {{localB("baseURL"), "http://127.0.0.1:9100"}, {localB("model"), "本地转写模型 B Pro"}},
         {{"transcribeProvider.lx-local-b.baseURL", "http://127.0.0.1:9100"},
          {"transcribeProvider.lx-local-b.model", "lx-asr-b1"},
          {localB("baseURL"), "http://127.0.0.1:9100"}}},
        {"a current local engine key is never overwritten",
         migrateLocalProviderAliasesIfNeeded,
         {{localB("baseURL"), "http://127.0.0.1:9100"}, {"transcribeProvider.lx-local-b.baseURL", "mine"}},
         {{"transcribeProvider.lx-local-b.baseURL", "mine"}}},
        {"retired recognizer falls back to the on-device one",
         migrateLocalProviderAliasesIfNeeded,
         {{"transcribeProvider", "aqua"},
          {"transcribeBaseURL", "https://api.example"},
          {"transcribeModel", "avalon"}},
         {{"transcribeProvider", "apple-speech"},
          {"transcribeBaseURL", ""},
          {"transcribeModel", "macOS Speech"},
          {"transcribeProvider.apple-speech.model", "macOS Speech"}}},
        {"hidden local engine falls back to the on-device one",
         migrateLocalProviderAliasesIfNeeded,
         {{"transcribeProvider", "lx-local-a"}},
         {{"transcribeProvider", "apple-speech"}, {"transcribeModel", "macOS Speech"}}},
        {"cloud recognizer is only canonicalised",
         migrateLocalProviderAliasesIfNeeded,
         {{"transcribeProvider", " OpenAI "}, {"transcribeModel", "whisper-1"}},
         {{"transcribeProvider", "openai"}, {"transcribeModel", "whisper-1"}}},
        {"fresh installation stores nothing but the on-device model",
         migrateLocalProviderAliasesIfNeeded,
         {},
         {{"transcribeProvider", kAbsent},
          {"transcribeBaseURL", kAbsent},
          {"transcribeModel", "macOS Speech"}}},

        {"edited built-in base URLs return to the built-in ones",
         normalizeBuiltInProviderBaseURLs,
         {{"transcribeProvider", "groq"},
          {"transcribeBaseURL", "https://elsewhere.example"},
          {"chatProvider", "deepseek"},
          {"chatProvider.deepseek.baseURL", "https://elsewhere.example"}},
         {{"transcribeBaseURL", LXProviderBaseURL("groq", "transcribe")},
          {"transcribeProvider.groq.baseURL", LXProviderBaseURL("groq", "transcribe")},
          {"chatBaseURL", LXProviderBaseURL("deepseek", "chat")},
          {"chatProvider.deepseek.baseURL", LXProviderBaseURL("deepseek", "chat")}}},
        {"user-defined providers keep their base URLs",
         normalizeBuiltInProviderBaseURLs,
         {{"transcribeProvider", kCustomProvider},
          {"transcribeBaseURL", "https://mine.example/v1"},
          {"chatProvider", kCustomProvider},
          {"chatBaseURL", "https://mine.example/v1"}},
         {{"transcribeBaseURL", "https://mine.example/v1"}, {"chatBaseURL", "https://mine.example/v1"}}},
        {"retired relay becomes the default chat provider with its model",
         normalizeBuiltInProviderBaseURLs,
         {{"chatProvider", "yunwu"},
          {"chatProvider.aliyun-qwen.model", "qwen-max"},
          {"polishModel", "gpt-4o"}},
         {{"chatProvider", "aliyun-qwen"},
          {"polishModel", "qwen-max"},
          {"chatBaseURL", LXProviderBaseURL("aliyun-qwen", "chat")}}},
        {"retired relay without a stored model takes the registered one",
         normalizeBuiltInProviderBaseURLs,
         {{"chatProvider", "comfly"}},
         {{"chatProvider", "aliyun-qwen"}, {"polishModel", "qwen-plus"}}},

        {"sample dictionary cleared once",
         clearBundledPersonalDictionaryIfNeeded,
         {{"personalDictionary", kSampleDictionary}},
         {{"personalDictionary", ""}, {"didClearBundledPersonalDictionaryV1", true}}},
        {"own dictionary that shares a line with the sample is kept",
         clearBundledPersonalDictionaryIfNeeded,
         {{"personalDictionary", "AI 视频\nGPT four O mini -> gpt-4o-mini"}},
         {{"personalDictionary", "AI 视频\nGPT four O mini -> gpt-4o-mini"},
          {"didClearBundledPersonalDictionaryV1", true}}},
        {"dictionary is never cleared after the first time",
         clearBundledPersonalDictionaryIfNeeded,
         {{"personalDictionary", kSampleDictionary}, {"didClearBundledPersonalDictionaryV1", true}},
         {{"personalDictionary", kSampleDictionary}}},
        {"sample custom prompt cleared once",
         clearBundledCustomPolishPromptIfNeeded,
         {{"customPolishPrompt", kSamplePrompt}},
         {{"customPolishPrompt", ""}, {"didClearBundledCustomPolishPromptV1", true}}},
        {"prompt without one marker is kept",
         clearBundledCustomPolishPromptIfNeeded,
         {{"customPolishPrompt", QString(kSamplePrompt).remove("# 核心任务")}},
         {{"customPolishPrompt", QString(kSamplePrompt).remove("# 核心任务")}}},

        {"polish level up to 6 becomes 1",
         normalizePolishLevelPreferenceIfNeeded,
         {{"polishLevel", 5}},
         {{"polishLevel", 1}}},
        {"polish level 7 becomes 2",
         normalizePolishLevelPreferenceIfNeeded,
         {{"polishLevel", 7}},
         {{"polishLevel", 2}}},
        {"polish level above 7 becomes 3",
         normalizePolishLevelPreferenceIfNeeded,
         {{"polishLevel", 9}},
         {{"polishLevel", 3}}},
        {"custom style level stays",
         normalizePolishLevelPreferenceIfNeeded,
         {{"polishLevel", 11}},
         {{"polishLevel", 11}}},
        {"registered level is not stored",
         normalizePolishLevelPreferenceIfNeeded,
         {},
         {{"polishLevel", kAbsent}}},
    };
}

class LaunchPreferences : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(LaunchPreferences, stored_values_in_stored_values_out) {
    const Case &c = GetParam();
    // The legacy domain is written before the standard store, so a case can hold the same key in
    // both and show which value wins.
    platform::Defaults &legacy = platform::Defaults::domain(LXLegacyApplicationDefaultsDomain);
    for (auto it = c.legacyDomain.constBegin(); it != c.legacyDomain.constEnd(); ++it)
        legacy.set(it.key(), it.value());
    for (auto it = c.stored.constBegin(); it != c.stored.constEnd(); ++it)
        standard().set(it.key(), it.value());
    if (c.registered)
        LXRegisterDefaults();

    // Runs exactly one step, so each case checks that step alone and not its interaction with the
    // others.
    c.run();

    for (auto it = c.expected.constBegin(); it != c.expected.constEnd(); ++it) {
        // An invalid expectation requires the key to be absent from storage; a registered default
        // does not count.
        if (!it.value().isValid())
            EXPECT_FALSE(standard().hasStoredValue(it.key())) << it.key().toStdString();
        else
            EXPECT_EQ(standard().hasStoredValue(it.key()) ? standard().object(it.key()) : QVariant(),
                      it.value())
                << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchPreferences, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case> &info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // each other character becomes '_', e.g. "user-defined providers keep
                             // their base URLs" becomes
                             // user_defined_providers_keep_their_base_URLs. The case names must
                             // stay unique after this change.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

namespace {

// The settings steps of a launch, in the order the launch runs them.
void launch() {
    // Legacy values are copied before defaults are registered, matching the registered=false table
    // cases.
    migrateLegacyPreferencesIfNeeded();
    LXRegisterDefaults();
    migrateLocalProviderAliasesIfNeeded();
    normalizeBuiltInProviderBaseURLs();
    clearBundledPersonalDictionaryIfNeeded();
    clearBundledCustomPolishPromptIfNeeded();
    normalizePolishLevelPreferenceIfNeeded();
}

} // namespace

TEST(LaunchPreferencesInOrder, a_retired_recognizer_reads_as_the_on_device_one_after_a_restart) {
    standard().set(LXTranscribeProviderDefaultsKey, QStringLiteral("comfly"));
    standard().set(LXTranscribeBaseURLDefaultsKey, QStringLiteral("https://relay.example"));
    standard().set(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1"));

    // "comfly" is not a recognizer the alias step maps, so this checks the result of the whole
    // chain rather than of one step.
    launch();

    // Read through the store, so a registered default counts here as well as a stored value.
    EXPECT_EQ(standard().string(LXTranscribeProviderDefaultsKey), "apple-speech");
    EXPECT_EQ(standard().string(LXTranscribeModelDefaultsKey), "macOS Speech");
    EXPECT_EQ(standard().string(LXTranscribeBaseURLDefaultsKey), "");
}

TEST(LaunchPreferencesInOrder, a_fresh_installation_stores_no_selection_of_its_own) {
    launch();

    // None of the steps may store a selection or text of its own on a fresh store; values come
    // from registration only.
    for (const QString &key :
         {LXTranscribeProviderDefaultsKey, LXChatProviderDefaultsKey, LXPolishLevelDefaultsKey,
          LXPolishModelDefaultsKey, LXPersonalDictionaryKey, LXCustomPolishPromptDefaultsKey})
        EXPECT_FALSE(standard().hasStoredValue(key)) << key.toStdString();
    // The chat base URL reads as the registered default of aliyun-qwen, the default chat provider.
    EXPECT_EQ(standard().string(LXChatBaseURLDefaultsKey), LXProviderBaseURL("aliyun-qwen", "chat"));

    // A second launch finds nothing left to do.
    const QStringList afterFirst = standard().storedKeys();
    const QVariantMap valuesAfterFirst = standard().dictionaryRepresentation();
    QStringList changed;
    // Records the key of each change notification posted during the second launch; the observer is
    // removed before the checks, so a failure leaves nothing registered.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        platform::Defaults::didChangeNotification(), nullptr, nullptr,
        [&](const platform::Notification &note) { changed << note.userInfo.value("key").toString(); });
    launch();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_TRUE(changed.isEmpty()) << changed.join(", ").toStdString();
    EXPECT_EQ(standard().storedKeys(), afterFirst);
    EXPECT_EQ(standard().dictionaryRepresentation(), valuesAfterFirst);
}
