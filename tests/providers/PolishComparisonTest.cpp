/*
 * Tests the comparison path, which polishes a transcript with a provider, model, style and
 * temperature passed in rather than the stored chat settings. It also covers its asynchronous
 * runner and the step that turns a test recording into a raw transcript with local engine B. The
 * PolishComparison fixture stores the openai key, points that host at a FakeChatCompletions and
 * selects openai as transcriber. polish() runs the synchronous call through onWorkQueue, while
 * run() starts LXRunPolishComparison and spins runUntil until its callback has filled a Delivery.
 * PolishComparisonTranscript passes a recording closure as the engine, so each test sees what the
 * step asked the engine for.
 */
#include "ProviderTestSupport.h"
#include "fakes/FakeChatCompletions.h"
#include "platform/Defaults.h"
#include "platform/Queues.h"
#include "providers/LXPolishComparison.h"
#include "providers/LXPolishPromptAdditions.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXPolishPrompts.h"
#include "support/EventLoop.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

using fakes::FakeChatCompletions;

// What one asynchronous call delivered on the main thread.
struct Delivery {
    bool called = false;
    bool onMainThread = false;
    QString text;
    // -1 marks a delivery whose elapsed time was never set.
    double seconds = -1;
    // Empty when the call succeeded.
    std::optional<platform::Error> error;
};

class PolishComparison : public providertest::ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        setKey("openai", LXProviderCredentialPurposeChat, "sk-chat");
        redirectHost("api.openai.com", chat.baseURL());
        // Without a stored choice the on-device recognizer counts as selected.
        defaults().set("transcribeProvider", "openai");
    }

    static platform::Defaults &defaults() { return platform::Defaults::standard(); }

    // Runs the synchronous comparison call through onWorkQueue with the given configuration;
    // temperature defaults to 0.
    QString polish(const QString &transcript, const QString &provider, const QString &model,
                   const QString &style, platform::Error *error, double temperature = 0) {
        return onWorkQueue([&] {
            return LXPolishWithComparisonConfiguration(transcript, provider, model, style, error,
                                                       temperature);
        });
    }
    QString systemMessage() const {
        return chat.lastBody().value("messages").toArray().at(0).toObject().value("content").toString();
    }

    // Starts the asynchronous run and waits up to 20000 in runUntil for its callback, which
    // records whether it ran on the main queue. A callback that never comes fails the test, and
    // the empty delivery is returned.
    static Delivery run(const QString &transcript, const QString &provider, const QString &model,
                        const QString &style, double temperature) {
        Delivery delivery;
        LXRunPolishComparison(
            transcript, provider, model, style, temperature,
            [&](const QString &text, double seconds, const std::optional<platform::Error> &error) {
                delivery = {true, platform::MainQueue::isCurrent(), text, seconds, error};
            });
        EXPECT_TRUE(runUntil([&] { return delivery.called; }, 20000));
        return delivery;
    }

    FakeChatCompletions chat{"sk-chat"};
};

TEST_F(PolishComparison, SendsTheModuleConfigurationAsTheChatRequest) {
    chat.replyWithContent("  今天下午三点开会。 ");
    platform::Error error;
    // Provider and model are trimmed and the provider is matched without case; the transcript is
    // trimmed before it is wrapped.
    EXPECT_EQ(polish("  今天下午三点开会\n", " OpenAI ", " gpt-4o ", "preset:2", &error, 0.5),
              "今天下午三点开会。");
    EXPECT_TRUE(error.domain.isEmpty()) << error.description().toStdString();

    ASSERT_EQ(chat.requests().size(), 1);
    EXPECT_TRUE(chat.problems().isEmpty()) << chat.problems().join("; ").toStdString();
    const fakes::FakeRequest request = chat.requests().front();
    EXPECT_EQ(request.target, "/v1/chat/completions");
    // The trimmed transcript in the wrapper, the preset's prompt with no scene header, and
    // the provider's low-latency options: none for this one.
    const QJsonObject expected{
        {"model", "gpt-4o"},
        {"temperature", 0.5},
        {"n", 1},
        {"max_tokens", 768},
        {"messages",
         QJsonArray{QJsonObject{{"role", "system"}, {"content", LXSystemPrompt("flow", 2)}},
                    QJsonObject{{"role", "user"}, {"content", LXPolishUserContent("今天下午三点开会")}}}},
    };
    // The whole body is compared as text. Since QJsonObject keeps its keys sorted, this fixes the
    // key order and number format of the request, not just its values.
    EXPECT_EQ(request.body.toStdString(),
              QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString());
}

