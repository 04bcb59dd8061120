/*
 * Pins the provider table helpers. They turn stored provider and model strings into canonical
 * identifiers, display names, base URLs, default models and model menus, and they judge and
 * normalise API keys. Each helper is a free function on strings, so the tests only compare inputs
 * with outputs. kAbsent supplies a null QString so rows can check that null input behaves like an
 * empty one.
 */
#include "settings/LXProviderTable.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {
// A default-constructed, null QString, kept apart from an empty literal.
const QString kAbsent;
// Builds a QString from UTF-8 so rows can hold non-ASCII literals.
QString s(const char *utf8) {
    return QString::fromUtf8(utf8);
}
} // namespace

// Identifiers are trimmed and lowercased. The local display names and the local-engine aliases map
// to lx-local-a or lx-local-b, and any other value passes through lowercased.
TEST(ProviderTable, CanonicalProviderIdentifiers) {
    const std::pair<QString, const char *> rows[] = {
        {s(" OPENAI\n"), "openai"},
        {s("LX-LOCAL-B"), "lx-local-b"},
        {s("  本地转写渠道 A "), "lx-local-a"},
        {s("本地转写渠道 B"), "lx-local-b"},
        {s("local-engine-a"), "lx-local-a"},
        {s(" Local-Engine-B "), "lx-local-b"},
        {s("Custom-ABC"), "custom-abc"},
        {s(""), ""},
        {kAbsent, ""},
    };
    for (const auto &[input, expected] : rows) {
        SCOPED_TRACE(input.toStdString());
        const QString canonical = LXCanonicalTranscribeProviderIdentifier(input);
        EXPECT_EQ(canonical, s(expected));
        // Null or empty input must come back as an empty, non-null string.
        EXPECT_FALSE(canonical.isNull());
    }
}

// Decoding is strict: one stray character makes the whole result empty. Empty input, null input
// and decoded bytes that are not valid UTF-8 also give an empty result.
TEST(ProviderTable, LegacyValuesDecodeStrictly) {
    EXPECT_EQ(LXDecodedLegacyValue(QStringLiteral("aGVsbG8=")), QStringLiteral("hello"));
    EXPECT_EQ(LXDecodedLegacyValue(QStringLiteral("aGVs*bG8=")), QStringLiteral(""));
    EXPECT_EQ(LXDecodedLegacyValue(QStringLiteral("")), QStringLiteral(""));
    EXPECT_EQ(LXDecodedLegacyValue(kAbsent), QStringLiteral(""));
    EXPECT_EQ(LXDecodedLegacyValue(QStringLiteral("/w==")), QStringLiteral("")); // 0xFF is not UTF-8
}

TEST(ProviderTable, LegacyValuesAreUsableAndDistinct) {
    // The local engine B model file is also the first legacy file name, and maps back.
    const QString file = LXLocalBModelFilename(QStringLiteral("ignored"));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(LXCanonicalTranscribeModelIdentifier(QStringLiteral("lx-local-b"), file),
              QStringLiteral("lx-asr-b1"));
}

// Custom means "custom" alone or followed by a hyphen, trimmed and case-insensitive. customer and
// custom_x do not count. The local B display name counts as local B.
TEST(ProviderTable, ProviderKindTests) {
    struct Row {
        const char *provider;
        bool localA, localB, custom;
    };
    const Row rows[] = {
        {"lx-local-a", true, false, false},  {"本地转写渠道 B", false, true, false},
        {"CUSTOM-1234", false, false, true}, {" custom ", false, false, true},
        {"customer", false, false, false},   {"custom_x", false, false, false},
        {"openai", false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.provider);
        EXPECT_EQ(LXProviderIsLocalA(s(row.provider)), row.localA);
        EXPECT_EQ(LXProviderIsLocalB(s(row.provider)), row.localB);
        EXPECT_EQ(LXProviderIsCustom(s(row.provider)), row.custom);
    }
}

