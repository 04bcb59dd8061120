/*
 * Normalises provider and model identifiers read from settings, and answers the built-in defaults
 * for each provider: base URL, transcription model and menu, and chat model. Most lookups first
 * pass the provider through LXCanonicalTranscribeProviderIdentifier, so case, surrounding white
 * space, display titles and the stored legacy aliases of the two local engines all reach the same
 * table row. Legacy values are kept as Base64 and decoded at each use, and a value that fails to
 * decode becomes the empty text. Table searches are linear and the first match wins.
 */
#include "settings/LXProviderTable.h"

#include "platform/Text.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

// Older builds stored these identifiers and file names; they are kept encoded so that
// they never turn up as usable identifiers in a search of the program's texts.
const char *const kLegacyLocalAAlias = "bG9jYWwtZW5naW5lLWE=";
const char *const kLegacyLocalBAlias = "bG9jYWwtZW5naW5lLWI=";
// The first entry is also what LXLocalBModelFilename returns, so it must stay first.
const std::array<const char *, 3> kLegacyLocalBModelFiles = {
    "bHgtYXNyLWItc21hbGwuYmlu",     // the current engine B model file as well
    "bHgtYXNyLWItbWVkaXVtLmJpbg==", //
    "bHgtYXNyLWItbGFyZ2UuYmlu",
};

QString legacy(const char *base64) {
    return LXDecodedLegacyValue(QString::fromLatin1(base64));
}

// An empty url means the provider is known but has no built-in endpoint, which callers receive
// exactly as for an unknown provider.
struct BaseURLRow {
    const char *provider;
    const char *url;
};

// Tested in this order; "aliyun-qwen" is answered before the table because only its URL
// depends on the purpose.
constexpr BaseURLRow kBaseURLs[] = {
    {"apple-speech", ""},
    {"lx-local-a", "http://127.0.0.1:8765"},
    {"lx-local-b", ""},
    {"volcengine-doubao", "https://openspeech.bytedance.com"},
    {"deepseek", "https://api.deepseek.com"},
    {"mimo", "https://api.xiaomimimo.com/v1"},
    {"siliconflow", "https://api.siliconflow.cn/v1"},
    {"openrouter", "https://openrouter.ai/api/v1"},
    {"volcengine-ark", "https://ark.cn-beijing.volces.com/api/v3"},
    {"openai", "https://api.openai.com"},
    {"aqua", "https://api.aquavoice.com/api"},
    {"groq", "https://api.groq.com/openai"},
    {"yunwu", "https://yunwu.ai"},
    {"comfly", "https://ai.comfly.chat"},
};
constexpr const char *kDashScopeHost = "https://dashscope.aliyuncs.com";
constexpr const char *kDashScopeChatPath = "/compatible-mode/v1";

// defaultModel is what LXProviderTranscribeModel returns, and menu is the list
// LXTranscribeModelOptions shows, in order. The entries hold non-Latin-1 text, so they are read
// with fromUtf8.
struct TranscribeModelRow {
    const char *provider;
    const char *defaultModel;
    std::initializer_list<const char *> menu;
};

const TranscribeModelRow kTranscribeModels[] = {
    {"apple-speech", "macOS Speech", {"macOS Speech"}},
    {"lx-local-a", "lx-asr-a1", {"lx-asr-a1"}},
    {"lx-local-b", "lx-asr-b1", {"lx-asr-b1"}},
    {"aliyun-qwen",
     "fun-asr-realtime",
     {"fun-asr-realtime", "fun-asr", "fun-asr-realtime-2026-02-28", "fun-asr-2025-11-07", "自定义"}},
    {"volcengine-doubao",
     "seed-asr-streaming-2.0",
     {"seed-asr-streaming-2.0", "doubao-asr-streaming-1.0", "自定义"}},
    {"mimo", "mimo-v2.5-asr", {"mimo-v2.5-asr", "自定义"}},
    {"openai",
     "gpt-4o-mini-transcribe",
     {"gpt-4o-mini-transcribe", "gpt-4o-transcribe", "whisper-1", "自定义"}},
    {"aqua", "avalon-v1.5", {"avalon-v1.5", "自定义"}},
    {"groq", "whisper-large-v3-turbo", {"whisper-large-v3-turbo", "whisper-large-v3", "自定义"}},
};
// Both the default and the only menu model for a non-custom provider that has no row in
// kTranscribeModels.
constexpr const char *kFallbackTranscribeModel = "whisper-1";

