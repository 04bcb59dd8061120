/*
 * Tests the launch decisions: whether provider setup counts as incomplete, which language this
 * machine's on-device recognizer cannot serve, and which window opens first. After
 * LXRegisterDefaults, each case writes the chat provider, language or Volcengine APP ID into the
 * standard defaults. LXProviderSetupIncomplete then gets a credential lookup built from a map and,
 * where given, a scripted speech recognizer factory. The cases show what decides the result: the
 * transcription provider's key (purpose 1), the chat provider's key (purpose 2) unless only raw
 * transcripts are wanted, and an on-device recognizer that can serve the language with its model
 * installed.
 */
#include "app/LXFirstWindow.h"
#include "app/LXRegisteredDefaults.h"
#include "platform/Defaults.h"
#include "settings/LXSettingsKeys.h"
#include "support/ScriptedSpeechRecognizer.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Shaped like a UUID; a Volcengine key of this form passes without an APP ID, while a plain legacy
// token needs one.
const QString kVolcengineUUIDKey = QStringLiteral("0f8c4d0e-1a2b-4c3d-9e8f-123456789abc");

// Keys by "provider/purpose".
LXCredentialLookup keysFrom(const QMap<QString, QString> &keys) {
    // The lookup key joins provider, a slash and the purpose's number, so aliyun-qwen asked for
    // purpose 2 reads "aliyun-qwen/2"; a provider with no entry gets the empty string QMap::value
    // returns.
    return [keys](const QString &provider, LXProviderCredentialPurpose purpose) {
        return keys.value(provider + QLatin1Char('/') + QString::number(purpose));
    };
}

TEST(FirstWindow, SetupIsIncompleteWhileTheChosenProvidersLackTheirKeys) {
    const struct {
        const char *name;
        QString transcribeProvider;
        bool rawTranscriptOnly;
        QMap<QString, QString> keys;
        QString storedChatProvider; // null: not stored
        // Null leaves the APP ID unset.
        QString volcengineAppID;
        bool incomplete;
    } cases[] = {
        {"on-device recognizer, chat key present",
         QStringLiteral("apple-speech"),
         false,
         {{QStringLiteral("aliyun-qwen/2"), QStringLiteral("sk-chat")}},
         {},
         {},
         false},
        {"on-device recognizer, no chat key", QStringLiteral("apple-speech"), false, {}, {}, {}, true},
        {"raw transcripts need no chat key", QStringLiteral("apple-speech"), true, {}, {}, {}, false},
        {"cloud recognizer without its key", QStringLiteral("openai"), true, {}, {}, {}, true},
        {"cloud recognizer with its key",
         QStringLiteral("openai"),
         true,
         {{QStringLiteral("openai/1"), QStringLiteral("sk-t")}},
         {},
         {},
         false},
        {"local engine needs no key", QStringLiteral("lx-local-b"), true, {}, {}, {}, false},
        {"legacy Volcengine token without APP ID",
         QStringLiteral("volcengine-doubao"),
         true,
         {{QStringLiteral("volcengine-doubao/1"), QStringLiteral("legacy-token")}},
         {},
         {},
         true},
        {"legacy Volcengine token with APP ID",
         QStringLiteral("volcengine-doubao"),
         true,
         {{QStringLiteral("volcengine-doubao/1"), QStringLiteral("legacy-token")}},
         {},
         QStringLiteral("12345"),
         false},
        {"current Volcengine key",
         QStringLiteral("volcengine-doubao"),
         true,
         {{QStringLiteral("volcengine-doubao/1"), kVolcengineUUIDKey}},
         {},
         {},
         false},
        {"stored chat provider's key is the one asked for",
         QStringLiteral("apple-speech"),
         false,
         {{QStringLiteral("aliyun-qwen/2"), QStringLiteral("sk-chat")}},
         QStringLiteral("deepseek"),
         {},
         true},
        // An empty stored chat provider is judged on the registered one, not on a retired relay.
        {"empty chat provider, registered provider's key present",
         QStringLiteral("apple-speech"),
         false,
         {{QStringLiteral("aliyun-qwen/2"), QStringLiteral("sk-chat")}},
         QStringLiteral(""),
         {},
         false},
        {"empty chat provider, only the relay's key",
         QStringLiteral("apple-speech"),
         false,
         {{QStringLiteral("comfly/2"), QStringLiteral("sk-relay")}},
         QStringLiteral(""),
         {},
         true},
    };
    platform::Defaults &defaults = platform::Defaults::standard();
    LXRegisterDefaults();
    // Premise of the empty-provider cases: with an empty stored value, the registered provider
    // aliyun-qwen is the one whose key is looked up.
    ASSERT_EQ(LXRegisteredDefaultString(LXChatProviderDefaultsKey), QStringLiteral("aliyun-qwen"));
    // An on-device recognizer that serves the registered language, so only the keys decide.
    testsupport::ScriptedSpeech speech;
    speech.supportedLocales = {QStringLiteral("zh-CN")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A null value is written as an invalid QVariant, so "not stored" and the stored empty
        // string stay separate cases.
        defaults.set(LXChatProviderDefaultsKey,
                     c.storedChatProvider.isNull() ? QVariant() : c.storedChatProvider);
        // Set in every case, so an APP ID given for one case does not carry into the next.
        defaults.set(
            LXTranscribeProviderDefaultsKeyFor(QStringLiteral("volcengine-doubao"), LXProviderAppIDField),
            c.volcengineAppID.isNull() ? QVariant() : c.volcengineAppID);
        EXPECT_EQ(LXProviderSetupIncomplete(c.transcribeProvider, c.rawTranscriptOnly, keysFrom(c.keys),
                                            speech.factory()),
                  c.incomplete);
    }
}

