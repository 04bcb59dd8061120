/*
 * Checks the helpers that turn stored or typed base URLs into provider endpoints, and the helpers
 * that build the recognition context and hints sent to the streaming recognizers. The base-URL
 * helpers trim whitespace and fall back to a built-in value. The defaults cascade reads keys in
 * order and returns the first non-empty stored value without trimming it. The context tests seed a
 * personal dictionary in the fixture and then flip defaults switches to see which lines and hints
 * appear. The last test checks a length cut that never splits a surrogate pair.
 */
#include "platform/Defaults.h"
#include "providers/LXProviderEndpoints.h"
#include "settings/LXPersonalDictionary.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseURLs, TrimmedValueOrFallbackAndFirstNonEmptyKey) {
    // Whitespace of any kind at either end, including newlines and tabs, is trimmed; the fallback
    // is used only when nothing is left.
    EXPECT_EQ(LXAliyunTrimmedBaseURL(" \n https://a.example/v1 \t", "fb"), "https://a.example/v1");
    EXPECT_EQ(LXAliyunTrimmedBaseURL(" \n ", "fb"), "fb");
    // A null QString takes the same fallback as a whitespace-only one.
    EXPECT_EQ(LXAliyunTrimmedBaseURL(QString(), "fb"), "fb");

    auto &defaults = platform::Defaults::standard();
    EXPECT_EQ(LXDefaultCascade({"transcribeBaseURL", "baseURL"}, "fallback"), "fallback");
    defaults.set("baseURL", "https://chat.example");
    // An empty first key is skipped, so the second key's value is returned.
    defaults.set("transcribeBaseURL", "");
    EXPECT_EQ(LXDefaultCascade({"transcribeBaseURL", "baseURL"}, "fallback"), "https://chat.example");
    defaults.set("transcribeBaseURL", " ");
    // A single space counts as non-empty here: unlike the trimmed helper, the cascade returns the
    // stored value as it is.
    EXPECT_EQ(LXDefaultCascade({"transcribeBaseURL", "baseURL"}, "fallback"), " ");
}

TEST(WebSocketEndpoints, VolcengineEndpointForEachKindOfBase) {
    // Each pair is a base and the endpoint expected from it. Empty, blank and unparseable bases
    // give the default secure endpoint. http maps to ws and https to wss, keeping host and port
    // but replacing any path, query and fragment with the streaming path. A base already naming a
    // path under that prefix keeps it, minus trailing slashes.
    const std::pair<QString, QString> cases[] = {
        {"", "wss://openspeech.bytedance.com/api/v3/sauc/bigmodel_async"},
        {"  \n", "wss://openspeech.bytedance.com/api/v3/sauc/bigmodel_async"},
        {"http://10.1.2.3:8080/some/path?x=1#f", "ws://10.1.2.3:8080/api/v3/sauc/bigmodel_async"},
        {"https://speech.example/any", "wss://speech.example/api/v3/sauc/bigmodel_async"},
        {"wss://speech.example/api/v3/sauc/bigmodel_nostream//",
         "wss://speech.example/api/v3/sauc/bigmodel_nostream"},
        {"wss://speech.example/", "wss://speech.example/api/v3/sauc/bigmodel_async"},
        {"not a url", "wss://openspeech.bytedance.com/api/v3/sauc/bigmodel_async"},
    };
    for (const auto &[base, expected] : cases) {
        // Names the failing base in the output, since every case reports from the same line inside
        // the loop.
        SCOPED_TRACE(base.toStdString());
        EXPECT_EQ(LXVolcengineWebSocketURLString(base), expected);
    }
}

TEST(WebSocketEndpoints, DashScopeEndpointForEachKindOfBase) {
    // Unlike the Volcengine rules, a plain http path prefix is kept and the inference path is
    // appended after it. A base already ending in the inference path only loses its trailing
    // slash.
    const std::pair<QString, QString> cases[] = {
        {"", "wss://dashscope.aliyuncs.com/api-ws/v1/inference"},
        {"https://dashscope.aliyuncs.com/compatible-mode/v1",
         "wss://dashscope.aliyuncs.com/api-ws/v1/inference"},
        {"http://gateway.example/proxy/", "ws://gateway.example/proxy/api-ws/v1/inference"},
        {"wss://gateway.example/api-ws/v1/inference/", "wss://gateway.example/api-ws/v1/inference"},
        {"ws://gateway.example", "ws://gateway.example/api-ws/v1/inference"},
    };
    for (const auto &[base, expected] : cases) {
        SCOPED_TRACE(base.toStdString());
        EXPECT_EQ(LXAliyunWebSocketURLString(base), expected);
    }
}

