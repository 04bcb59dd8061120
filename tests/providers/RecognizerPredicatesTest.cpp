/*
 * Checks the predicates that decide which recognizer path a provider setting takes: when Aliyun
 * and Volcengine streaming turn on, whether the stored provider means the on-device recognizer,
 * which Aliyun models are realtime, how Volcengine credentials are classified, and which providers
 * need a key. Tests that read stored settings write them through the shared
 * platform::Defaults::standard() store right before each call, so each case sees only the value it
 * just set.
 */
#include "platform/Defaults.h"
#include "providers/LXRecognizerPredicates.h"

#include <gtest/gtest.h>

namespace {

// Provider and model are trimmed and compared without regard to case, so " ALIYUN-QWEN \n" with
// "FUN-ASR-REALTIME" activates. A disabled switch, a model without "realtime", another provider or
// empty strings each keep streaming off.
TEST(StreamingActivation, AliyunNeedsTheSwitchTheProviderAndARealtimeModel) {
    struct Case {
        bool enabled;
        QString provider;
        QString model;
        bool expected;
    };
    const Case cases[] = {
        {true, " ALIYUN-QWEN \n", "FUN-ASR-REALTIME", true},
        {false, "aliyun-qwen", "fun-asr-realtime", false},
        {true, "aliyun-qwen", "fun-asr", false},
        {true, "openai", "realtime", false},
        {true, QString(), QString(), false},
    };
    // The streamed provider and model name the case that failed.
    for (const Case &c : cases)
        EXPECT_EQ(LXAliyunRealtimeStreamingShouldActivate(c.enabled, c.provider, c.model), c.expected)
            << c.provider.toStdString() << " " << c.model.toStdString();
}

// Provider matching ignores case and surrounding whitespace here, and a model made only of
// whitespace counts as blank.
TEST(StreamingActivation, VolcengineNeedsTheProviderAndANonBlankModel) {
    EXPECT_TRUE(LXVolcengineRealtimeStreamingShouldActivate(" Volcengine-Doubao ", "seed-asr"));
    EXPECT_FALSE(LXVolcengineRealtimeStreamingShouldActivate("volcengine-doubao", " \n"));
    EXPECT_FALSE(LXVolcengineRealtimeStreamingShouldActivate("volcengine-doubao", QString()));
    EXPECT_FALSE(LXVolcengineRealtimeStreamingShouldActivate("aliyun-qwen", "seed-asr"));
}

// Unlike the streaming checks, the stored provider is not trimmed, so " apple-speech" fails while
// "APPLE-SPEECH" passes. An empty stored value still counts as the on-device recognizer.
TEST(AppleSpeech, ComparesTheStoredProviderWithoutTrimming) {
    auto &defaults = platform::Defaults::standard();
    // Before this test stores anything, the on-device recognizer is expected to be reported.
    EXPECT_TRUE(LXUsesAppleSpeech());
    const std::pair<QString, bool> cases[] = {
        {"APPLE-SPEECH", true}, {" apple-speech", false}, {"", true}, {"openai", false}};
    for (const auto &[stored, expected] : cases) {
        defaults.set("transcribeProvider", stored);
        EXPECT_EQ(LXUsesAppleSpeech(), expected) << stored.toStdString();
    }
}

// "realtime" may appear anywhere in the model name, in any case; a null name is never realtime.
TEST(AliyunModels, RealtimeInAnyCase) {
    EXPECT_TRUE(LXAliyunTranscribeModelUsesRealtime("fun-asr-realtime"));
    EXPECT_TRUE(LXAliyunTranscribeModelUsesRealtime("Paraformer-REALTIME-v2"));
    EXPECT_FALSE(LXAliyunTranscribeModelUsesRealtime("fun-asr"));
    EXPECT_FALSE(LXAliyunTranscribeModelUsesRealtime(QString()));
}

// Only a credential that trims to a dashed hex UUID is a new-style key. Undashed, non-hex ('g') or
// braced forms are legacy, and a legacy credential needs a stored appID that is non-blank after
// trimming ("  " still counts as missing).
TEST(VolcengineCredentials, NewStyleKeysNeedNoAppID) {
    const QString uuid = "123e4567-e89b-42d3-a456-426614174000";
    struct Case {
        QString credential;
        QVariant appID; // invalid: not stored
        bool newStyle;
        bool appIDMissing;
    };
    const Case cases[] = {
        {"  " + uuid + "\n", QVariant(), true, false},
        {QString(uuid).remove('-'), QVariant(), false, true},
        {"legacy-token", QVariant(""), false, true},
        {"legacy-token", QVariant("  "), false, true},
        {"legacy-token", QVariant(" 12345 "), false, false},
        {"", QVariant(""), false, true},
        {QString(uuid).replace('e', 'g'), QVariant(), false, true},
        {"{" + uuid.left(34) + "}", QVariant(), false, true},
    };
    auto &defaults = platform::Defaults::standard();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.credential.toStdString());
        defaults.set("transcribeProvider.volcengine-doubao.appID", c.appID);
        EXPECT_EQ(LXVolcengineCredentialLooksLikeCurrentAPIKey(c.credential), c.newStyle);
        EXPECT_EQ(LXVolcengineLegacyAppIDMissing(c.credential), c.appIDMissing);
    }
    // The last case stored an invalid QVariant, so no appID is configured; a stored value comes
    // back trimmed, " 12345 " giving "12345".
    EXPECT_EQ(LXVolcengineConfiguredAppID(), "");
    defaults.set("transcribeProvider.volcengine-doubao.appID", " 12345 ");
    EXPECT_EQ(LXVolcengineConfiguredAppID(), "12345");
}

// The on-device recognizer and both local engines need no key, even with odd case and spaces;
// every other name, including custom and empty ones, needs one.
TEST(ProviderKeys, OnlyCloudProvidersNeedAKey) {
    for (const char *provider : {"apple-speech", "lx-local-a", " LX-LOCAL-B "})
        EXPECT_FALSE(LXTranscribeProviderNeedsAPIKey(provider)) << provider;
    for (const char *provider : {"openai", "custom-1", "volcengine-doubao", ""})
        EXPECT_TRUE(LXTranscribeProviderNeedsAPIKey(provider)) << provider;
    // Unlike the key check, this test ignores case but not a leading space.
    EXPECT_TRUE(LXProviderIsVolcengineDoubao("Volcengine-Doubao"));
    EXPECT_FALSE(LXProviderIsVolcengineDoubao(" volcengine-doubao"));
}

} // namespace