struct ChatModelRow {
    const char *provider;
    const char *model;
};

// Matched against the lower-cased provider as given, not its canonical form.
constexpr ChatModelRow kChatModels[] = {
    {"aliyun-qwen", "qwen-plus"},
    {"deepseek", "deepseek-v4-flash"},
    {"mimo", "mimo-v2-flash"},
    {"siliconflow", "Qwen/Qwen3-8B"},
    {"openrouter", "openai/gpt-4o-mini"},
    {"volcengine-ark", "doubao-seed-1-6-flash-250715"},
};
constexpr const char *kFallbackChatModel = "gpt-4o-mini";

// Returns null when the canonical provider has no row; callers then use a fallback or treat the
// provider as custom.
const TranscribeModelRow *transcribeRow(const QString &canonical) {
    for (const TranscribeModelRow &row : kTranscribeModels)
        if (canonical == QLatin1String(row.provider))
            return &row;
    return nullptr;
}

} // namespace

// Decoding is strict: any character outside the Base64 alphabet aborts it. The bytes must also be
// valid UTF-8, or the result is the empty text. The stateless decoder keeps no partial sequence,
// so hasError reflects only this input.
QString LXDecodedLegacyValue(const QString &base64) {
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return QStringLiteral("");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(decoded.decoded);
    return utf8.hasError() ? QStringLiteral("") : text;
}

QString LXLegacyLocalAProviderIdentifier() {
    return legacy(kLegacyLocalAAlias);
}

QString LXLegacyLocalBProviderIdentifier() {
    return legacy(kLegacyLocalBAlias);
}

QString LXCanonicalTranscribeProviderIdentifier(const QString &provider) {
    // The titles are compared against the trimmed text with its case kept, and identifiers and
    // aliases are compared after lower-casing. Example: " LX-Local-A " trims and lowers to
    // "lx-local-a".
    const QString t = platform::trimmed(provider);
    const QString l = t.toLower();
    if (l == QLatin1String("lx-local-a") || t == QStringLiteral("本地转写渠道 A"))
        return QStringLiteral("lx-local-a");
    if (l == QLatin1String("lx-local-b") || t == QStringLiteral("本地转写渠道 B"))
        return QStringLiteral("lx-local-b");
    if (l == LXLegacyLocalAProviderIdentifier())
        return QStringLiteral("lx-local-a");
    if (l == LXLegacyLocalBProviderIdentifier())
        return QStringLiteral("lx-local-b");
    // A null argument comes back as the empty, non-null text.
    return l.isNull() ? QStringLiteral("") : l;
}

bool LXProviderIsLocalA(const QString &provider) {
    return LXCanonicalTranscribeProviderIdentifier(provider) == QLatin1String("lx-local-a");
}

bool LXProviderIsLocalB(const QString &provider) {
    return LXCanonicalTranscribeProviderIdentifier(provider) == QLatin1String("lx-local-b");
}

bool LXProviderIsCustom(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    return canonical == QLatin1String("custom") || canonical.startsWith(QLatin1String("custom-"));
}

QString LXCanonicalTranscribeModelIdentifier(const QString &provider, const QString &model) {
    const QString p = LXCanonicalTranscribeProviderIdentifier(provider);
    // A blank model becomes the empty text, and any other model is trimmed but keeps its case.
    const QString m = platform::isBlank(model) ? QStringLiteral("") : platform::trimmed(model);
    // The on-device recognizer and local engine A each have one model, so any stored model, even
    // an empty one, maps to it.
    if (p == QLatin1String("apple-speech"))
        return LXMacOSSpeechModelName;
    if (p == QLatin1String("lx-local-a"))
        return LXLocalAModelID;
    if (p == QLatin1String("lx-local-b")) {
        // Engine B has a single model now; every older identifier, title and file name
        // points to it.
        static const QStringList older = {QStringLiteral("lx-asr-b1"), QStringLiteral("本地转写模型 B"),
                                          QStringLiteral("lx-asr-b2"), QStringLiteral("本地转写模型 B Pro"),
                                          QStringLiteral("lx-asr-b3"), QStringLiteral("本地转写模型 B Max")};
        if (older.contains(m) || m.isEmpty())
            return LXLocalBModelID1;
        for (const char *file : kLegacyLocalBModelFiles)
            if (m == legacy(file))
                return LXLocalBModelID1;
        // An engine B model that is not recognised passes through trimmed rather than being
        // replaced.
        return m;
    }
    return m;
}

