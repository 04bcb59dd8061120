/*
 * Drives LXPolish, the one-shot polish call that takes its chat provider, key, style, scene
 * additions and dictionary from stored settings, against FakeChatCompletions, which records each
 * request it receives. SetUp selects openai, stores its key and redirects its host to the fake, so
 * each test sets only what it checks, and polish() runs the call through onWorkQueue. The later
 * fixture and free tests check the pieces LXPolish builds on: the system prompt assembled from
 * level, scene, custom style, personal dictionary and on-device guard; the dictionary budget; and
 * the payload's token and temperature bounds.
 */
#include "ProviderTestSupport.h"
#include "fakes/FakeChatCompletions.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "providers/LXPolishClient.h"
#include "providers/LXPolishPayload.h"
#include "providers/LXPolishPromptAdditions.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"
#include "support/TimeLimits.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using fakes::FakeChatCompletions;

class PolishClient : public providertest::ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        defaults().set("chatProvider", "openai");
        setKey("openai", LXProviderCredentialPurposeChat, "sk-chat");
        redirectHost("api.openai.com", chat.baseURL());
    }

    static platform::Defaults &defaults() { return platform::Defaults::standard(); }

    QString polish(const QString &transcript, const QString &scene, platform::Error *error) {
        return onWorkQueue([&] { return LXPolish(transcript, scene, error); });
    }
    // The system prompt is the first message of the last recorded body.
    QString systemMessage() const {
        return chat.lastBody().value("messages").toArray().at(0).toObject().value("content").toString();
    }

    // Built with the same key that SetUp stores, so the openai requests carry the key it expects.
    FakeChatCompletions chat{"sk-chat"};
};

TEST_F(PolishClient, SendsOneRequestWithTheWrappedTranscriptAndReturnsTheReply) {
    chat.replyWithContent("  今天下午三点开会。\n");
    platform::Error error;
    // Spaces and the trailing newline around the reply are trimmed away.
    EXPECT_EQ(polish("今天下午三点开会", "通用", &error), "今天下午三点开会。");

    ASSERT_EQ(chat.requests().size(), 1);
    EXPECT_TRUE(chat.problems().isEmpty()) << chat.problems().join("; ").toStdString();
    EXPECT_EQ(chat.requests().front().path(), "/v1/chat/completions");
    const QJsonObject body = chat.lastBody();
    // With nothing else stored, the body uses the openai defaults: model gpt-4o-mini, temperature
    // 0, one choice and the 768-token floor. It carries neither thinking option.
    EXPECT_EQ(body.value("model").toString(), "gpt-4o-mini");
    EXPECT_EQ(body.value("temperature").toDouble(), 0.0);
    EXPECT_EQ(body.value("n").toInt(), 1);
    EXPECT_EQ(body.value("max_tokens").toInt(), 768);
    EXPECT_EQ(body.value("messages").toArray().at(1).toObject().value("content").toString(),
              LXPolishUserContent("今天下午三点开会"));
    EXPECT_FALSE(body.contains("thinking"));
    EXPECT_FALSE(body.contains("enable_thinking"));
}

TEST_F(PolishClient, TheRequestCarriesTheStoredStyleTheSceneAndTheDictionary) {
    // Level 7 picks preset style 2, as StoredLevelsChooseThePresetStyle shows. Setting the
    // transcriber to apple-speech adds the on-device guard, which must end the prompt.
    defaults().set("polishLevel", 7);
    defaults().set("personalDictionary", "吉特 -> Git\n");
    defaults().set("transcribeProvider", "apple-speech");
    EXPECT_EQ(polish("用吉特提交", "Figma", nullptr), "ok");
    EXPECT_EQ(systemMessage(), LXPolishSystemPrompt(2, "Figma"));
    EXPECT_TRUE(systemMessage().contains("吉特 -> Git"));
    EXPECT_TRUE(systemMessage().endsWith("Only rewrite the transcript itself."));

    // A null scene is treated as the generic scene label.
    EXPECT_EQ(polish("用吉特提交", QString(), nullptr), "ok");
    EXPECT_EQ(systemMessage(), LXPolishSystemPrompt(2, "通用"));
}