TEST_F(PolishComparison, StyleIdentifierChoosesThePresetOrTheCustomStyle) {
    LXUpsertCustomPolishStyleWithExamples(
        "style-a", "会议纪要", "整理成会议纪要",
        QVariantList{QVariantMap{{"rawText", "嗯开会"}, {"expectedOutput", "开会。"}}});
    defaults().set("polishLevel", 2); // the stored choice plays no part
    const QString custom = LXCustomSystemPromptWithExamples(
        "整理成会议纪要", QVariantList{QVariantMap{{"rawText", "嗯开会"}, {"expectedOutput", "开会。"}}});
    struct Case {
        QString identifier;
        QString expectedPrompt;
    } cases[] = {
        {"preset:7", LXSystemPrompt("flow", 3)}, {"preset:3", LXSystemPrompt("flow", 3)},
        {"preset:0", LXSystemPrompt("flow", 1)}, {"preset:-2", LXSystemPrompt("flow", 1)},
        {"preset:x", LXSystemPrompt("flow", 1)}, {"preset:2abc", LXSystemPrompt("flow", 2)},
        {"", LXSystemPrompt("flow", 1)},         {"3", LXSystemPrompt("flow", 1)},
        {"Preset:3", LXSystemPrompt("flow", 1)}, {"custom:style-a", custom},
        {"custom: style-a\n", custom},
    };
    // Preset numbers are clamped to 1..3 and leading digits are read, so 2abc gives 2. Anything
    // else, including a bare number or a capitalised prefix, falls back to preset 1, and custom:
    // identifiers are trimmed before lookup.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        platform::Error error;
        EXPECT_EQ(polish("你好", "openai", "gpt-4o", c.identifier, &error), "ok")
            << error.description().toStdString();
        EXPECT_EQ(systemMessage().toStdString(), c.expectedPrompt.toStdString());
    }
}

TEST_F(PolishComparison, DictionaryAndOnDeviceGuardAreAddedToThePrompt) {
    defaults().set("personalDictionary", "吉特 -> Git\n");
    defaults().set("transcribeProvider", "apple-speech");
    EXPECT_EQ(polish("用吉特提交", "openai", "gpt-4o", "preset:1", nullptr), "ok");
    // The dictionary is added to the preset first, and the on-device guard wraps the result.
    EXPECT_EQ(systemMessage(),
              LXAppleSpeechGuardPrompt(LXSystemPromptByAddingPersonalDictionary(LXSystemPrompt("flow", 1))));
    EXPECT_TRUE(systemMessage().contains("吉特 -> Git"));
}

TEST_F(PolishComparison, InputErrorsStopBeforeAnyRequest) {
    // custom-selected is the chosen polish provider and chatBaseURL is set, so only custom-other
    // lacks an address.
    defaults().set("chatProvider", "custom-selected");
    defaults().set("chatBaseURL", chat.baseURL());
    setKey("custom-other", LXProviderCredentialPurposeChat, "sk-chat");
    setKey("custom-selected", LXProviderCredentialPurposeChat, "sk-chat");
    struct Case {
        const char *name;
        QString transcript;
        QString provider;
        QString model;
        QString style;
        qint64 code;
        QString message;
    } cases[] = {
        {"blank transcript", " \n", "openai", "gpt-4o", "preset:1", 400, "原始转写、渠道或模型不能为空。"},
        {"null provider", "你好", QString(), "gpt-4o", "preset:1", 400, "原始转写、渠道或模型不能为空。"},
        {"blank model", "你好", "openai", "  ", "preset:1", 400, "原始转写、渠道或模型不能为空。"},
        {"no key", "你好", "deepseek", "deepseek-chat", "preset:1", 401,
         "请先在模型选择中填写该润色渠道的 API Key。"},
        // The shared polish address only serves the provider selected for polishing.
        {"user-defined provider without address", "你好", "custom-other", "m", "preset:1", 400,
         "请先在模型选择中填写该润色渠道的 Base URL。"},
        {"missing custom style", "你好", "openai", "gpt-4o", "custom:gone", 404,
         "所选自定义润色风格已不存在。"},
        {"custom without id", "你好", "openai", "gpt-4o", "custom:", 404, "所选自定义润色风格已不存在。"},
    };
    // Every failure is in the comparison domain: empty input gives 400, a missing key 401, a
    // missing address 400, and an unknown or empty custom style 404.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_TRUE(polish(c.transcript, c.provider, c.model, c.style, &error).isNull());
        EXPECT_EQ(error.domain, LXPolishComparisonErrorDomain);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
    }
    // All cases fail before sending, so the fake sees no request.
    EXPECT_TRUE(chat.requests().isEmpty());
}

