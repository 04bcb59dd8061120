/*
 * Drives the streaming transcriber against a FakeDashScopeRealtime. start opens the socket and
 * reports readiness, and appendPCMData feeds audio that is held until task-started and then sent
 * in chunks. finish sends finish-task and reports the final transcript, and cancel silences
 * everything. Every handler writes into a shared Reports, and timers are routed to a
 * ManualScheduler that the tests advance by hand. Whether audio goes as Ogg Opus or raw PCM
 * follows LXAudioStrategy, whose Opus cooldown the tests set and read.
 */
#include "providers/LXAliyunRealtimeTranscriber.h"

#include "audio/LXAudioStrategy.h"
#include "fakes/FakeDashScopeRealtime.h"
#include "platform/BuildInfo.h"
#include "platform/Http.h"
#include "platform/Json.h"
#include "support/EventLoop.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <QJsonParseError>

#include <vector>

using fakes::FakeDashScopeRealtime;
using platform::Error;

namespace {

const QString kModel = QStringLiteral("fun-asr-realtime");

// Everything the handlers reported, in order; shared so late main-queue calls find it alive.
struct Reports {
    std::vector<std::optional<Error>> ready;
    std::vector<std::pair<QString, bool>> updates;
    std::vector<Error> failures;
    std::vector<std::pair<std::optional<QString>, std::optional<Error>>> completions;
};

class AliyunRealtimeTranscriberTest : public testing::Test {
protected:
    // Cancelling first keeps a transcriber that is still running from calling handlers after the
    // test; the 20 ms spin drains calls already queued on the main loop.
    void TearDown() override {
        if (transcriber_)
            transcriber_->cancel();
        runUntil([] { return false; }, 20);
    }

    // Audio goes as raw PCM while the provider and model cool down after an Opus rejection.
    static void preferPCM() {
        // The cooldown is set through LXAudioStrategy's static interface rather than on the
        // transcriber; the format-failure test resets it before each case.
        LXAudioStrategy::markOpusRejected(QStringLiteral("aliyun-qwen"), kModel, QStringLiteral("test"));
    }

    // Each call replaces transcriber_, and its handlers bind whichever reports_ is current at that
    // moment.
    void start(const QString &url, const QString &key = QStringLiteral("sk-test"),
               const QString &context = QString()) {
        transcriber_ = LXAliyunRealtimeTranscriber::create(QUrl(url), key, kModel, context, scheduler_);
        transcriber_->start(
            [reports = reports_](const std::optional<Error> &error) { reports->ready.push_back(error); },
            [reports = reports_](const QString &text, bool isFinal) {
                reports->updates.emplace_back(text, isFinal);
            },
            [reports = reports_](const Error &error) { reports->failures.push_back(error); });
    }
    void finish() {
        transcriber_->finish(
            [reports = reports_](const std::optional<QString> &text, const std::optional<Error> &error) {
                reports->completions.emplace_back(text, error);
            });
    }
    bool waitForCompletion() {
        return runUntil([this] { return !reports_->completions.empty(); });
    }
    // Timers reach the scheduler through the main queue.
    void advanceOnceScheduled(double seconds, size_t timers) {
        ASSERT_TRUE(runUntil([&] { return scheduler_.pendingCount() >= timers; }));
        scheduler_.advance(seconds);
    }
    // Keys appear alphabetically because the transcriber sends compact Qt JSON; input defaults to
    // an empty object when no context is given.
    QByteArray expectedRunTask(const QString &format,
                               const QString &contextJSON = QStringLiteral("{}")) const {
        return (QStringLiteral(R"({"header":{"action":"run-task","streaming":"duplex","task_id":"%1"},)"
                               R"("payload":{"function":"recognition","input":%2,"model":"fun-asr-realtime",)"
                               R"("parameters":{"format":"%3","heartbeat":true,"language_hints":["zh","en"],)"
                               R"("sample_rate":16000,"semantic_punctuation_enabled":false},"task":"asr",)"
                               R"("task_group":"audio"}})")
                    .arg(transcriber_->taskIdentifier(), contextJSON, format))
            .toUtf8();
    }
    QByteArray expectedFinishTask() const {
        return QStringLiteral(R"({"header":{"action":"finish-task","streaming":"duplex","task_id":"%1"},)"
                              R"("payload":{"input":{}}})")
            .arg(transcriber_->taskIdentifier())
            .toUtf8();
    }