// For lx-local-b, the known B names, the display name, the model file name and blank input become
// lx-asr-b1. Any other name is trimmed and kept with its case, so LX-ASR-B2 is not recognised.
// apple-speech ignores the given model, lx-local-a fills in lx-asr-a1, and other providers keep
// the trimmed name or give empty.
TEST(ProviderTable, CanonicalModelIdentifiers) {
    struct Row {
        const char *provider;
        QString model;
        const char *expected;
    };
    const Row rows[] = {
        {"lx-local-b", s("lx-asr-b3"), "lx-asr-b1"},
        {"lx-local-b", s("lx-asr-b2"), "lx-asr-b1"},
        {"lx-local-b", s("本地转写模型 B Max"), "lx-asr-b1"},
        {"lx-local-b", s("lx-asr-b-large.bin"), "lx-asr-b1"},
        {"lx-local-b", s("   "), "lx-asr-b1"},
        {"lx-local-b", s(" my-model "), "my-model"},
        {"lx-local-b", s("LX-ASR-B2"), "LX-ASR-B2"},
        {"apple-speech", s("whisper-1"), "macOS Speech"},
        {"lx-local-a", kAbsent, "lx-asr-a1"},
        {"openai", s(" whisper-1 "), "whisper-1"},
        {"openai", kAbsent, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.provider) + "/" + row.model.toStdString());
        EXPECT_EQ(LXCanonicalTranscribeModelIdentifier(s(row.provider), row.model), s(row.expected));
    }
}

// Only known providers get a display name; any other input comes back as given, untrimmed. Model
// display names fall back to the model text as given.
TEST(ProviderTable, DisplayNames) {
    EXPECT_EQ(LXTranscribeProviderDisplayName(QStringLiteral("LX-LOCAL-A")), s("本地转写渠道 A"));
    EXPECT_EQ(LXTranscribeProviderDisplayName(QStringLiteral(" openai ")), QStringLiteral(" openai "));
    EXPECT_EQ(LXTranscribeProviderDisplayName(kAbsent), QStringLiteral(""));
    EXPECT_EQ(LXTranscribeModelDisplayName(QStringLiteral("apple-speech"), QStringLiteral("x")),
              s("本机语音识别"));
    EXPECT_EQ(LXTranscribeModelDisplayName(QStringLiteral("lx-local-b"), kAbsent), s("本地转写模型 B"));
    EXPECT_EQ(LXTranscribeModelDisplayName(QStringLiteral("openai"), QStringLiteral(" w ")),
              QStringLiteral(" w "));
}

// The first provider in the rows rejects keys with inner spaces or tabs, matched
// case-insensitively, while another provider accepts them. Surrounding whitespace is allowed, and
// blank or null keys are not usable. Normalisation trims and turns null into empty.
TEST(ProviderTable, ApiKeys) {
    struct Row {
        const char *provider;
        QString key;
        bool usable;
    };
    const Row rows[] = {
        {"volcengine-doubao", s("ab cd"), false},
        {"VOLCENGINE-DOUBAO", s("ab\tcd"), false},
        {"openai", s("ab cd"), true},
        {"volcengine-doubao", s("  abcd\n"), true},
        {"groq", s(" \n "), false},
        {"groq", kAbsent, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.provider);
        EXPECT_EQ(LXProviderAPIKeyLooksUsable(s(row.provider), row.key), row.usable);
    }
    EXPECT_EQ(LXNormalizedProviderAPIKey(QString(), QStringLiteral(" k\n")), QStringLiteral("k"));
    EXPECT_EQ(LXNormalizedProviderAPIKey(QString(), kAbsent), QStringLiteral(""));
}