TEST_F(PolishComparison, UserDefinedProviderUsesItsOwnAddressThenTheSelectedProvidersAddress) {
    FakeChatCompletions own("sk-own");
    FakeChatCompletions shared("sk-own");
    setKey("custom-mine", LXProviderCredentialPurposeChat, "sk-own");
    defaults().set("chatBaseURL", shared.baseURL());

    // A provider's own chatProvider.<id>.baseURL is used first, even though chatBaseURL is set and
    // the provider is not selected. The id is found despite the different case of Custom-Mine.
    defaults().set("chatProvider.custom-mine.baseURL", own.baseURL() + "/v1");
    EXPECT_EQ(polish("你好", "Custom-Mine", "m", "preset:1", nullptr), "ok");
    ASSERT_EQ(own.requests().size(), 1);
    EXPECT_EQ(own.requests().front().target, "/v1/chat/completions");

    // Once the own address is removed, the shared chatBaseURL serves custom-mine only because it
    // is now the selected provider.
    defaults().remove("chatProvider.custom-mine.baseURL");
    defaults().set("chatProvider", "custom-mine");
    EXPECT_EQ(polish("你好", "custom-mine", "m", "preset:1", nullptr), "ok");
    EXPECT_EQ(shared.requests().size(), 1);
    EXPECT_EQ(own.requests().size(), 1);
    EXPECT_TRUE(own.problems().isEmpty() && shared.problems().isEmpty());
}

TEST_F(PolishComparison, RepliesWithoutUsableTextAreAnErrorWithTheEmptyText) {
    struct Case {
        const char *name;
        fakes::FakeResponse reply;
        QString domain;
        qint64 code;
        std::optional<QString> text; // none: null
    } cases[] = {
        {"no choices", fakes::respond(200, "{}"), LXPolishComparisonErrorDomain, 502, QString("")},
        {"not JSON", fakes::respond(200, "<html>portal</html>"), LXPolishComparisonErrorDomain, 502,
         QString("")},
        {"content not text", fakes::respond(200, R"({"choices":[{"message":{"content":7}}]})"),
         LXPolishComparisonErrorDomain, 502, QString("")},
        {"only a think block", fakes::respond(200, FakeChatCompletions::completionBody("<think>x</think>")),
         LXPolishComparisonErrorDomain, 502, QString("")},
        {"server error passes through", fakes::respond(500, "{}"), "Brindlecove", 500, std::nullopt},
    };
    // A 200 reply without usable text becomes a 502 in the comparison domain with an empty,
    // non-null text. A failed status instead keeps its status error in the app domain with a null
    // text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chat.replyWith(c.reply);
        platform::Error error;
        const QString text = polish("你好", "openai", "gpt-4o", "preset:1", &error);
        EXPECT_EQ(error.domain, c.domain);
        EXPECT_EQ(error.code, c.code);
        if (c.text) {
            EXPECT_FALSE(text.isNull());
            EXPECT_EQ(text, *c.text);
        } else {
            EXPECT_TRUE(text.isNull());
        }
        if (c.code == 502) {
            EXPECT_EQ(error.message, "润色模型未返回可用文字。");
        }
    }
    // Every case sent exactly one request; no reply leads to a retry.
    EXPECT_EQ(chat.requests().size(), std::size(cases));
}