    testsupport::ManualScheduler scheduler_;
    std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
    std::shared_ptr<LXAliyunRealtimeTranscriber> transcriber_;
};

// A 0..250 pattern, so the concatenated audio proves that every byte arrived once and in order.
QByteArray pcm(qsizetype bytes) {
    QByteArray data(bytes, '\0');
    for (qsizetype i = 0; i < bytes; ++i)
        data[i] = static_cast<char>(i % 251);
    return data;
}

// The context " 会议 " is trimmed into the run-task. A repeated partial and an event for another
// task id are ignored, and a final text is reported even when it is unchanged.
TEST_F(AliyunRealtimeTranscriberTest, StreamsChunksAndReportsPartialAndFinalTranscripts) {
    preferPCM();
    FakeDashScopeRealtime fake(
        {true,
         {FakeDashScopeRealtime::result(1, "你好", false),
          // An unchanged partial result is not reported again.
          FakeDashScopeRealtime::result(1, "你好", false),
          R"({"header":{"event":"result-generated","task_id":"OTHER"},)"
          R"("payload":{"output":{"sentence":{"sentence_id":9,"text":"别的任务"}}}})"},
         {FakeDashScopeRealtime::result(2, "世界", true), FakeDashScopeRealtime::result(1, "你好，", true),
          // Unchanged but final again: still reported.
          FakeDashScopeRealtime::result(2, "世界", true), R"({"header":{"event":"task-finished"}})"}});
    start(fake.url(), QStringLiteral("sk-test"), QStringLiteral(" 会议 "));
    const QByteArray audio = pcm(7000);
    transcriber_->appendPCMData(audio); // held until task-started, then two chunks
    // 7000 bytes hold two full 3200-byte chunks, which go out as soon as the task starts; the
    // 600-byte remainder follows only after finish.
    ASSERT_TRUE(runUntil([&] { return fake.audioSizes().size() == 2 && reports_->updates.size() == 1; }));
    finish();
    ASSERT_TRUE(waitForCompletion());
    ASSERT_TRUE(runUntil([&] { return fake.server().closeCodes().size() == 1; }));

    ASSERT_EQ(reports_->ready.size(), 1u);
    EXPECT_FALSE(reports_->ready[0]);
    EXPECT_EQ(fake.texts(),
              (QList<QByteArray>{
                  expectedRunTask("pcm", R"({"context":[{"content":[{"text":"会议","type":"input_text"}],)"
                                         R"("role":"user"}]})"),
                  expectedFinishTask()}));
    EXPECT_EQ(fake.audioSizes(), (QList<qsizetype>{3200, 3200, 600}));
    EXPECT_EQ(fake.audio(), audio);
    const auto upgrade = fake.server().upgradeRequests().front();
    EXPECT_EQ(upgrade.path(), "/api-ws/v1/inference");
    EXPECT_EQ(upgrade.header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(upgrade.header("user-agent"), "Brindlecove/" + platform::shortVersionString().toUtf8());
    // Update trace: partial 1 gives "你好"; final 2 "世界" joins as "你好世界"; final 1 "你好，" replaces
    // sentence 1, giving "你好，世界"; the repeated final is reported once more.
    EXPECT_EQ(reports_->updates,
              (std::vector<std::pair<QString, bool>>{
                  {"你好", false}, {"你好世界", true}, {"你好，世界", true}, {"你好，世界", true}}));
    ASSERT_EQ(reports_->completions.size(), 1u);
    EXPECT_EQ(reports_->completions[0].first, QString("你好，世界"));
    EXPECT_FALSE(reports_->completions[0].second);
    EXPECT_TRUE(reports_->failures.empty());
    EXPECT_EQ(fake.server().closeCodes(), QList<int>{1000});
    // Because Opus was cooling down, the diagnostic records the PCM transport and marks the
    // fallback as used.
    const auto event = LXAudioStrategy::latestDiagnostic();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->value("event"), "realtime_transport_complete");
    EXPECT_EQ(event->value("actualTransport"), "pcm_wav");
    EXPECT_EQ(event->value("fallbackUsed").toInt(), 1);

    // A finish after the end answers at once with what was stored.
    finish();
    ASSERT_TRUE(runUntil([&] { return reports_->completions.size() == 2; }));
    EXPECT_EQ(reports_->completions[1].first, QString("你好，世界"));
}

// With no audio, Opus still sends one binary message holding the Ogg header pages (the OggS
// capture and OpusHead) before finish-task, and the transcript is empty.
TEST_F(AliyunRealtimeTranscriberTest, OpusWithoutAudioSendsHeaderPagesThenFinishTask) {
    FakeDashScopeRealtime fake({true, {}, {FakeDashScopeRealtime::taskFinished()}});
    start(fake.url());
    ASSERT_TRUE(runUntil([&] { return reports_->ready.size() == 1; }));
    finish();
    ASSERT_TRUE(waitForCompletion());

    EXPECT_TRUE(transcriber_->usesOpus());
    EXPECT_EQ(fake.texts(), (QList<QByteArray>{expectedRunTask("opus"), expectedFinishTask()}));
    ASSERT_EQ(fake.audioSizes().size(), 1);
    EXPECT_TRUE(fake.audio().startsWith("OggS"));
    EXPECT_TRUE(fake.audio().contains("OpusHead"));
    EXPECT_EQ(reports_->completions[0].first, QString(""));
    EXPECT_FALSE(reports_->completions[0].second);
    EXPECT_EQ(LXAudioStrategy::latestDiagnostic()->value("actualTransport"), "ogg_opus");
}

TEST_F(AliyunRealtimeTranscriberTest, OpusAudioGoesAsOggPagesEndingTheStream) {
    FakeDashScopeRealtime fake({true, {}, {FakeDashScopeRealtime::taskFinished()}});
    start(fake.url());
    transcriber_->appendPCMData(pcm(16000));
    finish();
    ASSERT_TRUE(waitForCompletion());

    const QByteArray ogg = fake.audio();
    EXPECT_TRUE(ogg.startsWith("OggS"));
    // The last page carries the end-of-stream flag (header type 4).
    const qsizetype lastPage = ogg.lastIndexOf("OggS");
    ASSERT_GE(lastPage, 0);
    EXPECT_TRUE(ogg.at(lastPage + 5) & 0x04);
    EXPECT_FALSE(reports_->completions[0].second);
}

// A format complaint puts Opus into its cooldown only when Opus was sent; the message
// reaches the caller unchanged either way.
TEST_F(AliyunRealtimeTranscriberTest, TaskFailedBlamingTheFormatCoolsOpusDownAndFails) {
    const struct {
        bool opus;
        const char *reasonAfter;
    } cases[] = {{true, "provider_rejected_opus"}, {false, "test"}};
    for (const auto &c : cases) {
        reports_ = std::make_shared<Reports>();
        // Cooldown state outlives each transcriber, so each case starts with none.
        LXAudioStrategy::resetAllOpusCooling();
        if (!c.opus)
            preferPCM();
        FakeDashScopeRealtime fake(
            {true, {FakeDashScopeRealtime::taskFailed("Unsupported Audio FORMAT")}, {}});
        start(fake.url());
        // task-started comes before the failure, so ready reports success, and the error goes to
        // the failure handler and to the completion, with the transcript absent.
        ASSERT_TRUE(runUntil([&] { return reports_->failures.size() == 1; }));
        finish();
        ASSERT_TRUE(waitForCompletion());

        EXPECT_EQ(transcriber_->usesOpus(), c.opus);
        ASSERT_EQ(reports_->ready.size(), 1u);
        EXPECT_FALSE(reports_->ready[0]);
        const Error &failure = reports_->failures[0];
        EXPECT_EQ(failure.domain, LXAliyunRealtimeTranscriberErrorDomain);
        EXPECT_EQ(failure.code, 502);
        EXPECT_EQ(failure.message, "Unsupported Audio FORMAT");
        EXPECT_EQ(reports_->completions[0].second->message, failure.message);
        EXPECT_FALSE(reports_->completions[0].first);
        const QVariantMap capability = LXAudioStrategy::capability(QStringLiteral("aliyun-qwen"), kModel);
        EXPECT_EQ(capability.value("state"), "coolingDown");
        EXPECT_EQ(capability.value("reason"), c.reasonAfter);
        EXPECT_EQ(capability.value("failureCount").toInt(), 1);
        EXPECT_EQ(LXAudioStrategy::plan(QStringLiteral("aliyun-qwen"), kModel, true, true).actualTransport,
                  "pcm_wav");
        ASSERT_TRUE(runUntil([&] { return fake.server().closeCodes().size() == 1; }));
        EXPECT_EQ(fake.server().closeCodes(), QList<int>{1001});
    }
}

TEST_F(AliyunRealtimeTranscriberTest, FailuresBeforeReadyReachTheReadyHandlerAndFinish) {
    FakeDashScopeRealtime refusing({});
    refusing.server().refuseUpgrades(401, R"({"message":"invalid key"})");
    const struct {
        const char *name;
        QString url;
        QString key;
        QString domain;
        qint64 code;
        QString message;
    } cases[] = {
        {"refused upgrade", refusing.url(), "sk-test", platform::http::transportErrorDomain(),
         platform::http::kBadServerResponse, "服务器的响应无效。"},
        {"no key", refusing.url(), "", LXAliyunRealtimeTranscriberErrorDomain, 400,
         "阿里实时转写缺少 WebSocket 地址或 API Key。"},
        {"no address", "", "sk-test", LXAliyunRealtimeTranscriberErrorDomain, 400,
         "阿里实时转写缺少 WebSocket 地址或 API Key。"},
        {"clear text to another host", "ws://dashscope.example/api-ws/v1/inference", "sk-test",
         platform::http::transportErrorDomain(), platform::http::kUnsupportedURL,
         "语音识别服务只能通过 wss 加密地址连接，不会以明文发送密钥和录音。"},
    };
    for (const auto &c : cases) {
        reports_ = std::make_shared<Reports>();
        start(c.url, c.key);
        finish();
        ASSERT_TRUE(waitForCompletion()) << c.name;
        ASSERT_EQ(reports_->ready.size(), 1u) << c.name;
        ASSERT_TRUE(reports_->ready[0]) << c.name;
        EXPECT_EQ(reports_->ready[0]->domain, c.domain) << c.name;
        EXPECT_EQ(reports_->ready[0]->code, c.code) << c.name;
        EXPECT_EQ(reports_->ready[0]->message, c.message) << c.name;
        EXPECT_EQ(reports_->completions[0].second->code, c.code) << c.name;
        EXPECT_TRUE(reports_->failures.empty()) << c.name;
    }
    ASSERT_EQ(refusing.server().upgradeRequests().size(), 1);
}

// The ready timer runs for 2 seconds: after 1.9 s readiness is still unreported, and another 0.1 s
// fires it with -1001. A pending finish waits on readiness, so it fails with the same message, and
// no finish-task is sent.
TEST_F(AliyunRealtimeTranscriberTest, ReadyTimerFailsAServiceThatNeverStartsTheTask) {
    FakeDashScopeRealtime fake({false, {}, {}});
    start(fake.url());
    finish(); // waits for task-started, which never comes
    ASSERT_TRUE(runUntil([&] { return fake.texts().size() == 1; }));
    advanceOnceScheduled(1.9, 1);
    // A short spin lets any premature report arrive before the check that there is none.
    runUntil([] { return false; }, 20);
    EXPECT_TRUE(reports_->ready.empty());
    scheduler_.advance(0.1);
    ASSERT_TRUE(waitForCompletion());

    ASSERT_EQ(reports_->ready.size(), 1u);
    EXPECT_EQ(reports_->ready[0]->code, -1001);
    EXPECT_EQ(reports_->ready[0]->message, "连接阿里实时转写超时，已回退为录音后转写。");
    EXPECT_EQ(reports_->completions[0].second->message, reports_->ready[0]->message);
    EXPECT_EQ(fake.texts().size(), 1); // no finish-task without task-started
}

// Once finish-task is out, two timers are pending: the ready timer and the final-result timer.
// Advancing 12 s fires both, and the final timer reports -1001 to both the failure handler and the
// completion.
TEST_F(AliyunRealtimeTranscriberTest, FinalTimerFailsAFinishThatIsNeverAnswered) {
    preferPCM();
    FakeDashScopeRealtime fake({true, {}, {}});
    start(fake.url());
    ASSERT_TRUE(runUntil([&] { return reports_->ready.size() == 1; }));
    finish();
    ASSERT_TRUE(runUntil([&] { return fake.texts().size() == 2; }));
    advanceOnceScheduled(12.0, 2); // the ready timer finds the task ready and does nothing
    ASSERT_TRUE(waitForCompletion());

    EXPECT_EQ(reports_->completions[0].second->code, -1001);
    EXPECT_EQ(reports_->completions[0].second->message, "等待阿里实时转写最终结果超时，已回退为录音后转写。");
    ASSERT_EQ(reports_->failures.size(), 1u);
    EXPECT_EQ(reports_->failures[0].code, -1001);
}

// After readiness, an early task-finished gives 502 with a fixed message, a dropped connection
// gives the transport's connection-lost code, and a truncated event gives the JSON parse error
// code. Once failed, the transcriber drops new audio, and finish completes with that same code.
TEST_F(AliyunRealtimeTranscriberTest, ServerEndingTheTaskEarlyFailsAfterReady) {
    preferPCM();
    const struct {
        const char *name;
        QByteArray event; // none: the server drops the connection
        QString domain;
        qint64 code;
    } cases[] = {
        {"task-finished before finish", FakeDashScopeRealtime::taskFinished(),
         LXAliyunRealtimeTranscriberErrorDomain, 502},
        {"connection dropped",
         {},
         platform::http::transportErrorDomain(),
         platform::http::kNetworkConnectionLost},
        {"damaged event", "{\"header\":", platform::json::kErrorDomain, QJsonParseError::UnterminatedObject},
    };
    for (const auto &c : cases) {
        reports_ = std::make_shared<Reports>();
        FakeDashScopeRealtime fake({true, {}, {}});
        start(fake.url());
        ASSERT_TRUE(runUntil([&] { return reports_->ready.size() == 1; })) << c.name;
        if (c.event.isNull())
            fake.server().withLatestPeer([](fakes::FakeWebSocketPeer &peer) { peer.abort(); });
        else
            fake.send(c.event);
        ASSERT_TRUE(runUntil([&] { return reports_->failures.size() == 1; })) << c.name;
        EXPECT_EQ(reports_->failures[0].domain, c.domain) << c.name;
        EXPECT_EQ(reports_->failures[0].code, c.code) << c.name;
        if (c.code == 502) {
            EXPECT_EQ(reports_->failures[0].message,
                      "阿里实时转写在录音结束前提前关闭，已保留完整录音用于回退转写。");
        }
        transcriber_->appendPCMData(pcm(3200)); // dropped: the transcriber has ended
        finish();
        ASSERT_TRUE(waitForCompletion()) << c.name;
        EXPECT_EQ(reports_->completions[0].second->code, c.code) << c.name;
        EXPECT_TRUE(fake.audioSizes().isEmpty()) << c.name;
    }
}

// 128000 bytes held before task-started are accepted; one more byte exceeds the bound and fails
// readiness with -1001.
TEST_F(AliyunRealtimeTranscriberTest, AudioHeldBeforeReadyIsBounded) {
    FakeDashScopeRealtime fake({false, {}, {}});
    start(fake.url());
    transcriber_->appendPCMData(pcm(128000));
    ASSERT_TRUE(runUntil([&] { return fake.texts().size() == 1; }));
    runUntil([] { return false; }, 20);
    EXPECT_TRUE(reports_->ready.empty());
    transcriber_->appendPCMData(pcm(1));
    ASSERT_TRUE(runUntil([&] { return reports_->ready.size() == 1; }));
    EXPECT_EQ(reports_->ready[0]->code, -1001);
    EXPECT_EQ(reports_->ready[0]->message, "阿里实时转写准备过慢，已保留完整录音用于停止后的回退转写。");
}

// One append is cut on the state queue in one go while the first chunk is in flight, so the
// chunks behind it pile up in the send queue.
TEST_F(AliyunRealtimeTranscriberTest, SendQueueFallingTooFarBehindFails) {
    preferPCM();
    const struct {
        int chunks;
        bool fails;
    } cases[] = {{201, false}, {202, true}};
    for (const auto &c : cases) {
        reports_ = std::make_shared<Reports>();
        FakeDashScopeRealtime fake({true, {}, {}});
        start(fake.url());
        ASSERT_TRUE(runUntil([&] { return reports_->ready.size() == 1; }));
        transcriber_->appendPCMData(pcm(3200 * c.chunks));
        if (c.fails) {
            ASSERT_TRUE(runUntil([&] { return reports_->failures.size() == 1; }));
            EXPECT_EQ(reports_->failures[0].code, -1009);
            EXPECT_EQ(reports_->failures[0].message,
                      "阿里实时转写网络发送过慢，已保留完整录音用于停止后的回退转写。");
        } else {
            ASSERT_TRUE(runUntil([&] { return fake.audioSizes().size() == c.chunks; }));
            EXPECT_TRUE(reports_->failures.empty());
        }
        // Cancelling before the next case stops the old transcriber's traffic.
        transcriber_->cancel();
    }
}

// After cancel the socket closes once with 1001. A late result, further audio and finish then
// produce no report at all, and the run-task frame is the only text sent.
TEST_F(AliyunRealtimeTranscriberTest, CancelSilencesEveryHandlerAndClosesGoingAway) {
    preferPCM();
    FakeDashScopeRealtime fake({true, {}, {FakeDashScopeRealtime::taskFinished()}});
    start(fake.url());
    ASSERT_TRUE(runUntil([&] { return reports_->ready.size() == 1; }));
    transcriber_->cancel();
    ASSERT_TRUE(runUntil([&] { return fake.server().closeCodes().size() == 1; }));
    fake.send(FakeDashScopeRealtime::result(1, "迟到", true));
    transcriber_->appendPCMData(pcm(6400));
    finish();
    // finish gets no completion here, so a fixed 100 ms spin stands in for waiting on one.
    runUntil([] { return false; }, 100);

    EXPECT_EQ(fake.server().closeCodes(), QList<int>{1001});
    EXPECT_TRUE(reports_->updates.empty());
    EXPECT_TRUE(reports_->failures.empty());
    EXPECT_TRUE(reports_->completions.empty());
    EXPECT_EQ(fake.texts().size(), 1);
    EXPECT_TRUE(fake.audioSizes().isEmpty());
}

} // namespace