TEST_F(PolishClient, WithoutAKeyFailsAtOnceAndSendsNothing) {
    // deepseek has no key stored, so the call fails with 401 before anything is sent.
    defaults().set("chatProvider", "deepseek");
    platform::Error error;
    EXPECT_TRUE(polish("你好", "通用", &error).isNull());
    EXPECT_EQ(error.domain, "Brindlecove");
    EXPECT_EQ(error.code, 401);
    EXPECT_EQ(error.message, "请先在设置里填写润色 API Key。");
    EXPECT_TRUE(chat.requests().isEmpty());
}

TEST_F(PolishClient, EachProviderGetsItsPathAndLowLatencyOptions) {
    struct Case {
        QString provider;
        QString host;
        QByteArray path;
        const char *extraKey;
    };
    // The provider id matches regardless of case, as DeepSeek shows. DeepSeek gets thinking set to
    // {type: disabled}, aliyun-qwen gets enable_thinking false, and the other three get no extra
    // option, each at its own path.
    const Case cases[] = {
        {"DeepSeek", "api.deepseek.com", "/chat/completions", "thinking"},
        {"aliyun-qwen", "dashscope.aliyuncs.com", "/compatible-mode/v1/chat/completions", "enable_thinking"},
        {"openrouter", "openrouter.ai", "/api/v1/chat/completions", nullptr},
        {"volcengine-ark", "ark.cn-beijing.volces.com", "/api/v3/chat/completions", nullptr},
        {"groq", "api.groq.com", "/openai/v1/chat/completions", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider.toStdString());
        // Each provider gets its own fake and key, so a request sent to the wrong host shows up as
        // a wrong request count on that fake.
        FakeChatCompletions service("key-" + c.provider.toUtf8());
        redirectHost(c.host, service.baseURL());
        defaults().set("chatProvider", c.provider);
        setKey(c.provider, LXProviderCredentialPurposeChat, "key-" + c.provider);

        platform::Error error;
        EXPECT_EQ(onWorkQueue([&] { return LXPolish("你好", "通用", &error); }), "ok")
            << error.description().toStdString();
        ASSERT_EQ(service.requests().size(), 1);
        EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join("; ").toStdString();
        EXPECT_EQ(service.requests().front().path(), c.path);
        const QJsonObject body = service.lastBody();
        EXPECT_EQ(body.contains("thinking"), c.extraKey && QByteArray(c.extraKey) == "thinking");
        EXPECT_EQ(body.contains("enable_thinking"),
                  c.extraKey && QByteArray(c.extraKey) == "enable_thinking");
        if (body.contains("thinking")) {
            EXPECT_EQ(body.value("thinking").toObject(), QJsonObject({{"type", "disabled"}}));
        }
        if (body.contains("enable_thinking")) {
            EXPECT_EQ(body.value("enable_thinking"), QJsonValue(false));
        }
    }
}