TEST_F(PolishComparison, ModuleRunsClampTheTemperatureAndReportOnTheMainThread) {
    struct Case {
        double temperature;
        double sent;
    } cases[] = {{1.5, 1}, {-0.2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {0.3, 0.3}};
    // Temperatures are clamped into 0..1, and NaN is sent as 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.temperature);
        // A null style is passed, and the callback must run on the main queue with a non-negative
        // elapsed time.
        const Delivery delivery = run("你好", "openai", "gpt-4o", QString(), c.temperature);
        EXPECT_TRUE(delivery.onMainThread);
        EXPECT_EQ(delivery.text, "ok");
        EXPECT_FALSE(delivery.error);
        EXPECT_GE(delivery.seconds, 0);
        EXPECT_EQ(chat.lastBody().value("temperature").toDouble(), c.sent);
        // An absent style is preset 1.
        EXPECT_EQ(systemMessage(), LXSystemPrompt("flow", 1));
    }
}

TEST_F(PolishComparison, AFailedModuleDeliversTheEmptyTextItsErrorAndTheElapsedTime) {
    // An empty transcript fails validation with 400, yet the callback still gets an empty,
    // non-null text and an elapsed time.
    const Delivery delivery = run(QString(), "openai", "gpt-4o", "preset:1", 0);
    EXPECT_TRUE(delivery.called);
    EXPECT_FALSE(delivery.text.isNull());
    EXPECT_TRUE(delivery.text.isEmpty());
    ASSERT_TRUE(delivery.error);
    EXPECT_EQ(delivery.error->code, 400);
    EXPECT_GE(delivery.seconds, 0);
}

TEST_F(PolishComparison, ModulesStartedTogetherEachSendTheirOwnRequestAndFailAlone) {
    struct Module {
        QString provider;
        QString model;
        Delivery delivery;
    } modules[] = {
        {"openai", "gpt-4o", {}}, {"deepseek", "deepseek-chat", {}}, {"openai", "gpt-4o-mini", {}}};
    // The three runs all start before any waiting, so they overlap. Each callback writes only its
    // own module, which outlives runUntil.
    for (Module &module : modules) {
        LXRunPolishComparison(
            "你好", module.provider, module.model, "preset:1", 0,
            [&module](const QString &text, double seconds, const std::optional<platform::Error> &error) {
                module.delivery = {true, platform::MainQueue::isCurrent(), text, seconds, error};
            });
    }
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(std::begin(modules), std::end(modules),
                               [](const Module &m) { return m.delivery.called; });
        },
        20000));
    EXPECT_EQ(modules[0].delivery.text, "ok");
    EXPECT_FALSE(modules[0].delivery.error);
    // deepseek has no key: its module fails, the others are untouched.
    ASSERT_TRUE(modules[1].delivery.error);
    EXPECT_EQ(modules[1].delivery.error->code, 401);
    EXPECT_EQ(modules[2].delivery.text, "ok");
    EXPECT_FALSE(modules[2].delivery.error);
    // deepseek's module failed before sending, so the fake holds only the two openai requests. The
    // models are sorted since their arrival order is not fixed.
    QStringList models;
    for (const fakes::FakeRequest &request : chat.requests())
        models << QJsonDocument::fromJson(request.body).object().value("model").toString();
    models.sort();
    EXPECT_EQ(models, (QStringList{"gpt-4o", "gpt-4o-mini"}));
}

// Local engine B as the raw-transcript step calls it.
struct EngineBCall {
    QString audioPath;
    QString model;
    QString sceneLabel;
    bool includeScene = true;
    bool includeDictionary = true;
};

class PolishComparisonTranscript : public testing::Test {
protected:
    struct Outcome {
        bool called = false;
        bool onMainThread = false;
        QString transcript;
        std::optional<platform::Error> error;
    };

