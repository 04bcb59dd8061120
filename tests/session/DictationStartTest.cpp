/*
 * Table tests of the decision to start a dictation. LXDecideDictationStart takes the provider, the
 * keys and the mode flags and returns either a refusal message naming the missing key's field or
 * the capture path to use. The second test checks that LXBoolDefault falls back when a switch is
 * unset. It also checks which combinations of provider, model and streaming switch make
 * LXShouldUseRealtimeStreaming return true.
 */
#include "platform/Defaults.h"
#include "session/LXDictationStart.h"
#include "settings/LXSettingsKeys.h"

#include <gtest/gtest.h>

namespace {

// Refusal messages are compared verbatim, and an empty message means the start is allowed.
const QString kAPIKey = QStringLiteral("请先填写 API Key。");
const QString kVolcengine = QStringLiteral("请填写豆包新版 API Key，或旧版 APP ID 和 Access Token。");
const QString kPolishKey = QStringLiteral("请先填写润色模型的 API Key。");
// Has the shape of a new-style key, unlike the legacy token, which is refused when no app ID comes
// with it.
const QString kNewVolcengineKey = QStringLiteral("12345678-1234-1234-1234-1234567890ab");

// One table row: a name printed on failure, the inputs, the expected refusal, and the expected
// path when there is no refusal.
struct StartCase {
    const char *name;
    LXDictationStartInputs inputs;
    QString refusal;
    LXDictationCapturePath path;
    // Whose key a refusal asks for.
    LXModelsPageField missingKey = LXModelsPageField::TranscribeAPIKey;
};

// The chat provider is fixed; the member, on-device and streaming flags keep their defaults unless
// a case sets them.
LXDictationStartInputs inputs(const QString &provider, const QString &transcribeKey, const QString &chatKey,
                              bool raw = false) {
    LXDictationStartInputs in;
    in.transcribeProvider = provider;
    in.chatProvider = QStringLiteral("deepseek");
    in.transcribeKey = transcribeKey;
    in.chatKey = chatKey;
    in.rawMode = raw;
    return in;
}

TEST(DictationStart, DecisionTable) {
    // Every path flag is set, yet a member session still gets the file path and no key checks.
    auto member = inputs("openai", "", "");
    member.memberSession = true;
    member.usesOnDeviceRecognizer = true;
    member.streaming = true;
    auto onDevice = inputs("apple-speech", "", "c");
    onDevice.usesOnDeviceRecognizer = true;
    auto streaming = inputs("aliyun-qwen", "k", "c");
    streaming.streaming = true;
    auto legacyVolcengine = inputs("volcengine-doubao", "legacy-token", "c");
    // A mixed-case provider name with a new-style key, whose expected refusal is the chat key's.
    auto newVolcengineNoChat = inputs("Volcengine-Doubao", kNewVolcengineKey, "");

    const StartCase cases[] = {
        {"keys present: file path", inputs("openai", "k", "c"), "", LXDictationCapturePath::File},
        {"missing transcription key", inputs("openai", "", "c"), kAPIKey, LXDictationCapturePath::File},
        {"both keys missing: the transcription key is named", inputs("openai", "", ""), kAPIKey,
         LXDictationCapturePath::File},
        {"missing chat key names the polish key", inputs("openai", "k", ""), kPolishKey,
         LXDictationCapturePath::File, LXModelsPageField::ChatAPIKey},
        {"raw mode needs no chat key", inputs("openai", "k", "", true), "", LXDictationCapturePath::File},
        {"local engines need no transcription key", inputs("lx-local-a", "", "c"), "",
         LXDictationCapturePath::File},
        {"volcengine without a key", inputs("volcengine-doubao", "", "c"), kVolcengine,
         LXDictationCapturePath::File},
        {"volcengine legacy token without app id", legacyVolcengine, kVolcengine,
         LXDictationCapturePath::File},
        {"volcengine key present, chat key missing", newVolcengineNoChat, kPolishKey,
         LXDictationCapturePath::File, LXModelsPageField::ChatAPIKey},
        {"member: no key checks, always a file", member, "", LXDictationCapturePath::File},
        {"on-device recognizer", onDevice, "", LXDictationCapturePath::OnDevice},
        {"streaming recognizer", streaming, "", LXDictationCapturePath::Streaming},
    };
    for (const auto &c : cases) {
        const auto decision = LXDecideDictationStart(c.inputs);
        EXPECT_EQ(decision.refusalMessage, c.refusal) << c.name;
        // The path is checked only for an allowed start, and the missing key only for a refusal.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(decision.path, c.path) << c.name;
        } else {
            EXPECT_EQ(decision.missingKey, c.missingKey) << c.name;
        }
    }
}

TEST(DictationStart, BoolDefaultAndStreamingSwitches) {
    auto &defaults = platform::Defaults::standard();
    // With the switch unset the fallback true comes back; once false is stored, the stored value
    // wins.
    EXPECT_TRUE(LXBoolDefault(LXVolcengineStreamingTranscriptionEnabledDefaultsKey, true));
    defaults.set(LXVolcengineStreamingTranscriptionEnabledDefaultsKey, false);
    EXPECT_FALSE(LXBoolDefault(LXVolcengineStreamingTranscriptionEnabledDefaultsKey, true));

    struct Case {
        const char *name;
        QString provider, model;
        // An empty QVariant stands for a switch left unset.
        QVariant aliyunSwitch, volcengineSwitch;
        bool streaming;
    };
    // In these rows, the Volcengine model streams unless its switch is off, and the Aliyun
    // realtime model streams only when its switch is on. A file model or another provider does not
    // stream, whatever the switches say.
    const Case cases[] = {
        {"volcengine, switch unset", "volcengine-doubao", "bigmodel", {}, {}, true},
        {"volcengine, switch off", "volcengine-doubao", "bigmodel", {}, false, false},
        {"aliyun realtime, switch on", "aliyun-qwen", "paraformer-realtime-v2", true, {}, true},
        {"aliyun realtime, switch unset and unregistered",
         "aliyun-qwen",
         "paraformer-realtime-v2",
         {},
         {},
         false},
        {"aliyun file model", "aliyun-qwen", "paraformer-v2", true, {}, false},
        {"openai", "openai", "whisper-1", true, true, false},
    };
    for (const auto &c : cases) {
        defaults.set(LXTranscribeProviderDefaultsKey, c.provider);
        defaults.set(LXTranscribeModelDefaultsKey, c.model);
        // Both switches are written in every row, so a value from an earlier row cannot carry
        // over.
        defaults.set(LXAliyunStreamingTranscriptionEnabledDefaultsKey, c.aliyunSwitch);
        defaults.set(LXVolcengineStreamingTranscriptionEnabledDefaultsKey, c.volcengineSwitch);
        EXPECT_EQ(LXShouldUseRealtimeStreaming(), c.streaming) << c.name;
    }
}

} // namespace