// A fresh install selects the on-device recognizer and the language "zh", which no
// recognizer of this machine serves: its first dictation would fail, so launch asks for a
// recognizer as it asks for a missing key.
TEST(FirstWindow, OnDeviceRecognizerThatCannotServeTheLanguageLeavesTheSetupIncomplete) {
    const struct {
        const char *name;
        QString provider;
        QString language; // null: not stored
        bool modelInstalled;
        bool incomplete;
        // The locales the factory's recognizer is asked about during one call.
        QStringList asked;
    } cases[] = {
        {"registered defaults", QStringLiteral("apple-speech"), {}, true, true, {QStringLiteral("zh-CN")}},
        {"US English",
         QStringLiteral("apple-speech"),
         QStringLiteral("en-US"),
         true,
         false,
         {QStringLiteral("en-US")}},
        {"US English, model not installed",
         QStringLiteral("apple-speech"),
         QStringLiteral("en-US"),
         false,
         true,
         {QStringLiteral("en-US")}},
        {"stored in another letter case",
         QStringLiteral("Apple-Speech"),
         QStringLiteral("ja-JP"),
         true,
         true,
         {QStringLiteral("ja-JP")}},
        {"a cloud recognizer serves Chinese", QStringLiteral("openai"), {}, true, false, {}},
    };
    platform::Defaults &defaults = platform::Defaults::standard();
    LXRegisterDefaults();
    const LXCredentialLookup keys = keysFrom({{QStringLiteral("openai/1"), QStringLiteral("sk-t")},
                                              {QStringLiteral("aliyun-qwen/2"), QStringLiteral("sk-chat")}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A null language clears the stored one, so the registered default is judged.
        defaults.set(LXLanguageDefaultsKey, c.language.isNull() ? QVariant() : c.language);
        testsupport::ScriptedSpeech speech;
        // False stands for a recognizer whose model for the language is not installed.
        speech.available = c.modelInstalled;
        // The raw-transcript flag must not change the on-device verdict.
        for (const bool raw : {false, true})
            EXPECT_EQ(LXProviderSetupIncomplete(c.provider, raw, keys, speech.factory()), c.incomplete)
                << raw;
        // Doubled because the check runs once per flag value; a cloud recognizer asks about no
        // locale at all.
        EXPECT_EQ(speech.requestedLocales, c.asked + c.asked);
    }
    // This machine's own recognizer: Chinese is never served.
    defaults.set(LXLanguageDefaultsKey, QVariant());
    // With no factory given, the machine's own recognizer is consulted, and it does not serve the
    // registered Chinese default.
    EXPECT_TRUE(LXProviderSetupIncomplete(QStringLiteral("apple-speech"), true, keys));
    // An incomplete setup outside member mode opens the models page even though the taskbar flag
    // is also passed.
    EXPECT_EQ(LXFirstWindowAtLaunch(
                  false, LXProviderSetupIncomplete(QStringLiteral("apple-speech"), true, keys), true),
              LXFirstWindow::ControlCenterModels);
}

// The language the models page names as the reason it opened: the one this machine's
// on-device recognizer (US English only) is set to but does not know.
TEST(FirstWindow, TheUnservedLanguageIsTheStoredOneWhenTheOnDeviceRecognizerDoesNotKnowIt) {
    const struct {
        QString language; // null: not stored
        QString unserved;
    } cases[] = {
        {{}, QStringLiteral("zh-CN")},
        {QStringLiteral("cn"), QStringLiteral("zh-CN")},
        {QStringLiteral("ja-JP"), QStringLiteral("ja-JP")},
        {QStringLiteral("en"), {}},
        {QStringLiteral("en-US"), {}},
        {QStringLiteral("en_us"), {}},
    };
    LXRegisterDefaults();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        // Both "cn" and the unset default report zh-CN, while "en", "en-US" and "en_us" all count
        // as served, so letter case and the separator do not matter.
        platform::Defaults::standard().set(LXLanguageDefaultsKey,
                                           c.language.isNull() ? QVariant() : c.language);
        // An empty result means the stored language is served.
        EXPECT_EQ(LXOnDeviceRecognizerUnservedLocale(), c.unserved);
    }
}

// Outside member mode an incomplete setup always opens the models page. Otherwise the overview
// opens exactly when the app is shown in the taskbar, and no window opens when it is not.
TEST(FirstWindow, ModelsPageForAnIncompleteSetupOutsideMemberModeElseOverviewWhenShownInTheTaskbar) {
    const struct {
        bool memberMode, incomplete, shownInTaskbar;
        LXFirstWindow expected;
    } cases[] = {
        {false, true, true, LXFirstWindow::ControlCenterModels},
        {false, true, false, LXFirstWindow::ControlCenterModels},
        {true, true, true, LXFirstWindow::ControlCenterOverview},
        {true, true, false, LXFirstWindow::None},
        {false, false, true, LXFirstWindow::ControlCenterOverview},
        {false, false, false, LXFirstWindow::None},
        {true, false, true, LXFirstWindow::ControlCenterOverview},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "member " << c.memberMode << " incomplete " << c.incomplete
                                        << " taskbar " << c.shownInTaskbar);
        // Member mode wins over an incomplete setup: the models page is never chosen when it is
        // on.
        EXPECT_EQ(LXFirstWindowAtLaunch(c.memberMode, c.incomplete, c.shownInTaskbar), c.expected);
    }
}

} // namespace