TEST_F(PolishClient, AnEditedBaseURLIsUsedOnlyForAUserDefinedProvider) {
    FakeChatCompletions elsewhere("sk-chat");
    // chatBaseURL is ignored while a built-in provider is selected: the openai request still
    // reaches its own host.
    defaults().set("chatBaseURL", elsewhere.baseURL() + "/v1/");
    EXPECT_EQ(polish("你好", "通用", nullptr), "ok");
    EXPECT_EQ(chat.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // A user-defined provider does use chatBaseURL, and its trailing /v1/ joins with the path as a
    // single /v1.
    defaults().set("chatProvider", "custom-mine");
    setKey("custom-mine", LXProviderCredentialPurposeChat, "sk-chat");
    EXPECT_EQ(polish("你好", "通用", nullptr), "ok");
    ASSERT_EQ(elsewhere.requests().size(), 1);
    EXPECT_EQ(elsewhere.requests().front().path(), "/v1/chat/completions");

    // Without chatBaseURL, the baseURL key is read instead.
    defaults().remove("chatBaseURL");
    defaults().set("baseURL", elsewhere.baseURL());
    EXPECT_EQ(polish("你好", "通用", nullptr), "ok");
    EXPECT_EQ(elsewhere.requests().size(), 2);
}

TEST_F(PolishClient, AUserDefinedProviderWithoutBaseURLFailsInTheTransport) {
    // With no address stored the request is still attempted, and the failure comes from the
    // transport, not from an earlier check.
    defaults().set("chatProvider", "custom");
    setKey("custom", LXProviderCredentialPurposeChat, "sk-chat");
    platform::Error error;
    EXPECT_TRUE(polish("你好", "通用", &error).isNull());
    EXPECT_EQ(error.domain, platform::http::transportErrorDomain());
}

TEST_F(PolishClient, RepliesAreCleanedAndValidated) {
    const QString longTranscript = "请帮我把这段会议记录整理一下发给大家";
    struct Case {
        const char *name;
        QByteArray body;
        QString transcript;
        QString expected;
        bool logged;
    };
    // Think blocks are removed whatever their tag case, along with the blank lines after them,
    // while an unclosed one is kept as text. A short acknowledgement given for a longer transcript
    // is replaced by the transcript and logged. Replies whose JSON lacks usable text give an
    // empty, non-null string with no error.
    const Case cases[] = {
        {"think block", FakeChatCompletions::completionBody("<THINK>\n想一想\n</Think>\n\n整理好的句子。"),
         "句子", "整理好的句子。", false},
        {"unclosed think", FakeChatCompletions::completionBody(" <think>没有结束 \n"), "句子",
         "<think>没有结束", false},
        {"only think", FakeChatCompletions::completionBody("<think>x</think>  "), "句子", "", false},
        {"acknowledgement", FakeChatCompletions::completionBody("好的"), longTranscript, longTranscript,
         true},
        {"empty object", "{}", "句子", "", false},
        {"content not text", R"({"choices":[{"message":{"content":7}}]})", "句子", "", false},
        {"choices not array", R"({"choices":{"message":{"content":"x"}}})", "句子", "", false},
    };
    // The observer is shared with the polish call on the work queue, so the list is only touched
    // under the mutex.
    QStringList logLines;
    std::mutex logMutex;
    platform::setLogObserver([&](const QString &line) {
        std::lock_guard lock(logMutex);
        logLines.append(line);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chat.replyWith(fakes::respond(200, c.body));
        {
            std::lock_guard lock(logMutex);
            logLines.clear();
        }
        platform::Error error;
        const QString result = polish(c.transcript, "通用", &error);
        EXPECT_FALSE(result.isNull());
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(error.domain.isEmpty());
        std::lock_guard lock(logMutex);
        EXPECT_EQ(logLines.contains(
                      "[Brindlecove] Sanitized or rejected an assistant-style polish response without "
                      "another API request."),
                  c.logged);
    }
    // The observer is cleared before logLines and logMutex go out of scope.
    platform::setLogObserver({});
    // There is one request per case: cleaning or rejecting a reply never triggers another request.
    EXPECT_EQ(chat.requests().size(), std::size(cases));
}

TEST_F(PolishClient, FailedRepliesGiveTheirErrors) {
    platform::Error error;
    // A 200 that is not JSON gives an empty string with a JSON-domain error, while a 429 gives a
    // null string and the status error.
    chat.replyWith(fakes::respond(200, "not json"));
    EXPECT_EQ(polish("句子", "通用", &error), "");
    EXPECT_EQ(error.domain, "BrindlecoveJSON");

    chat.replyWith(fakes::respond(429, "{\"error\":\"slow down\"}"));
    EXPECT_TRUE(polish("句子", "通用", &error).isNull());
    EXPECT_EQ(error.code, 429);
    EXPECT_EQ(error.message, "API error (429)：请求过于频繁或额度不足。");
}

TEST_F(PolishClient, GivesUpAfterEighteenSeconds) {
    fakes::FakeResponse slow = fakes::respond(200, FakeChatCompletions::completionBody("late"));
    // The fake answers after 25 s, past the 18 s limit, so the call must end at the limit; the
    // upper bound allows stretchedMs(6000) of slack.
    slow.delayMilliseconds = 25000;
    chat.replyWith(slow);
    platform::Error error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(polish("句子", "通用", &error).isNull());
    EXPECT_EQ(error.code, platform::http::kTimedOut);
    EXPECT_GE(clock.elapsed(), 18000);
    EXPECT_LT(clock.elapsed(), 18000 + testsupport::stretchedMs(6000));
}

// The service may bill each copy it receives: one call, one request, even when a copy
// sent again after the drop would have been answered.
TEST_F(PolishClient, ADroppedConnectionFailsWithoutASecondRequest) {
    // The first request is dropped, and the call reports the lost connection instead of sending
    // again.
    chat.dropNextRequests(1);
    platform::Error error;
    EXPECT_TRUE(polish("句子", "通用", &error).isNull());
    EXPECT_EQ(error.code, platform::http::kNetworkConnectionLost);
    EXPECT_EQ(chat.requests().size(), 1);
}

TEST_F(PolishClient, CancellingTheTokenEndsAHangingRequestAtOnce) {
    fakes::FakeResponse hanging = fakes::respond(200, FakeChatCompletions::completionBody("late"));
    hanging.delayMilliseconds = 30000;
    chat.replyWith(hanging);
    auto token = std::make_shared<platform::CancelToken>();
    // The thread polls every 5 ms, for at most 10 s, until the fake has recorded the request, so
    // the cancel lands on a request already in flight.
    std::thread canceller([this, token] {
        for (int waited = 0; chat.requests().isEmpty() && waited < 10000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        token->cancel();
    });
    platform::Error error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(onWorkQueue([&] { return LXPolish("句子", "通用", &error, token); }).isNull());
    const qint64 elapsed = clock.elapsed();
    // elapsed is taken before the join, so the canceller's own exit does not count.
    canceller.join();
    EXPECT_LT(elapsed, testsupport::stretchedMs(3000)); // the request's own limit is 18 s
    EXPECT_EQ(error.code, platform::http::kCancelled);
    EXPECT_EQ(chat.requests().size(), 1);
}

TEST_F(PolishClient, AKeyWithALineBreakIsRefusedBeforeSending) {
    // A key containing a line break is refused with 400 by the header check, and no request
    // reaches the fake.
    setKey("openai", LXProviderCredentialPurposeChat, "sk-a\nX-Injected: 1");
    platform::Error error;
    EXPECT_TRUE(polish("句子", "通用", &error).isNull());
    EXPECT_EQ(error.code, 400);
    EXPECT_TRUE(chat.requests().isEmpty());
}

// Selecting openai as transcriber keeps the on-device guard out of the prompts these tests
// compare.
class PolishSystemPrompt : public providertest::ProviderTest {
protected:
    static platform::Defaults &defaults() { return platform::Defaults::standard(); }
    void SetUp() override {
        ProviderTest::SetUp();
        defaults().set("transcribeProvider", "openai");
    }
};

TEST_F(PolishSystemPrompt, StoredLevelsChooseThePresetStyle) {
    // Stored levels map to presets as listed: absent, 0 and 5 give 1; 2 and 7 give 2; 9 gives 3.
    const std::pair<QVariant, int> cases[] = {{QVariant(), 1}, {0, 1}, {5, 1}, {2, 2}, {7, 2}, {9, 3}};
    for (const auto &[stored, level] : cases) {
        defaults().set("polishLevel", stored);
        EXPECT_EQ(LXPolishSystemPrompt(LXStoredPolishStyleLevel(), "通用"), LXSystemPrompt("flow", level))
            << stored.toString().toStdString();
    }
}

TEST_F(PolishSystemPrompt, SceneHeaderOnlyForPresetsWithARealScene) {
    const QString preset = LXSystemPrompt("flow", 1);
    // The generic label, an empty string and a null string all count as no scene, so the preset
    // comes back unchanged.
    for (const QString &generic : {QString("通用"), QString(""), QString()})
        EXPECT_EQ(LXPolishSystemPrompt(1, generic), preset);
    EXPECT_EQ(LXPolishSystemPrompt(1, "Figma"),
              LXSystemPromptByAddingApplicationContext(preset, "Figma", 1, false));
    EXPECT_NE(LXPolishSystemPrompt(1, "Figma"), preset);

    // With a custom style selected, level 11 gives that style's prompt with its examples, and the
    // real scene adds no header.
    const std::optional<LXCustomPolishStyle> style =
        LXUpsertCustomPolishStyle(QString(), "邮件", "写成正式邮件");
    ASSERT_TRUE(style);
    LXSelectCustomPolishStyle(style->value("id").toString());
    EXPECT_EQ(
        LXPolishSystemPrompt(11, "Figma"),
        LXCustomSystemPromptWithExamples(LXSelectedCustomPolishPrompt(), LXSelectedCustomPolishExamples()));
}

TEST_F(PolishSystemPrompt, DictionaryFollowsTheStyleAndTheGuardRuleComesLast) {
    // Lines starting with # or // are dropped, and the kept lines follow the glossary guard
    // sentence at the end of the prompt.
    defaults().set("personalDictionary", "# comment\n// another\nCodex\n吉特 -> Git\n");
    const QString withDictionary = LXPolishSystemPrompt(1, "Figma");
    EXPECT_TRUE(
        withDictionary.endsWith("Never add glossary terms that were not spoken.\nCodex\n吉特 -> Git"));
    EXPECT_FALSE(withDictionary.contains("comment"));

    // With the on-device transcriber, its guard rule comes after the dictionary, for the preset
    // level and the custom level alike.
    defaults().set("transcribeProvider", "apple-speech");
    for (const int level : {1, 11}) {
        const QString prompt = LXPolishSystemPrompt(level, "Figma");
        EXPECT_TRUE(prompt.endsWith("Only rewrite the transcript itself.")) << level;
        EXPECT_TRUE(prompt.contains("Codex\n吉特 -> Git\n\nImportant Apple Speech mode rule:")) << level;
    }
}

TEST(PersonalDictionaryLines, KeepsUsableLinesWithinTheBudget) {
    auto &defaults = platform::Defaults::standard();
    QStringList many;
    // 200 short terms are cut to the first 180 lines.
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("term%1").arg(i);
    defaults.set("personalDictionary", many.join("\r\n"));
    const QStringList lines = LXPersonalDictionaryLines();
    EXPECT_EQ(lines.size(), 180);
    EXPECT_EQ(lines.last(), "term179");

    // A line longer than 160 characters is cut to 160, U+2028 also ends a line, and the spaces
    // around a line are trimmed.
    defaults.set("personalDictionary", QString(300, u'长') + QChar(0x2028) + "  next  ");
    EXPECT_EQ(LXPersonalDictionaryLines(), QStringList({QString(160, u'长'), "next"}));

    QStringList wide;
    for (int i = 0; i < 40; ++i)
        wide << QString(159, QChar(u'a' + i % 26));
    // Forty lines of 159 characters each; the budget counts each as 160.
    defaults.set("personalDictionary", wide.join('\n'));
    EXPECT_EQ(LXPersonalDictionaryLines().size(), 37); // 37 * 160 = 5920; the next would pass 6000
    // The block built from the kept lines stays within the same 6000 limit.
    EXPECT_LE(LXPersonalDictionaryBlock().size(), 6000);

    // An empty dictionary leaves the prompt unchanged.
    defaults.set("personalDictionary", "");
    EXPECT_EQ(LXSystemPromptByAddingPersonalDictionary("P"), "P");
}

TEST(PolishPayload, TokenBudgetAndTemperatureAreBounded) {
    // The expected budgets fit 2 × length + 256, floored at 768 and capped at 4096. For example,
    // 264 characters give 784, and 1920 reach exactly 4096.
    const std::pair<qsizetype, int> budgets[] = {
        {0, 768}, {256, 768}, {264, 784}, {1920, 4096}, {5000, 4096}};
    for (const auto &[length, expected] : budgets)
        EXPECT_EQ(LXPolishPayload("openai", "m", "s", QString(length, u'x')).value("max_tokens").toInt(),
                  expected)
            << length;
    // Temperature is clamped to 0..1, and NaN becomes 0.
    const std::pair<double, double> temperatures[] = {{-0.5, 0}, {1.7, 1}, {std::nan(""), 0}, {0.3, 0.3}};
    for (const auto &[requested, expected] : temperatures)
        EXPECT_EQ(LXPolishPayloadWithTemperature("openai", "m", "s", "u", requested)
                      .value("temperature")
                      .toDouble(),
                  expected);
    // Null inputs are written as empty strings, not dropped or sent as null.
    const QJsonObject absent = LXPolishPayload(QString(), QString(), QString(), QString());
    EXPECT_EQ(absent.value("model"), QJsonValue(""));
    EXPECT_EQ(absent.value("messages").toArray().at(0).toObject().value("content"), QJsonValue(""));
    // The provider id is not trimmed, so " deepseek" falls back to the default path, as does a
    // null id.
    EXPECT_EQ(LXChatCompletionsPathForProvider(" deepseek"), "/v1/chat/completions");
    EXPECT_EQ(LXChatCompletionsPathForProvider(QString()), "/v1/chat/completions");
}

} // namespace
