/*
 * Exercises the blocking one-shot call that transcribes a whole PCM buffer over one websocket
 * session. The call sends a run-task text frame, then the audio as binary slices, then
 * finish-task, and joins the recognised sentences into one trimmed transcript. Each test builds a
 * FakeDashScopeRealtime from a script and runs the call on a worker thread through transcribe,
 * while the main loop serves the fake. It then checks what the fake recorded: the upgrade request,
 * the text frames, the audio slice sizes and the close code. Failures are read from the
 * platform::Error that the call fills in, by domain, code and message.
 */
#include "fakes/FakeDashScopeRealtime.h"
#include "platform/Http.h"
#include "providers/LXAliyunFileTranscription.h"
#include "providers/LXAliyunOneShotTranscription.h"
#include "providers/LXProviderErrors.h"
#include "settings/LXAppVersion.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <future>

namespace {

using fakes::FakeDashScopeRealtime;

// Short reads, so that the cases where nothing comes run out quickly; the counts of reads
// stay what they are.
LXAliyunOneShotLimits readingFor(double seconds) {
    // Starts from a default LXAliyunOneShotLimits, so every field except the per-read timeout
    // keeps its default value.
    LXAliyunOneShotLimits limits;
    limits.receiveTimeoutSeconds = seconds;
    return limits;
}

// Yields an empty object when the text is not a JSON object, so a malformed frame simply fails the
// comparison that follows.
QJsonObject parsed(const QByteArray &text) {
    return QJsonDocument::fromJson(text).object();
}

// Builds the header/payload envelope the service uses, compact as it is sent; payload defaults to
// an empty object, as in event({{"event", "connected"}}).
QByteArray event(const QJsonObject &header, const QJsonObject &payload = {}) {
    return QJsonDocument(QJsonObject{{"header", header}, {"payload", payload}})
        .toJson(QJsonDocument::Compact);
}

// transcript stays empty when the call fails, but error may be set even when it succeeds, as
// OtherEventsBeforeTaskStartedAreSkipped shows.
struct Outcome {
    std::optional<QString> transcript;
    platform::Error error;
};

// The socket answers on the main thread, so the blocking call runs on a thread of its own
// while this one keeps the main loop turning.
Outcome transcribe(FakeDashScopeRealtime &fake, const QByteArray &pcm,
                   const QString &model = "fun-asr-realtime", const LXAliyunOneShotLimits &limits = {}) {
    // The lambda captures fake, pcm, model and limits by reference; they outlive the worker
    // because this function waits on the future before it returns.
    auto future = std::async(std::launch::async, [&] {
        Outcome run;
        run.transcript = LXAliyunRealtimeTranscribePCM(pcm, "sk-one", fake.url(), model, &run.error, limits);
        return run;
    });
    // wait_for with zero seconds only polls, so runUntil keeps pumping the main loop until the
    // worker is done; a call still running after 60000 ms fails the expectation.
    EXPECT_TRUE(runUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
    Outcome run = future.get();
    // The close frame reaches the fake after the call returned.
    runUntil([&] { return !fake.server().closeCodes().isEmpty(); }, 2000);
    return run;
}

// Scripts a fake that starts the task on its own (true) and sends nothing before the start; it
// answers the audio with the given results and then task-finished.
FakeDashScopeRealtime::Script finishingWith(QList<QByteArray> results) {
    results.append(FakeDashScopeRealtime::taskFinished());
    return {true, {}, results};
}

// Empty input is not sent as nothing: the call pads it to ten 3200-byte slices of zeros, 32000
// bytes in all, between the two text frames.
TEST(AliyunOneShotTranscription, EmptyAudioGoesOutAsTenSlicesOfSilenceBetweenRunAndFinishTask) {
    FakeDashScopeRealtime fake(finishingWith({FakeDashScopeRealtime::result(1, " 你好 ", true)}));

    const Outcome run = transcribe(fake, {});

    // The result " 你好 " comes back trimmed; the error text is printed only to explain a failed
    // comparison.
    EXPECT_EQ(run.transcript, "你好") << run.error.description().toStdString();
    const QList<fakes::FakeRequest> upgrades = fake.server().upgradeRequests();
    ASSERT_EQ(upgrades.size(), 1);
    EXPECT_EQ(upgrades[0].path(), "/api-ws/v1/inference");
    EXPECT_EQ(upgrades[0].header("Authorization"), "Bearer sk-one");
    EXPECT_EQ(upgrades[0].header("user-agent"), "Brindlecove/" + LXAppVersion().toUtf8());

    const QList<QByteArray> texts = fake.texts();
    // Only two text frames are expected, because the audio travels as binary messages.
    ASSERT_EQ(texts.size(), 2);
    // The call makes up the task id itself; run-task and finish-task must carry the same one.
    const QString task = fake.taskIdentifier();
    EXPECT_FALSE(task.isEmpty());
    // Unlike the streaming transcriber, the one-shot run-task asks for zh only, turns punctuation
    // prediction off and sends an empty input.
    const QJsonObject runTask{
        {"header", QJsonObject{{"action", "run-task"}, {"task_id", task}, {"streaming", "duplex"}}},
        {"payload", QJsonObject{{"task_group", "audio"},
                                {"task", "asr"},
                                {"function", "recognition"},
                                {"model", "fun-asr-realtime"},
                                {"parameters", QJsonObject{{"format", "pcm"},
                                                           {"sample_rate", 16000},
                                                           {"language_hints", QJsonArray{"zh"}},
                                                           {"punctuation_prediction_enabled", false}}},
                                {"input", QJsonObject()}}}};
    EXPECT_EQ(parsed(texts[0]), runTask) << texts[0].toStdString();
    const QJsonObject finishTask{
        {"header", QJsonObject{{"action", "finish-task"}, {"task_id", task}, {"streaming", "duplex"}}},
        {"payload", QJsonObject{{"input", QJsonObject()}}}};
    EXPECT_EQ(parsed(texts[1]), finishTask) << texts[1].toStdString();
    // Compact JSON, as the service is sent everything.
    EXPECT_FALSE(texts[0].contains(' '));

    EXPECT_EQ(fake.audioSizes(), QList<qsizetype>(10, 3200));
    EXPECT_EQ(fake.audio(), QByteArray(32000, '\0'));
    // finish-task must be the last message, after every audio slice, and the session ends with the
    // normal close code 1000.
    EXPECT_EQ(fake.server().messages().last().data, texts[1]);
    EXPECT_EQ(fake.server().closeCodes(), QList<int>{1000});
}

// Non-empty audio is cut into 3200-byte slices with a shorter tail and no padding: 3201 bytes give
// 3200 and 1, and 100 bytes give a single slice of 100.
TEST(AliyunOneShotTranscription, AudioIsSlicedIn3200ByteMessages) {
    const struct {
        qsizetype bytes;
        QList<qsizetype> slices;
    } cases[] = {{3200, {3200}}, {3201, {3200, 1}}, {9600, {3200, 3200, 3200}}, {100, {100}}};
    for (const auto &c : cases) {
        FakeDashScopeRealtime fake(finishingWith({}));
        QByteArray pcm(c.bytes, '\0');
        for (qsizetype i = 0; i < pcm.size(); ++i)
            pcm[i] = char(i % 251);
        const Outcome run = transcribe(fake, pcm);
        // With no sentences, the transcript is an empty string, not an absent one.
        EXPECT_EQ(run.transcript, "") << c.bytes;
        EXPECT_EQ(fake.audioSizes(), c.slices) << c.bytes;
        EXPECT_EQ(fake.audio(), pcm) << c.bytes;
    }
}

// A null QString falls back to fun-asr-realtime, but an empty string is sent unchanged as the
// model.
TEST(AliyunOneShotTranscription, OnlyAnAbsentModelBecomesTheDefault) {
    const struct {
        QString model;
        QString sent;
    } cases[] = {
        {QString(), "fun-asr-realtime"}, {"", ""}, {"paraformer-realtime-v2", "paraformer-realtime-v2"}};
    for (const auto &c : cases) {
        FakeDashScopeRealtime fake(finishingWith({}));
        transcribe(fake, {}, c.model);
        ASSERT_FALSE(fake.texts().isEmpty());
        EXPECT_EQ(parsed(fake.texts()[0])["payload"].toObject()["model"], c.sent) << c.model.toStdString();
    }
}

// Sentences are kept in the order their ids first appear, not sorted by id, and a later text for
// the same id replaces the earlier one, partial or final. The texts are joined without a separator
// and the whole is trimmed, so "你好" followed by " 世界 " gives "你好 世界".
TEST(AliyunOneShotTranscription, SentencesJoinInOrderOfFirstAppearanceAndTheNewestTextOfANumberStands) {
    const auto result = FakeDashScopeRealtime::result;
    const struct {
        const char *name;
        QList<QByteArray> results;
        QString transcript;
    } cases[] = {
        {"2 before 1", {result(2, "后来", false), result(1, "先说", true)}, "后来先说"},
        {"replaced",
         {result(1, "你", false), result(1, "你好", true), result(2, " 世界 ", true)},
         "你好 世界"},
        // An empty text leaves the sentence's earlier text standing.
        {"empty text ignored", {result(1, "留下", false), result(1, "", true)}, "留下"},
        {"only blanks", {result(1, "  ", true)}, ""},
        {"id not an integer counts as 0",
         {event({{"event", "result-generated"}},
                {{"output", QJsonObject{{"sentence", QJsonObject{{"sentence_id", "7"}, {"text", "甲"}}}}}}),
          result(0, "乙", true)},
         "乙"},
        {"nothing", {}, ""},
    };
    // In the non-integer case, the id "7" is read as 0, so 乙 with id 0 replaces 甲 instead of
    // joining it.
    for (const auto &c : cases) {
        FakeDashScopeRealtime fake(finishingWith(c.results));
        const Outcome run = transcribe(fake, {});
        ASSERT_TRUE(run.transcript.has_value()) << c.name << ": " << run.error.description().toStdString();
        EXPECT_EQ(*run.transcript, c.transcript) << c.name;
        // An empty transcript must still be a non-null QString.
        EXPECT_FALSE(run.transcript->isNull()) << c.name;
    }
}

// With false, the fake holds back task-started until its script sends it; the connected event, the
// non-JSON text and the JSON array before it are all skipped.
TEST(AliyunOneShotTranscription, OtherEventsBeforeTaskStartedAreSkipped) {
    FakeDashScopeRealtime fake(
        {false,
         {event({{"event", "connected"}}), "not json", "[1]", FakeDashScopeRealtime::taskStarted()},
         {FakeDashScopeRealtime::result(1, "好", true), FakeDashScopeRealtime::taskFinished()}});
    const Outcome run = transcribe(fake, {});
    EXPECT_EQ(run.transcript, "好");
    // The message that was no JSON stays reported next to the result.
    EXPECT_FALSE(run.error.domain.isEmpty());
}

// Every task-failed ends with LXAliyunErrorDomain, code 502 and the service's message. When no
// message is given, a fixed one is used, and it differs before and after the start. A failure
// before the start means no audio goes out; after the start, the ten padded slices were already
// sent. Each case closes with 1001.
TEST(AliyunOneShotTranscription, TaskFailuresGiveTheServicesReasonWith502AndCloseGoingAway) {
    QJsonObject failedWithoutReason{{"event", "task-failed"}};
    const struct {
        const char *name;
        FakeDashScopeRealtime::Script script;
        QString message;
        qsizetype audioMessages;
    } cases[] = {
        {"before start",
         {false, {FakeDashScopeRealtime::taskFailed("Invalid API-key")}, {}},
         "Invalid API-key",
         0},
        {"before start, no reason",
         {false, {event(failedWithoutReason)}, {}},
         "阿里实时转写任务启动失败。",
         0},
        {"after audio",
         {true, {}, {FakeDashScopeRealtime::taskFailed("model not found")}},
         "model not found",
         10},
        {"after audio, no reason", {true, {}, {event(failedWithoutReason)}}, "阿里实时转写任务失败。", 10},
    };
    for (const auto &c : cases) {
        FakeDashScopeRealtime fake(c.script);
        const Outcome run = transcribe(fake, {});
        EXPECT_FALSE(run.transcript) << c.name;
        EXPECT_EQ(run.error.domain, LXAliyunErrorDomain) << c.name;
        EXPECT_EQ(run.error.code, 502) << c.name;
        EXPECT_EQ(run.error.message, c.message) << c.name;
        EXPECT_EQ(fake.audioSizes().size(), c.audioMessages) << c.name;
        EXPECT_EQ(fake.server().closeCodes(), QList<int>{1001}) << c.name;
    }
}

TEST(AliyunOneShotTranscription, WaitsThatNeverEndGiveUpAfterTheirCountOfReads) {
    // Twenty events that are not task-started use up the reads allowed before the start, which
    // ends in 502 rather than a timeout.
    QList<QByteArray> twentyOthers;
    for (int i = 0; i < 20; ++i)
        twentyOthers.append(event({{"event", "connected"}}));
    const struct {
        const char *name;
        FakeDashScopeRealtime::Script script;
        double readSeconds;
        qint64 code;
        QString message;
    } cases[] = {
        // A read that timed out is the reason given.
        {"silent before start", {false, {}, {}}, 0.05, LXProviderErrorTimedOut, "阿里实时转写接收超时。"},
        // Reads long enough for all twenty to arrive, so that none times out.
        {"twenty other events", {false, twentyOthers, {}}, 5, 502, "阿里实时转写没有进入 task-started。"},
        {"no task-finished", {true, {}, {}}, 0.01, LXProviderErrorTimedOut, "阿里实时转写等待结果超时。"},
    };
    // A silent service before the start and a started task that never finishes both end in
    // LXProviderErrorTimedOut, each with its own message; every give-up closes with 1001.
    for (const auto &c : cases) {
        FakeDashScopeRealtime fake(c.script);
        const Outcome run = transcribe(fake, {}, "fun-asr-realtime", readingFor(c.readSeconds));
        EXPECT_FALSE(run.transcript) << c.name;
        EXPECT_EQ(run.error.code, c.code) << c.name;
        EXPECT_EQ(run.error.message, c.message) << c.name;
        EXPECT_EQ(fake.server().closeCodes(), QList<int>{1001}) << c.name;
    }
}

// A refused upgrade surfaces as the transport error, with the HTTP status in userInfo, and no
// frame reaches the server.
TEST(AliyunOneShotTranscription, ARefusedUpgradeFailsTheFirstSendWithThePlatformError) {
    FakeDashScopeRealtime fake(finishingWith({}));
    fake.server().refuseUpgrades(401, R"({"message":"Invalid API-key provided."})");
    const Outcome run = transcribe(fake, {});
    EXPECT_FALSE(run.transcript);
    EXPECT_EQ(run.error.domain, platform::http::transportErrorDomain());
    EXPECT_EQ(run.error.userInfo.value("statusCode").toInt(), 401);
    EXPECT_TRUE(fake.server().messages().isEmpty());
}

// LXAliyunWebSocketMessageJSON accepts text and binary frames alike. A JSON array or no message
// yields nothing without an error, while text that is not JSON also sets the error.
TEST(AliyunOneShotTranscription, MessagesAreReadAsJSONObjectsOnly) {
    using platform::websocket::Message;
    const struct {
        const char *name;
        std::optional<Message> message;
        bool object;
        bool error;
    } cases[] = {
        {"text object", Message::text(R"({"a":1})"), true, false},
        {"binary object", Message::binary(R"({"a":1})"), true, false},
        {"array", Message::text("[1]"), false, false},
        {"not JSON", Message::text("<html>"), false, true},
        {"none", std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        platform::Error error;
        const auto object = LXAliyunWebSocketMessageJSON(c.message, &error);
        EXPECT_EQ(object.has_value(), c.object) << c.name;
        EXPECT_EQ(!error.domain.isEmpty(), c.error) << c.name;
    }
}

} // namespace