    // Replaces the engine with a closure that records its arguments and then defers to engine. The
    // mutex guards calls because the closure is not assumed to run on the test's thread.
    Outcome transcribe(const QString &path, std::function<QString(platform::Error *)> engine) {
        Outcome outcome;
        LXTranscribePolishComparisonAudio(
            path,
            [this, engine](const QString &audioPath, const QString &model, const QString &sceneLabel,
                           bool includeScene, bool includeDictionary, platform::Error *error) {
                std::lock_guard lock(mutex);
                calls.append({audioPath, model, sceneLabel, includeScene, includeDictionary});
                return engine(error);
            },
            [&](const QString &transcript, const std::optional<platform::Error> &error) {
                outcome = {true, platform::MainQueue::isCurrent(), transcript, error};
            });
        EXPECT_TRUE(runUntil([&] { return outcome.called; }, 20000));
        return outcome;
    }

    // Writes four bytes so the file exists; since the engine is replaced, only the file's
    // existence matters to these tests.
    QString recording() {
        const QString path = QDir(testsupport::homeDirectory()).filePath("comparison.wav");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        return path;
    }

    std::mutex mutex;
    QList<EngineBCall> calls;
};

TEST_F(PolishComparisonTranscript, LocalEngineBMakesTheTrimmedTranscriptWithoutHints) {
    const QString path = recording();
    // The engine's reply is trimmed. The step asks for model lx-asr-b1 with the generic scene
    // label and with both the scene and dictionary hints turned off.
    const Outcome outcome = transcribe(path, [](platform::Error *) { return QString("\n 今天开会 \t"); });
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_EQ(outcome.transcript, "今天开会");
    EXPECT_FALSE(outcome.error);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].audioPath, path);
    EXPECT_EQ(calls[0].model, "lx-asr-b1");
    EXPECT_EQ(calls[0].sceneLabel, "通用");
    EXPECT_FALSE(calls[0].includeScene);
    EXPECT_FALSE(calls[0].includeDictionary);
}

TEST_F(PolishComparisonTranscript, FailuresDeliverAnEmptyTranscriptWithTheError) {
    // An engine error is delivered unchanged with an empty, non-null transcript.
    const Outcome engineFailed = transcribe(recording(), [](platform::Error *error) {
        platform::setError(error, platform::Error("Brindlecove.LocalB", 500, "本地识别失败"));
        return QString();
    });
    EXPECT_FALSE(engineFailed.transcript.isNull());
    EXPECT_TRUE(engineFailed.transcript.isEmpty());
    ASSERT_TRUE(engineFailed.error);
    EXPECT_EQ(engineFailed.error->message, "本地识别失败");

    // A recording deleted before the call is reported before the engine is asked.
    for (const QString &path : {QDir(testsupport::homeDirectory()).filePath("deleted.wav"), QString()}) {
        // calls is cleared so the check below sees only this path's calls: a missing file or a
        // null path fails with 404, and the engine is never called.
        calls.clear();
        const Outcome missing = transcribe(path, [](platform::Error *) { return QString("x"); });
        EXPECT_TRUE(missing.transcript.isEmpty());
        ASSERT_TRUE(missing.error);
        EXPECT_EQ(missing.error->domain, LXPolishComparisonErrorDomain);
        EXPECT_EQ(missing.error->code, 404);
        EXPECT_EQ(missing.error->message, "测试录音不存在，请重新录制。");
        EXPECT_TRUE(calls.isEmpty());
    }
}

TEST(CustomPolishStyleLookup, FindsTheFirstStyleWithTheTrimmedIdExactly) {
    LXUpsertCustomPolishStyle("abc", "一", "p1");
    LXUpsertCustomPolishStyle("ABC", "二", "p2");
    struct Case {
        QString identifier;
        std::optional<QString> name;
    } cases[] = {{"abc", QString("一")},
                 {" ABC\n", QString("二")},
                 {"Abc", std::nullopt},
                 {"", std::nullopt},
                 {QString(), std::nullopt}};
    for (const Case &c : cases) {
        // Lookup trims the identifier and then compares exactly, so case matters: abc and ABC are
        // separate styles, and Abc finds neither.
        const auto style = LXCustomPolishStyleForIdentifier(c.identifier);
        EXPECT_EQ(style ? std::optional(style->value("name").toString()) : std::nullopt, c.name)
            << c.identifier.toStdString();
    }
}

} // namespace
