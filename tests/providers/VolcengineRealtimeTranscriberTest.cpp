/*
 * Drives the realtime transcriber end to end against a fake WebSocket service, with a manual
 * scheduler whose clock the tests move by hand. Each test calls start with ready, update and
 * failure handlers, feeds PCM through appendPCMData, then calls finish with a completion handler
 * or cancel, and checks the frames the service received, the upgrade headers, the diagnostic
 * snapshot and the audio strategy's record for the model. The fixture records every handler call
 * in order, keeps each transcriber it made so TearDown can cancel it, and can force PCM transport
 * by marking Ogg Opus as rejected.
 */
#include "audio/LXAudioStrategy.h"
#include "fakes/FakeHostileServer.h"
#include "fakes/FakeVolcengineService.h"
#include "platform/BuildInfo.h"
#include "platform/Http.h"
#include "providers/LXVolcengineRealtimeTranscriber.h"
#include "support/EventLoop.h"
#include "support/ManualScheduler.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <numbers>

namespace {

using fakes::FakeVolcengineService;
using fakes::VolcengineClientFrame;

// A hyphenated UUID, which the handshake treats as a new-style API key.
const QString kKey = "123e4567-e89b-42d3-a456-426614174000";
const QString kModel = "seed-asr-streaming-2.0";
// Expected messages when the service refuses the upgrade for a new-style key or for a legacy APP
// ID and token.
const QString kNewKeyRejected = "豆包服务器拒绝了新版 API Key。请确认该 Key "
                                "已启用，并且账号已开通所选流式语音识别模型与对应 Resource ID。";
const QString kLegacyRejected = "豆包服务器拒绝了旧版应用凭据。请确认 APP ID 与 Access Token "
                                "来自同一个已开通所选流式语音识别模型的语音应用。";

// Bytes follow (seed + 7i) % 253, so a reordered or dropped chunk shows when the sent payloads are
// compared with the input.
QByteArray pcm(int bytes, int seed = 0) {
    QByteArray data(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        data[i] = char((seed + i * 7) % 253);
    return data;
}

// A tone, so the Opus encoder has something to say.
QByteArray tone(int bytes) {
    QByteArray data(bytes, '\0');
    for (int i = 0; i + 1 < bytes; i += 2) {
        // i / 2 is the sample index, giving a 440 Hz sine at 16000 samples per second with
        // amplitude 8000, stored as little-endian 16-bit samples.
        const qint16 sample = qint16(8000 * std::sin(i / 2 * 2 * std::numbers::pi * 440 / 16000.0));
        data[i] = char(sample & 0xFF);
        data[i + 1] = char((sample >> 8) & 0xFF);
    }
    return data;
}

// What the handlers saw, in the order they ran on the main thread.
struct Calls {
    // nullopt for a successful ready, otherwise the error ready was given.
    QList<std::optional<platform::Error>> ready;
    QList<std::pair<QString, bool>> updates;
    QList<platform::Error> failures;
    // Each entry holds the text or the error that finish's handler received.
    QList<std::pair<std::optional<QString>, std::optional<platform::Error>>> completions;
};

class VolcengineRealtimeTranscriberTest : public testing::Test {
protected:
    // Each transcriber is kept in made so TearDown reaches it; chunkSize 0 gives the 6400-byte
    // audio frames seen in the PCM test.
    std::shared_ptr<LXVolcengineRealtimeTranscriber> make(const QString &appID = {},
                                                          const QString &key = kKey, quint64 chunkSize = 0) {
        return made.emplace_back(std::make_shared<LXVolcengineRealtimeTranscriber>(
            QUrl(service.url()), appID, key, kModel, QStringList{"飞书"}, QMap<QString, QString>{}, chunkSize,
            scheduler));
    }
    // A test that stopped early leaves no socket holding its transcriber.
    void TearDown() override {
        for (const auto &transcriber : made) {
            transcriber->cancel();
            transcriber->diagnosticSnapshot();
        }
    }
    // The next streams of the model go as PCM, as after the service refused Ogg Opus.
    static void usePCM() {
        // The reason given here is what capability() later reports for the model, as the failure
        // cases check.
        LXAudioStrategy::markOpusRejected("volcengine-doubao", kModel, "test_forced_pcm");
    }
    void start(LXVolcengineRealtimeTranscriber &transcriber) {
        transcriber.start([this](const auto &error) { calls.ready.append(error); },
                          [this](const QString &text, bool isFinal) {
                              calls.updates.append({text, isFinal});
                          },
                          [this](const platform::Error &error) { calls.failures.append(error); });
    }
    void finish(LXVolcengineRealtimeTranscriber &transcriber) {
        transcriber.finish([this](const auto &text, const auto &error) {
            calls.completions.append({text, error});
        });
    }
    // Spins the event loop until the service has received at least count frames, false if runUntil
    // gives up.
    bool waitForFrames(qsizetype count) {
        return runUntil([&] { return service.frames().size() >= count; });
    }
    // Waits for the timers armed so far to reach the scheduler (they are handed to it on the
    // main loop) and moves its clock.
    void advanceAfterTimers(size_t timers, double seconds) {
        ASSERT_TRUE(runUntil([&] { return scheduler.pendingCount() >= timers; }));
        scheduler.advance(seconds);
    }
    void expectFailure(const platform::Error &error, const QString &domain, qint64 code,
                       const QString &message) {
        EXPECT_EQ(error.domain, domain);
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.message, message);
    }

    FakeVolcengineService service;
    testsupport::ManualScheduler scheduler;
    std::vector<std::shared_ptr<LXVolcengineRealtimeTranscriber>> made;
    Calls calls;
};

TEST_F(VolcengineRealtimeTranscriberTest, PCMStreamWithPartialsAndAFinalResult) {
    usePCM();
    // The service answers the first audio frame with a partial, the second with three responses,
    // and the final frame, flags 3, with the definite last result.
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const VolcengineClientFrame &frame) {
        const qint32 sequence = frame.sequence.value_or(0);
        if (sequence == 2)
            peer.sendBinary(FakeVolcengineService::response(FakeVolcengineService::result("你", false), 2));
        if (sequence == 3) {
            // A last response before the caller finished updates the text and nothing more.
            peer.sendBinary(
                FakeVolcengineService::response(FakeVolcengineService::result("你好", false), 3, true));
            peer.sendBinary(
                FakeVolcengineService::response(FakeVolcengineService::result("你好", true), 4, false, true));
            peer.sendBinary(FakeVolcengineService::response(FakeVolcengineService::result("你好", false), 5));
        }
        if (frame.flags == 3)
            peer.sendBinary(
                FakeVolcengineService::response(FakeVolcengineService::result("你好。", true), 6, true));
    });
    auto transcriber = make();
    start(*transcriber);
    const QByteArray audio = pcm(14000);
    transcriber->appendPCMData(audio); // held until the full request is written
    ASSERT_TRUE(runUntil([&] { return calls.updates.size() == 3; }));
    // 14000 bytes make two 6400-byte frames, 12800 bytes, so with the full request the service has
    // 3 frames while 1200 bytes wait.
    EXPECT_EQ(service.frames().size(), 3) << "two full chunks; 1200 bytes wait for the finish";
    EXPECT_TRUE(calls.completions.isEmpty());

    finish(*transcriber);
    ASSERT_TRUE(runUntil([&] { return calls.completions.size() == 1; }));
    EXPECT_EQ(calls.completions[0].first, "你好。");
    EXPECT_FALSE(calls.completions[0].second);
    ASSERT_EQ(calls.ready.size(), 1);
    EXPECT_FALSE(calls.ready[0]);
    EXPECT_TRUE(calls.failures.isEmpty());
    // Each update pairs the text with the flag the handler received; the response with sequence 5
    // adds no entry of its own.
    const QList<std::pair<QString, bool>> updates = {
        {"你", false}, {"你好", false}, {"你好", true}, {"你好。", true}};
    EXPECT_EQ(calls.updates, updates);
    EXPECT_EQ(transcriber->latestTranscript(), "你好。");

    // The upgrade carries the new-style key, the resource, the connection id and the agent.
    ASSERT_EQ(service.server().upgradeRequests().size(), 1);
    const fakes::FakeRequest upgrade = service.server().upgradeRequests()[0];
    EXPECT_EQ(upgrade.path(), "/api/v3/sauc/bigmodel_async");
    EXPECT_EQ(upgrade.header("X-Api-Key"), kKey.toUtf8());
    EXPECT_FALSE(upgrade.hasHeader("X-Api-App-Key"));
    EXPECT_FALSE(upgrade.hasHeader("X-Api-Access-Key"));
    EXPECT_EQ(upgrade.header("X-Api-Resource-Id"), "volc.seedasr.sauc.duration");
    EXPECT_EQ(upgrade.header("X-Api-Connect-Id"), transcriber->connectionIdentifier().toUtf8());
    // The agent is the product name followed by the short version string.
    EXPECT_EQ(upgrade.header("user-agent"), ("Brindlecove/" + platform::shortVersionString()).toUtf8());

    // 14000 bytes are padded to 1.2 s: six full frames numbered 2 to 7, then an empty final -8.
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join("\n").toStdString();
    const QList<VolcengineClientFrame> frames = service.frames();
    ASSERT_EQ(frames.size(), 8);
    const QJsonObject request = QJsonDocument::fromJson(frames[0].payload).object();
    EXPECT_EQ(request["audio"].toObject()["format"], "pcm");
    EXPECT_EQ(request["request"].toObject()["corpus"].toObject()["context"],
              R"({"hotwords":[{"word":"飞书"}]})");
    QByteArray sent;
    for (const VolcengineClientFrame &frame : service.audioFrames().first(6)) {
        EXPECT_EQ(frame.raw.first(4).toHex(), "11210000");
        EXPECT_EQ(frame.payload.size(), 6400);
        sent += frame.payload;
    }
    // The six audio payloads, 38400 bytes, are the captured 14000 followed by 24400 zero bytes of
    // padding.
    EXPECT_EQ(sent, audio + QByteArray(38400 - 14000, '\0'));
    // The final frame has flags 3, the negated next sequence -8 and an empty payload.
    EXPECT_EQ(frames[7].raw.toHex(' '), "11 23 00 00 ff ff ff f8 00 00 00 00");
    ASSERT_TRUE(runUntil([&] { return !service.server().closeCodes().isEmpty(); }));
    // A completed stream closes with code 1000.
    EXPECT_EQ(service.server().closeCodes(), QList<int>{1000});

    const QVariantMap snapshot = transcriber->diagnosticSnapshot();
    EXPECT_EQ(snapshot.size(), 23);
    EXPECT_EQ(snapshot["audioBytesCapturedForCloud"].toULongLong(), 14000u);
    // At 16 kHz, 16-bit mono, 32000 bytes make a second, so 24400 padding bytes are 0.7625 s and
    // the 38400 bytes sent are 1.2 s.
    EXPECT_DOUBLE_EQ(snapshot["finalizationPaddingSeconds"].toDouble(), 24400 / 32000.0);
    EXPECT_DOUBLE_EQ(snapshot["actualSentAudioSeconds"].toDouble(), 1.2);
    // Seven chunks: the six padded audio frames and the empty final one.
    EXPECT_EQ(snapshot["audioChunksSent"].toULongLong(), 7u);
    // Because usePCM forced the format, the transport reads pcm_wav and the fallback is flagged.
    EXPECT_EQ(snapshot["audioTransportFormat"], "pcm_wav");
    EXPECT_EQ(snapshot["transportFallbackUsed"], true);
    for (const char *flag :
         {"audioChunkLossDetected", "audioChunkDuplicateDetected", "audioChunkOutOfOrderDetected"})
        EXPECT_EQ(snapshot[flag], false) << flag;
    for (const char *flag : {"cloudTaskCreated", "cloudReady", "finishRequested", "finishSent"})
        EXPECT_EQ(snapshot[flag], true) << flag;
    for (const char *time :
         {"websocketOpenedAt", "startAudioSentAt", "firstAudioChunkSentAt", "endAudioSentAt"})
        EXPECT_GT(snapshot[time].toDouble(), 0) << time;

    // A finish after the end answers at once with the stored transcript.
    finish(*transcriber);
    ASSERT_TRUE(runUntil([&] { return calls.completions.size() == 2; }));
    EXPECT_EQ(calls.completions[1].first, "你好。");
}

