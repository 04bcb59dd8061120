/*
 * Tests the catalogue of transcription and chat providers: display names and the reverse lookup
 * from a shown title to a provider key, default models, model lists and base addresses,
 * per-provider setting keys, and the custom provider records and custom model lists kept in the
 * standard platform::Defaults store. Tests that depend on stored records or models write them into
 * that store first and then call the catalogue, so each expectation follows from values set in the
 * same test. Most cases are tables walked in a loop, with the input added to each failure message.
 */
#include "kit/LXCCCustomProviders.h"
#include "kit/LXCCProviderModels.h"
#include "kit/LXCCProviderNames.h"
#include "kit/LXCCProviderSettings.h"
#include "platform/Defaults.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Short names for the two kinds, used throughout the tables.
constexpr auto T = LXCCProviderKind::Transcription;
constexpr auto C = LXCCProviderKind::Chat;

// nullptr becomes a null QString, so the tables can check null input apart from an empty string.
QString u(const char *text) {
    return text ? QString::fromUtf8(text) : QString();
}

// One custom provider record as the custom provider lists store it: a map with an id and a name.
QVariantMap record(const QString &identifier, const QString &name) {
    return {{QStringLiteral("id"), identifier}, {QStringLiteral("name"), name}};
}

platform::Defaults &defaults() {
    return platform::Defaults::standard();
}