// The base URL depends on provider and purpose, with purpose matched case-insensitively. One
// provider has separate chat and transcription endpoints. Local engine A points at a loopback
// port, under either spelling. On-device, local B, custom and unknown providers have none.
TEST(ProviderTable, BaseURLs) {
    struct Row {
        const char *provider, *purpose, *expected;
    };
    const Row rows[] = {
        {"aliyun-qwen", "CHAT", "https://dashscope.aliyuncs.com/compatible-mode/v1"},
        {"aliyun-qwen", "transcribe", "https://dashscope.aliyuncs.com"},
        {"deepseek", "transcribe", "https://api.deepseek.com"},
        {"lx-local-a", "transcribe", "http://127.0.0.1:8765"},
        {"local-engine-a", "chat", "http://127.0.0.1:8765"},
        {"apple-speech", "transcribe", ""},
        {"lx-local-b", "transcribe", ""},
        {"custom-1", "chat", ""},
        {"unknown", "transcribe", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.provider) + "/" + row.purpose);
        EXPECT_EQ(LXProviderBaseURL(s(row.provider), s(row.purpose)), s(row.expected));
    }
    // Every cloud URL: https, no port, no trailing slash; the paths the protocol needs.
    const std::pair<const char *, const char *> paths[] = {
        {"volcengine-doubao", ""},     {"mimo", "/v1"},  {"openai", ""},         {"aqua", "/api"},
        {"groq", "/openai"},           {"deepseek", ""}, {"siliconflow", "/v1"}, {"openrouter", "/api/v1"},
        {"volcengine-ark", "/api/v3"}, {"yunwu", ""},    {"comfly", ""},
    };
    for (const auto &[provider, path] : paths) {
        SCOPED_TRACE(provider);
        const QUrl url(LXProviderBaseURL(s(provider), QStringLiteral("chat")));
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_EQ(url.port(), -1);
        EXPECT_FALSE(url.host().isEmpty());
        EXPECT_EQ(url.path(), s(path));
    }
}

// Each row pairs the default transcription model with the menu. Cloud menus end with the custom
// entry, fixed providers offer only their one model, and custom providers have neither. The
// mixed-case and display-name rows show that the provider is canonicalised first.
TEST(ProviderTable, TranscriptionModelsAndMenus) {
    struct Row {
        const char *provider, *defaultModel;
        QStringList menu;
    };
    const Row rows[] = {
        {"custom-9", "", {}},
        {"apple-speech", "macOS Speech", {"macOS Speech"}},
        {"本地转写渠道 A", "lx-asr-a1", {"lx-asr-a1"}},
        {"aliyun-qwen",
         "fun-asr-realtime",
         {"fun-asr-realtime", "fun-asr", "fun-asr-realtime-2026-02-28", "fun-asr-2025-11-07", s("自定义")}},
        {"OpenAI",
         "gpt-4o-mini-transcribe",
         {"gpt-4o-mini-transcribe", "gpt-4o-transcribe", "whisper-1", s("自定义")}},
        {"groq", "whisper-large-v3-turbo", {"whisper-large-v3-turbo", "whisper-large-v3", s("自定义")}},
        {"deepseek", "whisper-1", {"whisper-1", s("自定义")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.provider);
        EXPECT_EQ(LXProviderTranscribeModel(s(row.provider)), s(row.defaultModel));
        EXPECT_EQ(LXTranscribeModelOptions(s(row.provider)), row.menu);
    }
}

// Most providers fall back to one shared default and custom ones have none. The lookup lowercases
// but does not trim, so a leading space loses the specific model. Null input also gets the
// default.
TEST(ProviderTable, ChatModels) {
    const std::pair<QString, const char *> rows[] = {
        {s("groq"), "gpt-4o-mini"},
        {s("openai"), "gpt-4o-mini"},
        {s("custom"), ""},
        {s("Custom-7"), ""},
        {s("DeepSeek"), "deepseek-v4-flash"},
        {s(" deepseek"), "gpt-4o-mini"}, // lower-cased only, not trimmed
        {s("siliconflow"), "Qwen/Qwen3-8B"},
        {s("volcengine-ark"), "doubao-seed-1-6-flash-250715"},
        {kAbsent, "gpt-4o-mini"},
    };
    for (const auto &[provider, expected] : rows) {
        SCOPED_TRACE(provider.toStdString());
        EXPECT_EQ(LXProviderChatModel(provider), s(expected));
    }
}