TEST_F(VolcengineRealtimeTranscriberTest, OggOpusFramesAreAllCountedEvenWhenEmpty) {
    // Answers only the final frame, with an empty definite text.
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const VolcengineClientFrame &frame) {
        if (frame.flags == 3)
            peer.sendBinary(
                FakeVolcengineService::response(FakeVolcengineService::result("", true), 9, true));
    });
    // 10 ms chunks: shorter than one Opus packet, so some frames go out before a page is done.
    auto transcriber = make({}, kKey, 320);
    start(*transcriber);
    ASSERT_TRUE(runUntil([&] { return calls.ready.size() == 1; }));
    // One second of tone, 32000 bytes, cut into 320-byte chunks gives the 100 frames waited for
    // below.
    transcriber->appendPCMData(tone(32000));
    // Every frame written before the final one is queued.
    ASSERT_TRUE(
        runUntil([&] { return transcriber->diagnosticSnapshot()["audioChunksSent"].toULongLong() == 100u; }));
    finish(*transcriber);
    ASSERT_TRUE(runUntil([&] { return calls.completions.size() == 1; }));
    EXPECT_EQ(calls.completions[0].first, "") << "nothing recognised is an empty transcript";
    EXPECT_FALSE(calls.completions[0].second);

    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join("\n").toStdString();
    const QJsonObject audio =
        QJsonDocument::fromJson(service.frames()[0].payload).object()["audio"].toObject();
    EXPECT_EQ(audio["format"], "ogg");
    EXPECT_EQ(audio["codec"], "opus");
    const QList<VolcengineClientFrame> frames = service.audioFrames();
    QByteArray ogg;
    int empty = 0;
    for (const VolcengineClientFrame &frame : frames) {
        ogg += frame.payload;
        empty += frame.payload.isEmpty() ? 1 : 0;
    }
    EXPECT_TRUE(ogg.startsWith("OggS"));
    EXPECT_TRUE(ogg.contains("OpusHead"));
    // Frames cut before the encoder finished a page carry no bytes, yet they are still sent and
    // counted.
    EXPECT_GT(empty, 0) << "the fixture must produce empty frames";

    const QVariantMap snapshot = transcriber->diagnosticSnapshot();
    EXPECT_EQ(snapshot["audioTransportFormat"], "ogg_opus");
    // The snapshot's counts match what the service received, empty frames included.
    EXPECT_EQ(snapshot["audioChunksSent"].toLongLong(), frames.size());
    EXPECT_EQ(snapshot["audioBytesSent"].toLongLong(), ogg.size());
    // Only 1 s of tone was captured, yet the sent duration reads 1.2 s, the padded minimum.
    EXPECT_DOUBLE_EQ(snapshot["actualSentAudioSeconds"].toDouble(), 1.2);
    EXPECT_EQ(snapshot["audioChunkOutOfOrderDetected"], false);
    EXPECT_EQ(snapshot["audioChunkLossDetected"], false);
    // A successful Opus stream leaves the model's Opus capability available.
    EXPECT_EQ(LXAudioStrategy::capability("volcengine-doubao", kModel)["state"], "available");
}