TEST(ProviderCatalogue, DisplayNamesOfBuiltInLocalCustomAndUnknownProviders) {
    // Only this chat record is stored, so the second custom identifier in the cases has no record.
    defaults().set(u("customChatProvidersV1"),
                   QVariantList{record(u("custom-aaaaaaaa-0000-0000-0000-000000000001"), u("我的中转"))});
    // Null and empty keys both show a dash; keys are matched after trimming and ignoring case; two
    // keys can share one title; a key the catalogue doesn't know is shown as written; a custom
    // identifier shows its record's name, and one without a record gets the same title as plain
    // "custom".
    const struct {
        const char *provider;
        const char *name;
    } cases[] = {
        {nullptr, "—"},
        {"", "—"},
        {"custom", "自定义渠道"},
        {"  OPENAI ", "OpenAI"},
        {"volcengine-doubao", "火山引擎"},
        {"volcengine-ark", "火山引擎"},
        {"lx-local-b", "本地转写渠道 B"},
        {"本地转写渠道 A", "本地转写渠道 A"},
        {"siliconflow", "硅基流动"},
        {"some-relay", "some-relay"},
        {"custom-aaaaaaaa-0000-0000-0000-000000000001", "我的中转"},
        {"custom-ffffffff-0000-0000-0000-000000000009", "自定义渠道"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCProviderDisplayName(u(c.provider)), u(c.name)) << c.provider;
}

TEST(ProviderCatalogue, SelectTitlesAndTheAliasesACustomNameMayNotTake) {
    // QStringList comparison is ordered, so these fix the order the selects show, not just their
    // contents.
    EXPECT_EQ(LXCCTranscribeProviderTitles(),
              QStringList({u("通义千问"), u("火山引擎"), u("MIMO"), u("OpenAI"), u("Groq"), u("本机识别")}));
    EXPECT_EQ(LXCCChatProviderTitles(),
              QStringList({u("通义千问"), u("火山引擎"), u("DeepSeek"), u("MIMO"), u("硅基流动"), u("OpenAI"),
                           u("Groq"), u("OpenRouter")}));
    // Aliases are kept per kind: the transcription and chat lists share only their first entry.
    EXPECT_EQ(LXCCProviderAliasTitles(T), QStringList({u("阿里千问"), u("火山豆包"), u("Mac 本地"),
                                                       u("本地转写渠道 A"), u("本地转写渠道 B")}));
    EXPECT_EQ(LXCCProviderAliasTitles(C),
              QStringList({u("阿里千问"), u("Comfly"), u("Yunwu"), u("Open Router")}));
}

TEST(ProviderCatalogue, TitlesResolveToTheKindsProviderThenToCustomRecords) {
    // The chat record takes a name that is a transcription alias but not a chat one, so the chat
    // kind lets it through.
    defaults().set(u("customTranscribeProvidersV1"),
                   QVariantList{record(u("custom-aaaaaaaa-0000-0000-0000-000000000001"), u("公司网关"))});
    defaults().set(u("customChatProvidersV1"),
                   QVariantList{record(u("custom-bbbbbbbb-0000-0000-0000-000000000002"), u("Mac 本地"))});
    // The same title gives a different key for each kind; an alias of one kind means nothing to
    // the other; titles match case-sensitively, so "openai" is not the built-in title; a record's
    // name is found only among records of its own kind; anything unmatched, empty or null gives
    // "custom".
    const struct {
        const char *title;
        LXCCProviderKind kind;
        const char *provider;
    } cases[] = {
        {"火山引擎", T, "volcengine-doubao"},
        {"火山引擎", C, "volcengine-ark"},
        {"火山豆包", C, "custom"},
        {"阿里千问", C, "aliyun-qwen"},
        {"Open Router", C, "openrouter"},
        {"openai", T, "custom"},
        {"本机识别", T, "apple-speech"},
        // The title older builds showed still selects the on-device recognizer.
        {"Mac 本地", T, "apple-speech"},
        {"Mac 本地", C, "custom-bbbbbbbb-0000-0000-0000-000000000002"},
        {"公司网关", T, "custom-aaaaaaaa-0000-0000-0000-000000000001"},
        {"公司网关", C, "custom"},
        {"", T, "custom"},
        {nullptr, C, "custom"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LXCCProviderKeyForDisplayName(u(c.title), c.kind), u(c.provider)) << c.title;
}

TEST(ProviderCatalogue, DefaultModelsModelListsAndAddresses) {
    // Each case gives the key, the kind, the default model, the model list offered and the base
    // address, empty where none is expected. Custom keys get no default and no list, and an
    // unknown key gets the whisper-1 list for transcription.
    const struct {
        const char *provider;
        LXCCProviderKind kind;
        const char *defaultModel;
        QStringList models;
        const char *baseURL;
    } cases[] = {
        {"aliyun-qwen",
         T,
         "fun-asr-realtime",
         {u("fun-asr-realtime"), u("fun-asr"), u("fun-asr-realtime-2026-02-28"), u("fun-asr-2025-11-07")},
         "https://dashscope.aliyuncs.com"},
        {"aliyun-qwen",
         C,
         "qwen-plus",
         {u("qwen-plus")},
         "https://dashscope.aliyuncs.com/compatible-mode/v1"},
        {"volcengine-doubao",
         T,
         "seed-asr-streaming-2.0",
         {u("seed-asr-streaming-2.0"), u("doubao-asr-streaming-1.0")},
         "https://openspeech.bytedance.com"},
        {"openai",
         T,
         "gpt-4o-mini-transcribe",
         {u("gpt-4o-mini-transcribe"), u("gpt-4o-transcribe"), u("whisper-1")},
         "https://api.openai.com"},
        {"openai", C, "gpt-4o-mini", {u("gpt-4o-mini")}, ""},
        {"groq", C, "gpt-4o-mini", {u("gpt-4o-mini")}, "https://api.groq.com/openai"},
        {"deepseek", T, "whisper-1", {u("whisper-1")}, ""},
        {"deepseek", C, "deepseek-v4-flash", {u("deepseek-v4-flash")}, "https://api.deepseek.com"},
        {"apple-speech", T, "本机语音识别", {u("本机语音识别")}, ""},
        {"lx-local-a", T, "本地转写模型 A", {u("本地转写模型 A")}, "http://127.0.0.1:8765"},
        {"lx-local-b", T, "本地转写模型 B", {u("本地转写模型 B")}, ""},
        {"aqua", T, "avalon-v1.5", {u("avalon-v1.5")}, "https://api.aquavoice.com/api"},
        {"aqua", C, "gpt-4o-mini", {u("gpt-4o-mini")}, ""},
        {"custom-aaaaaaaa-0000-0000-0000-000000000001", T, "", {}, ""},
        {"custom", C, "", {}, ""},
        {"unknown", T, "whisper-1", {u("whisper-1")}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.provider) + (c.kind == T ? " transcription" : " chat"));
        EXPECT_EQ(LXCCProviderDefaultModel(u(c.provider), c.kind), u(c.defaultModel));
        EXPECT_EQ(c.kind == T ? LXCCTranscribeModelOptions(u(c.provider))
                              : LXCCChatModelOptions(u(c.provider)),
                  c.models);
        EXPECT_EQ(LXCCProviderBaseURL(u(c.provider), c.kind), u(c.baseURL));
    }
    // Keys are trimmed and case-folded before the check, as " LX-LOCAL-B " shows; these on-device
    // and local recognizers go without a key, while custom keys with or without an identifier need
    // one.
    for (const char *provider : {"apple-speech", "lx-local-a", " LX-LOCAL-B "})
        EXPECT_FALSE(LXCCTranscribeProviderNeedsAPIKey(u(provider))) << provider;
    for (const char *provider : {"openai", "volcengine-doubao", "custom-x", "custom"})
        EXPECT_TRUE(LXCCTranscribeProviderNeedsAPIKey(u(provider))) << provider;
}

TEST(ProviderCatalogue, SettingKeysAndStoredTexts) {
    // Keys read <kind>Provider.<provider>.<field>: an empty provider becomes custom, a null field
    // leaves the trailing dot, and the provider's case is kept as given.
    EXPECT_EQ(LXCCProviderSettingKey(C, u(""), u("model")), u("chatProvider.custom.model"));
    EXPECT_EQ(LXCCProviderSettingKey(T, u("openai"), QString()), u("transcribeProvider.openai."));
    EXPECT_EQ(LXCCProviderSettingKey(T, u("OpenAI"), u("baseURL")), u("transcribeProvider.OpenAI.baseURL"));
    defaults().set(u("chatBaseURL"), u(""));
    // A stored empty string counts as unset and yields the fallback; a non-empty value wins.
    EXPECT_EQ(LXCCDefault(u("chatBaseURL"), u("fallback")), u("fallback"));
    defaults().set(u("chatBaseURL"), u("https://relay.example"));
    EXPECT_EQ(LXCCDefault(u("chatBaseURL"), u("fallback")), u("https://relay.example"));
}

TEST(ProviderCatalogue, SavingTitlesKeepsIdentifiersByNameAndReportsTheRecordsGone) {
    const QString kept = u("custom-aaaaaaaa-0000-0000-0000-000000000001");
    const QString gone = u("custom-bbbbbbbb-0000-0000-0000-000000000002");
    // "Relay" is saved again below under another spelling and must keep its identifier; "Old" is
    // absent from the new titles and must be reported removed.
    defaults().set(u("customChatProvidersV1"),
                   QVariantList{record(kept, u("Relay")), record(gone, u("Old"))});
    const QList<LXCCCustomProviderRecord> removed =
        LXCCSaveCustomProviderTitles(false, {u("RELAY"), u("  relay "), u("新渠道"), u("   ")});
    EXPECT_EQ(removed, (QList<LXCCCustomProviderRecord>{{gone, u("Old")}}));
    const QList<LXCCCustomProviderRecord> records = LXCCStoredCustomProviderRecords(false);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0], (LXCCCustomProviderRecord{kept, u("RELAY")}));
    EXPECT_EQ(records[1].name, u("新渠道"));
    // New identifiers are custom- followed by a lowercase hyphenated UUID.
    EXPECT_TRUE(QRegularExpression(u("^custom-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(records[1].identifier)
                    .hasMatch())
        << records[1].identifier.toStdString();
    EXPECT_EQ(LXCCCustomProviderTitles(false), QStringList({u("RELAY"), u("新渠道")}));
    // The transcription list is expected to be empty.
    EXPECT_TRUE(LXCCCustomProviderTitles(true).isEmpty());
}

TEST(ProviderCatalogue, CustomModelsAreSanitisedAgainstTheBuiltInList) {
    // Only two of these eight survive: the built-in model written with spaces and other case, the
    // case-only duplicate, the non-string, the empty string, the 添加自定义模型 entry and the
    // 201-character name are dropped, and the rest are trimmed, keeping their first spelling.
    const QVariantList given{u(" GPT-4o-mini "),  u("my-model"),     u("MY-MODEL"), 42, u(""),
                             u("添加自定义模型"), QString(201, 'm'), u("  other  ")};
    EXPECT_EQ(LXCCSanitizedModels(given, LXCCChatModelOptions(u("openai"))),
              QStringList({u("my-model"), u("other")}));
    // Matching trims both sides and ignores case, but two blank names never match.
    EXPECT_TRUE(LXCCModelsContainName({u(" Whisper-1 ")}, u("whisper-1  ")));
    EXPECT_FALSE(LXCCModelsContainName({u("")}, u("  ")));

    defaults().set(u("chatProvider.deepseek.customModels"),
                   QVariantList{u("a"), u("A"), u("deepseek-v4-flash")});
    EXPECT_EQ(LXCCStoredCustomModels(C, u("deepseek"), LXCCChatModelOptions(u("deepseek"))),
              QStringList{u("a")});
    defaults().set(u("chatProvider.deepseek.customModels"), u("not a list"));
    // A stored value that is not a list reads as no custom models.
    EXPECT_TRUE(LXCCStoredCustomModels(C, u("deepseek"), {}).isEmpty());
    // Saving cleans before writing: " x " is trimmed and the built-in whisper-large-v3 left out,
    // so only x lands under groq's transcription key.
    LXCCSaveCustomModels(T, u("groq"), {u(" x "), u("whisper-large-v3")},
                         LXCCTranscribeModelOptions(u("groq")));
    EXPECT_EQ(defaults().object(u("transcribeProvider.groq.customModels")).toList(), QVariantList{u("x")});
}

TEST(ProviderCatalogue, RemovingAProvidersSettingsLeavesOtherProvidersAndKinds) {
    const QString id = u("custom-aaaaaaaa-0000-0000-0000-000000000001");
    // The custom identifier gets all four fields under both kinds, and a built-in provider gets
    // one field, so the reach of the removal can be checked.
    for (const char *field : {"baseURL", "model", "appID", "customModels"}) {
        defaults().set(LXCCProviderSettingKey(T, id, u(field)), u("v"));
        defaults().set(LXCCProviderSettingKey(C, id, u(field)), u("v"));
    }
    defaults().set(u("transcribeProvider.openai.model"), u("whisper-1"));
    // true names the transcription kind, as the checks below show: only that kind's fields for
    // this identifier go, while the chat fields and the other provider's key stay.
    LXCCRemoveProviderSettings(true, id);
    for (const char *field : {"baseURL", "model", "appID", "customModels"}) {
        EXPECT_FALSE(defaults().hasStoredValue(LXCCProviderSettingKey(T, id, u(field)))) << field;
        EXPECT_TRUE(defaults().hasStoredValue(LXCCProviderSettingKey(C, id, u(field)))) << field;
    }
    EXPECT_TRUE(defaults().hasStoredValue(u("transcribeProvider.openai.model")));
}

} // namespace