QString LXTranscribeProviderDisplayName(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    if (canonical == QLatin1String("lx-local-a"))
        return QStringLiteral("本地转写渠道 A");
    if (canonical == QLatin1String("lx-local-b"))
        return QStringLiteral("本地转写渠道 B");
    // Only the two local engines get a title; any other provider is shown exactly as passed,
    // untrimmed.
    return provider.isNull() ? QStringLiteral("") : provider;
}

QString LXTranscribeModelDisplayName(const QString &provider, const QString &model) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    if (canonical == QLatin1String("apple-speech"))
        return QStringLiteral("本机语音识别");
    if (canonical == QLatin1String("lx-local-a"))
        return QStringLiteral("本地转写模型 A");
    if (canonical == QLatin1String("lx-local-b"))
        return QStringLiteral("本地转写模型 B");
    return model.isNull() ? QStringLiteral("") : model;
}

// Ignores its argument, because engine B has a single model file.
QString LXLocalBModelFilename(const QString &) {
    return legacy(kLegacyLocalBModelFiles[0]);
}

// The provider is not consulted: every key is only trimmed, and null becomes empty.
QString LXNormalizedProviderAPIKey(const QString &, const QString &key) {
    return key.isNull() ? QStringLiteral("") : platform::trimmed(key);
}

bool LXProviderAPIKeyLooksUsable(const QString &provider, const QString &key) {
    const QString k = LXNormalizedProviderAPIKey(provider, key);
    if (k.isEmpty())
        return false;
    // Only this one provider gets the inner white-space test; for every other provider, any
    // non-empty trimmed key passes.
    if (provider.toLower() != QLatin1String("volcengine-doubao"))
        return true;
    // The speech service takes the key as a header token, where inner white space breaks it.
    return std::none_of(k.begin(), k.end(), [](QChar c) { return c.isSpace(); });
}

QString LXProviderBaseURL(const QString &provider, const QString &purpose) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    // Example: purpose "Chat" lowers to "chat" and yields kDashScopeHost plus kDashScopeChatPath;
    // "transcribe" or any other purpose yields the bare host.
    if (canonical == QLatin1String("aliyun-qwen")) {
        const bool chat = purpose.toLower() == QLatin1String("chat");
        return QLatin1String(kDashScopeHost) + (chat ? QLatin1String(kDashScopeChatPath) : QLatin1String(""));
    }
    for (const BaseURLRow &row : kBaseURLs)
        if (canonical == QLatin1String(row.provider))
            return QString::fromLatin1(row.url);
    // Unknown and custom providers get the empty text here, as do rows whose url is empty.
    return QStringLiteral("");
}

QString LXProviderTranscribeModel(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    // Custom providers have no built-in model and get the empty text, not the fallback. Example: "
    // LX-Local-B " canonicalises to "lx-local-b", finds its row and returns lx-asr-b1.
    if (LXProviderIsCustom(canonical))
        return QStringLiteral("");
    const TranscribeModelRow *row = transcribeRow(canonical);
    return QString::fromUtf8(row ? row->defaultModel : kFallbackTranscribeModel);
}

QStringList LXTranscribeModelOptions(const QString &provider) {
    const QString canonical = LXCanonicalTranscribeProviderIdentifier(provider);
    if (const TranscribeModelRow *row = transcribeRow(canonical)) {
        QStringList menu;
        for (const char *entry : row->menu)
            menu.append(QString::fromUtf8(entry));
        return menu;
    }
    // A custom provider gets an empty menu; any other provider without a row gets the fallback
    // model plus the custom entry.
    if (LXProviderIsCustom(canonical))
        return {};
    return {QString::fromLatin1(kFallbackTranscribeModel), QStringLiteral("自定义")};
}

QString LXProviderChatModel(const QString &provider) {
    // The custom check canonicalises, while the table match below only lower-cases.
    if (LXProviderIsCustom(provider))
        return QStringLiteral("");
    const QString lowered = provider.toLower();
    for (const ChatModelRow &row : kChatModels)
        if (lowered == QLatin1String(row.provider))
            return QString::fromLatin1(row.model);
    return QString::fromLatin1(kFallbackChatModel);
}