TEST_F(VolcengineRealtimeTranscriberTest, ServerFailuresReachEveryHandlerOnce) {
    struct Case {
        const char *name;
        bool opus;
        QByteArray reply;
        QString domain;
        qint64 code;
        QString message;
        QString cooldownReason; // empty: no cooldown
    };
    const QString volc = "Brindlecove.VolcengineRealtime";
    // Only a format error received over Ogg Opus records the provider_rejected_realtime_ogg_opus
    // reason; over PCM the reason set by usePCM stays, and another error over Opus leaves no
    // reason.
    const Case cases[] = {
        {"error frame naming the format over Ogg Opus", true,
         FakeVolcengineService::errorFrame(45000151, "Unsupported audio Format"), volc, 45000151,
         "Unsupported audio Format", "provider_rejected_realtime_ogg_opus"},
        {"error frame naming the format over PCM", false,
         FakeVolcengineService::errorFrame(45000151, "Unsupported audio Format"), volc, 45000151,
         "Unsupported audio Format", "test_forced_pcm"},
        {"other error over Ogg Opus", true, FakeVolcengineService::errorFrame(55000000, "server busy"), volc,
         55000000, "server busy", ""},
        {"malformed frame", false, QByteArray::fromHex("21901000 00000000"), volc, 502,
         "豆包实时转写返回了不支持的协议版本。", "test_forced_pcm"},
        {"gzip bomb of 1 GiB", false, fakes::FakeHostileServer::gzipBombFrame(1024), volc, 502,
         "豆包实时转写返回的数据解压后过大。", "test_forced_pcm"},
        {"server closes the connection", false, QByteArray(), platform::http::transportErrorDomain(),
         platform::http::kNetworkConnectionLost, QString(), "test_forced_pcm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets home and uses its own service, so a reason recorded by one case does
        // not carry into the next.
        testsupport::resetHome();
        calls = {};
        FakeVolcengineService local;
        if (!c.opus)
            usePCM();
        // Replies only to the first audio frame, sequence 2, after ready has been reported; an
        // empty reply makes the peer close instead.
        local.setOnFrame([&c](fakes::FakeWebSocketPeer &peer, const VolcengineClientFrame &frame) {
            if (frame.sequence != 2)
                return;
            if (c.reply.isEmpty())
                peer.close(1000);
            else
                peer.sendBinary(c.reply);
        });
        auto transcriber = made.emplace_back(std::make_shared<LXVolcengineRealtimeTranscriber>(
            QUrl(local.url()), QString(), kKey, kModel, QStringList{}, QMap<QString, QString>{}, 0,
            scheduler));
        start(*transcriber);
        transcriber->appendPCMData(pcm(6400));
        ASSERT_TRUE(runUntil([&] { return calls.failures.size() == 1; }));
        finish(*transcriber);
        ASSERT_TRUE(runUntil([&] { return calls.completions.size() == 1; }));

        ASSERT_EQ(calls.ready.size(), 1);
        EXPECT_FALSE(calls.ready[0]) << "the failure came after ready";
        // A null expected message, in the closed-connection case, accepts whatever message the
        // transport gave.
        expectFailure(calls.failures[0], c.domain, c.code,
                      c.message.isNull() ? calls.failures[0].message : c.message);
        // The completion gets no text and an error with the same code.
        EXPECT_FALSE(calls.completions[0].first);
        ASSERT_TRUE(calls.completions[0].second);
        EXPECT_EQ(calls.completions[0].second->code, c.code);
        EXPECT_EQ(LXAudioStrategy::capability("volcengine-doubao", kModel)["reason"].toString(),
                  c.cooldownReason);
    }
}

TEST_F(VolcengineRealtimeTranscriberTest, RefusedUpgradeNamesTheCredentialKind) {
    struct Case {
        const char *name;
        QString appID, credential, message;
    };
    const Case cases[] = {
        {"new-style key", "", kKey, kNewKeyRejected},
        {"legacy token with its APP ID", "app-1", "legacy-token", kLegacyRejected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls = {};
        // The upgrade is answered 401, so ready receives error -1011 naming the credential kind,
        // with the transport's -1011 error underneath.
        service.server().refuseUpgrades(401, R"({"error":"denied"})");
        auto transcriber = make(c.appID, c.credential);
        start(*transcriber);
        // finish right after start still completes exactly once, with the same code.
        finish(*transcriber);
        ASSERT_TRUE(runUntil([&] { return calls.completions.size() == 1; }));
        ASSERT_EQ(calls.ready.size(), 1);
        ASSERT_TRUE(calls.ready[0]);
        expectFailure(*calls.ready[0], "Brindlecove.VolcengineRealtime", -1011, c.message);
        ASSERT_TRUE(calls.ready[0]->underlying);
        EXPECT_TRUE(calls.ready[0]->underlying->is(platform::http::transportErrorDomain(), -1011));
        ASSERT_EQ(calls.failures.size(), 1) << "reported to the failure handler before ready too";
        EXPECT_EQ(calls.failures[0].message, c.message);
        EXPECT_EQ(calls.completions[0].second->code, -1011);
    }
    // The last upgrade is the legacy case, sent with the app and access key headers and without
    // X-Api-Key.
    const fakes::FakeRequest legacy = service.server().upgradeRequests().last();
    EXPECT_EQ(legacy.header("X-Api-App-Key"), "app-1");
    EXPECT_EQ(legacy.header("X-Api-Access-Key"), "legacy-token");
    EXPECT_FALSE(legacy.hasHeader("X-Api-Key"));
}

TEST_F(VolcengineRealtimeTranscriberTest, LegacyTokenWithoutAppIDNeverConnects) {
    // A blank APP ID beside a token that is not a hyphenated UUID fails with 400 before any
    // connection is tried.
    auto transcriber = make("  ", "legacy-token");
    start(*transcriber);
    ASSERT_TRUE(runUntil([&] { return calls.failures.size() == 1; }));
    ASSERT_EQ(calls.ready.size(), 1);
    expectFailure(*calls.ready[0], "Brindlecove.VolcengineRealtime", 400,
                  "豆包实时转写缺少 API Key，或旧版 APP ID / Access Token 不完整。");
    EXPECT_EQ(calls.failures[0].code, 400);
    EXPECT_TRUE(service.server().upgradeRequests().isEmpty());
    // The last diagnostic recorded is still the audio plan.
    EXPECT_EQ(LXAudioStrategy::latestDiagnostic().value_or(QVariantMap())["event"], "audio_plan");
}

TEST_F(VolcengineRealtimeTranscriberTest, ReadyTimerEndsAStreamThatNeverOpens) {
    // The fake never answers, so only the ready timer can end the stream.
    service.server().leaveUpgradesUnanswered();
    auto transcriber = make();
    start(*transcriber);
    transcriber->appendPCMData(pcm(64000));
    finish(*transcriber);
    // At 1.9 s of scheduler time the ready timer has not fired; the loop spins briefly to show no
    // handler ran.
    advanceAfterTimers(1, 1.9);
    runUntil([] { return false; }, 50);
    EXPECT_TRUE(calls.ready.isEmpty()) << "not yet";

    // Reaching 2 s fires it, and its one message reaches ready, the failure handler and the
    // pending completion.
    scheduler.advance(0.1);
    ASSERT_TRUE(runUntil([&] { return calls.completions.size() == 1; }));
    const QString message = "连接豆包实时转写超时，已回退为录音后转写。";
    ASSERT_EQ(calls.ready.size(), 1);
    expectFailure(*calls.ready[0], "Brindlecove.VolcengineRealtime", -1001, message);
    ASSERT_EQ(calls.failures.size(), 1);
    EXPECT_EQ(calls.failures[0].message, message);
    EXPECT_FALSE(calls.completions[0].first);
    EXPECT_EQ(calls.completions[0].second->message, message);
}

TEST_F(VolcengineRealtimeTranscriberTest, BacklogBeforeReadyIsBounded) {
    // 128000 bytes, 4 s at 32000 bytes per second, are held while the connection stays unopened;
    // one byte more fails with -1001.
    service.server().leaveUpgradesUnanswered();
    auto transcriber = make();
    start(*transcriber);
    transcriber->appendPCMData(pcm(128000));
    EXPECT_TRUE(runUntil([&] {
        return transcriber->diagnosticSnapshot()["audioBytesCapturedForCloud"].toULongLong() == 128000u;
    }));
    EXPECT_TRUE(calls.failures.isEmpty());
    transcriber->appendPCMData(pcm(1));
    ASSERT_TRUE(runUntil([&] { return calls.failures.size() == 1; }));
    expectFailure(calls.failures[0], "Brindlecove.VolcengineRealtime", -1001,
                  "豆包实时转写准备过慢，已保留完整录音用于停止后的回退转写。");
    // After that failure further bytes are not captured, so the count stays at 128001.
    transcriber->appendPCMData(pcm(10));
    EXPECT_EQ(transcriber->diagnosticSnapshot()["audioBytesCapturedForCloud"].toULongLong(), 128001u);
}

TEST_F(VolcengineRealtimeTranscriberTest, SendQueueFallingBehindEndsTheStream) {
    usePCM();
    // 2-byte chunks turn the 1000 bytes below into 500 frames.
    auto transcriber = make({}, kKey, 2);
    start(*transcriber);
    ASSERT_TRUE(runUntil([&] { return calls.ready.size() == 1; }));
    // 500 two-byte frames cut at once: the 201st finds 200 waiting behind the one in flight.
    transcriber->appendPCMData(pcm(1000));
    ASSERT_TRUE(runUntil([&] { return calls.failures.size() == 1; }));
    expectFailure(calls.failures[0], "Brindlecove.VolcengineRealtime", -1009,
                  "豆包实时转写网络发送过慢，已保留完整录音用于停止后的回退转写。");
    ASSERT_TRUE(runUntil([&] { return !service.server().closeCodes().isEmpty(); }));
    // Falling behind closes with 1001, and the queued frames never reach the service.
    EXPECT_EQ(service.server().closeCodes(), QList<int>{1001});
    EXPECT_LE(service.audioFrames().size(), 1) << "only the frame in flight; the queued ones are dropped";
}

TEST_F(VolcengineRealtimeTranscriberTest, FinalTimerEndsAStreamWithoutItsLastResponse) {
    usePCM();
    auto transcriber = make();
    start(*transcriber);
    finish(*transcriber);
    // Two frames arrive: the full request and the final.
    ASSERT_TRUE(waitForFrames(2));
    // Without audio there is no padding; the final frame goes out empty with sequence -2, the
    // negated number after the full request's 1.
    EXPECT_EQ(service.frames()[1].raw.toHex(' '), "11 23 00 00 ff ff ff fe 00 00 00 00")
        << "no audio: no padding, an empty final frame -2";
    // The final timer fires at 12 s of scheduler time and not at 11.9; its timeout closes with
    // 1001 and gives the same message to the failure and completion handlers.
    advanceAfterTimers(2, 11.9);
    runUntil([] { return false; }, 50);
    EXPECT_TRUE(calls.completions.isEmpty()) << "not yet";

    scheduler.advance(0.1);
    ASSERT_TRUE(runUntil([&] { return calls.completions.size() == 1; }));
    const QString message = "等待豆包实时转写最终结果超时，已回退为录音后转写。";
    EXPECT_EQ(calls.completions[0].second->message, message);
    EXPECT_EQ(calls.completions[0].second->code, -1001);
    ASSERT_EQ(calls.failures.size(), 1);
    EXPECT_EQ(calls.failures[0].message, message);
    ASSERT_TRUE(runUntil([&] { return !service.server().closeCodes().isEmpty(); }));
    EXPECT_EQ(service.server().closeCodes(), QList<int>{1001});
    EXPECT_EQ(transcriber->diagnosticSnapshot()["finalizationPaddingSeconds"], 0.0);
}

TEST_F(VolcengineRealtimeTranscriberTest, CancelSilencesEverything) {
    usePCM();
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const VolcengineClientFrame &frame) {
        if (frame.sequence == 2)
            peer.sendBinary(FakeVolcengineService::response(FakeVolcengineService::result("早", false), 2));
    });
    auto transcriber = make();
    start(*transcriber);
    transcriber->appendPCMData(pcm(6400));
    ASSERT_TRUE(runUntil([&] { return calls.updates.size() == 1; }));
    // cancel straight after finish wins: nothing completes, and the socket closes with 1001.
    finish(*transcriber);
    transcriber->cancel();
    ASSERT_TRUE(runUntil([&] { return !service.server().closeCodes().isEmpty(); }));
    EXPECT_EQ(service.server().closeCodes(), QList<int>{1001});

    // After cancel, appending, starting, finishing, a late server response and 20 s of timers all
    // produce no handler call, and the appended bytes are not counted.
    transcriber->appendPCMData(pcm(6400));
    start(*transcriber);
    finish(*transcriber);
    transcriber->cancel();
    service.server().withLatestPeer([](fakes::FakeWebSocketPeer &peer) {
        peer.sendBinary(FakeVolcengineService::response(FakeVolcengineService::result("晚", true), 3, true));
    });
    scheduler.advance(20);
    const QVariantMap snapshot = transcriber->diagnosticSnapshot();
    runUntil([] { return false; }, 100);
    EXPECT_EQ(calls.updates.size(), 1);
    EXPECT_EQ(calls.ready.size(), 1);
    EXPECT_TRUE(calls.failures.isEmpty());
    EXPECT_TRUE(calls.completions.isEmpty());
    EXPECT_EQ(snapshot["cancelled"], true);
    EXPECT_EQ(snapshot["audioBytesCapturedForCloud"].toULongLong(), 6400u);
}