// Seeds three plain terms and one correction mapping, and empties the dictionary afterwards so
// later tests see none.
class RecognitionContext : public testing::Test {
protected:
    void SetUp() override { LXPrepareRecognitionDictionary("Codex\nfigma\nGPT\n吉特 -> Git\n"); }
    void TearDown() override { LXPrepareRecognitionDictionary(""); }
};

TEST_F(RecognitionContext, SwitchesDecideWhichLinesAppear) {
    auto &defaults = platform::Defaults::standard();
    // With every switch at its starting value the context has three parts: the scene term, the
    // corrections, then the likely words.
    const QString everything = LXAliyunRealtimeRecognitionContext("Figma");
    EXPECT_TRUE(everything.startsWith("当前场景词汇：Figma\n纠错对照：吉特→Git\n可能词汇："))
        << everything.toStdString();
    // Section 2 onward is the text after the second newline, which is the likely-word list.
    const QString likely = everything.section(u'\n', 2);
    // The dictionary's lowercase entry repeats the scene term and is dropped regardless of case.
    // The correction target appears exactly once in the list.
    EXPECT_FALSE(likely.contains("figma", Qt::CaseInsensitive)) << likely.toStdString();
    EXPECT_EQ(likely.count("Git"), 1);
    EXPECT_TRUE(likely.contains("Codex"));

    // With the dictionary off, only the scene line is left, with no trailing newline.
    defaults.set("aliyunSendPersonalDictionaryEnabled", false);
    EXPECT_EQ(LXAliyunRealtimeRecognitionContext("Figma"), "当前场景词汇：Figma");
    defaults.set("aliyunSendSceneContextEnabled", false);
    EXPECT_EQ(LXAliyunRealtimeRecognitionContext("Figma"), "");
    defaults.set("aliyunSendPersonalDictionaryEnabled", true);
    // Turning the dictionary back on while the scene stays off brings back the dictionary lines
    // without the scene line.
    EXPECT_FALSE(LXAliyunRealtimeRecognitionContext("Figma").contains("当前场景词汇"));
}

TEST_F(RecognitionContext, VolcengineHintsFollowTheirOwnSwitches) {
    auto &defaults = platform::Defaults::standard();
    // The Aliyun switch has no effect on Volcengine hints, which follow only their own two
    // switches.
    defaults.set("aliyunSendSceneContextEnabled", false);
    EXPECT_EQ(LXVolcengineRealtimeRecognitionHints("Figma").sceneTerm(), "Figma");
    EXPECT_FALSE(LXVolcengineRealtimeRecognitionHints("Figma").correctionWords().isEmpty());
    defaults.set("volcengineSendSceneContextEnabled", false);
    defaults.set("volcengineSendPersonalDictionaryEnabled", false);
    const LXRecognitionHints hints = LXVolcengineRealtimeRecognitionHints("Figma");
    EXPECT_TRUE(hints.sceneTerm().isEmpty());
    EXPECT_TRUE(hints.hotwords().isEmpty());
    EXPECT_TRUE(hints.correctionWords().isEmpty());
}

TEST(ComposedLength, CutsAtTheLimitWithoutSplittingACharacter) {
    // Each of these characters is one UTF-16 unit, so the cut is exactly 380 units.
    const QString chinese(400, QChar(u'字'));
    EXPECT_EQ(LXTextLimitedToComposedLength(chinese, 380).size(), 380);
    // The emoji is a surrogate pair in units 379 and 380. As the 380th composed character it is
    // kept whole, giving 381 units rather than a split pair.
    const QString pairAtLimit =
        QString(379, QChar(u'字')) + QString::fromUtf8("😀") + QString(20, QChar(u'字'));
    const QString cut = LXTextLimitedToComposedLength(pairAtLimit, 380);
    EXPECT_EQ(cut.size(), 381);
    EXPECT_TRUE(cut.endsWith(QString::fromUtf8("😀")));
    // The text is trimmed before it is measured, and empty input stays empty.
    EXPECT_EQ(LXTextLimitedToComposedLength("  short \n", 380), "short");
    EXPECT_EQ(LXTextLimitedToComposedLength(QString(), 380), "");
}

} // namespace