TEST(VolcengineRealtimeTranscriberSnapshot, BeforeStartNothingHappened) {
    // Built without the chunk size and scheduler arguments and never started.
    LXVolcengineRealtimeTranscriber transcriber(QUrl("wss://example.invalid/api"), "", kKey, QString(), {});
    const QVariantMap snapshot = transcriber.diagnosticSnapshot();
    EXPECT_EQ(snapshot.size(), 23);
    EXPECT_EQ(snapshot["cloudRequestIdentifier"], transcriber.connectionIdentifier());
    // The identifier is all uppercase and doubles as cloudRequestIdentifier.
    EXPECT_EQ(transcriber.connectionIdentifier(), transcriber.connectionIdentifier().toUpper());
    EXPECT_EQ(snapshot["cloudTaskCreated"], false);
    EXPECT_EQ(snapshot["cloudReady"], false);
    for (const char *time :
         {"websocketOpenedAt", "startAudioSentAt", "firstAudioChunkSentAt", "endAudioSentAt"})
        EXPECT_TRUE(snapshot[time].isNull()) << time;
    // Before start the transport reads pcm_wav.
    EXPECT_EQ(snapshot["audioTransportFormat"], "pcm_wav");
    for (const char *count :
         {"audioBytesCapturedForCloud", "audioBytesSent", "sourcePCMBytesSent", "audioChunksSent"})
        EXPECT_EQ(snapshot[count].toULongLong(), 0u) << count;
    // The whole snapshot is serialised to JSON to show the key appears nowhere in it.
    const QString all = QString::fromUtf8(QJsonDocument::fromVariant(snapshot).toJson());
    EXPECT_FALSE(all.contains(kKey)) << "no credential in diagnostics";
}

} // namespace
