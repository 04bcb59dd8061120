/*
 * Drives the dictation controller through streaming transcription against local WebSocket services
 * whose replies each test scripts frame by frame. It then checks the outcome, the polished text,
 * the history record and the timing text. StreamingDictationTest adds helpers that point the
 * transcription defaults at one recognizer, store its key and force uncompressed audio. Each
 * fixture test calls one of them before makeFedController, so the controller starts with those
 * settings. The cases are a clean stream, a dropped stream and a blank stream (both of which
 * replay the whole recording), a cancel during the final wait, and the built-in host used when no
 * transcription base URL is set.
 */
#include "DictationControllerFixture.h"
#include "audio/LXAudioStrategy.h"
#include "fakes/FakeDashScopeRealtime.h"
#include "fakes/FakeVolcengineService.h"
#include "session/LXStreamingDictation.h"

#include <atomic>

namespace {

using fakes::FakeDashScopeRealtime;
using fakes::FakeVolcengineService;
using sessiontest::DictationFixture;
using sessiontest::FedInput;

const QString kVolcengineKey = "123e4567-e89b-42d3-a456-426614174000";

class StreamingDictationTest : public DictationFixture {
protected:
    void TearDown() override {
        // The Opus cooling state is static. Resetting it here keeps one test's markOpusRejected
        // call from carrying into the next test.
        LXAudioStrategy::resetAllOpusCooling();
        DictationFixture::TearDown();
        // A predicate that never holds makes runUntil simply spin the event loop for the given
        // limit. Socket closes and callbacks still queued after the fixture teardown then run
        // before the next test starts.
        runUntil([] { return false; }, 20);
    }
    void useVolcengine(const QString &url) {
        auto &d = platform::Defaults::standard();
        d.set(LXTranscribeProviderDefaultsKey, "volcengine-doubao");
        d.set(LXTranscribeModelDefaultsKey, "seed-asr-streaming-2.0");
        d.set(LXTranscribeBaseURLDefaultsKey, url);
        setKey("volcengine-doubao", LXProviderCredentialPurposeTranscribe, kVolcengineKey);
        // With Opus marked rejected for this model the stream carries PCM. The tests check this as
        // pcm_wav and as about 32000 bytes per pushed second.
        LXAudioStrategy::markOpusRejected("volcengine-doubao", "seed-asr-streaming-2.0", "test");
    }
    void useAliyun(const QString &url) {
        auto &d = platform::Defaults::standard();
        d.set(LXTranscribeProviderDefaultsKey, "aliyun-qwen");
        d.set(LXTranscribeModelDefaultsKey, "fun-asr-realtime");
        d.set(LXAliyunStreamingTranscriptionEnabledDefaultsKey, true);
        d.set(LXTranscribeBaseURLDefaultsKey, url);
        setKey("aliyun-qwen", LXProviderCredentialPurposeTranscribe, "sk-ali");
        LXAudioStrategy::markOpusRejected("aliyun-qwen", "fun-asr-realtime", "test");
    }
    QString polishedTranscript() const {
        // The body of the last chat request is the text sent for polishing. An empty string when
        // no chat request was made turns a skipped polish into a failed contains check rather than
        // an out-of-range access.
        return chat.requests().isEmpty() ? QString() : QString::fromUtf8(chat.requests().last().body);
    }
};

// The words come back while the user speaks; after the stop the final text is polished and
// pasted, and the recording never goes to the dispatcher.
TEST_F(StreamingDictationTest, VolcengineStreamDeliversTheStreamedText) {
    FakeVolcengineService service;
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const fakes::VolcengineClientFrame &frame) {
        // Answering the frame with sequence 2 with a non-final result gives the live transcript
        // handler a partial while recording continues.
        if (frame.sequence == 2)
            peer.sendBinary(FakeVolcengineService::response(FakeVolcengineService::result("你好", false), 2));
        // Frames with flags 3 get the final result. Its surrounding spaces are absent from the
        // stored raw transcript, so the raw text is trimmed before it is kept.
        if (frame.flags == 3)
            peer.sendBinary(
                FakeVolcengineService::response(FakeVolcengineService::result(" 你好世界 ", true), 9, true));
    });
    useVolcengine(service.url());
    FedInput *microphone = makeFedController();
    QStringList live;
    controller->setLiveTranscriptHandler([&live](const QString &text) { live << text; });

    controller->toggleRecording();
    ASSERT_TRUE(controller->isCaptureRunning());
    microphone->push(1.5, true);
    // Waiting for the first live text before stopping proves the partial arrived during recording
    // and not after the stop.
    ASSERT_TRUE(runUntil([&] { return !live.isEmpty(); }));
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    EXPECT_EQ(outcomes.front().finalText, "你好，世界。");
    EXPECT_EQ(live.value(0), "你好");
    // No upload to the transcription dispatcher shows the streamed words were used as they came,
    // with no second transcription pass.
    EXPECT_TRUE(transcription.uploads().isEmpty());
    EXPECT_TRUE(polishedTranscript().contains("你好世界"));
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join('\n').toStdString();
    QByteArray streamed;
    for (const auto &frame : service.audioFrames())
        streamed += frame.payload;
    // 1.5 seconds at 32000 bytes per second is 48000 bytes. The 4096-byte tolerance covers how the
    // audio is chunked at the start and the end.
    EXPECT_NEAR(streamed.size(), 1.5 * 32000, 4096);
    // Two updates, the last one final.
    EXPECT_TRUE(controller->lastTimingText().startsWith(
        "豆包转写模式：录音中实时流式\n流式接收：2 次更新 / 1 个完成句\n"))
        << controller->lastTimingText().toStdString();
    EXPECT_TRUE(controller->lastTimingText().contains("转写模型：seed-asr-streaming-2.0\n润色模型："));
    ASSERT_EQ(history->records().size(), 1);
    EXPECT_EQ(history->records().front().rawTranscript(), "你好世界");
    // How the audio travelled, in the recognizer's own words.
    const QVariantMap metrics = history->records().front().developerDiagnostics();
    // 1500 ms matches the 1.5 seconds pushed into the microphone, within 150 ms.
    EXPECT_NEAR(metrics.value("sentAudioDurationMs").toDouble(), 1500, 150);
    EXPECT_EQ(metrics.value("audioTransportFormat").toString(), "pcm_wav");
    EXPECT_EQ(metrics.value("fallbackUsed"), QVariant(false));
}

// A stream that breaks off mid-way keeps the recording going; after the stop the whole
// recording is replayed through the dispatcher and its words are delivered.
TEST_F(StreamingDictationTest, DroppedDashScopeStreamFallsBackToTheWholeRecording) {
    FakeDashScopeRealtime fake(
        {true,
         {},
         {FakeDashScopeRealtime::result(1, "整段录音", true), FakeDashScopeRealtime::taskFinished()}});
    useAliyun(fake.url());
    FedInput *microphone = makeFedController();

    controller->toggleRecording();
    microphone->push(0.5, true);
    // The live socket is aborted only after some audio has reached the service, so the drop
    // happens mid-stream.
    ASSERT_TRUE(runUntil([&] { return !fake.audioSizes().isEmpty(); }));
    fake.server().withLatestPeer([](fakes::FakeWebSocketPeer &peer) { peer.abort(); });
    // Waiting for exactly one close code confirms the drop was registered before more audio is
    // pushed.
    ASSERT_TRUE(runUntil([&] { return fake.server().closeCodes().size() == 1; }));
    // This records the bytes that reached the service before the drop, so the difference taken
    // later counts only the replayed audio.
    const qsizetype streamedLive = fake.audio().size();
    microphone->push(0.5, true);
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    // The words come from the replay's result, since the aborted stream never produced any.
    EXPECT_TRUE(polishedTranscript().contains("整段录音"));
    // The replay carried the whole second of the recording (32000 bytes).
    EXPECT_EQ(fake.server().upgradeRequests().size(), 2);
    EXPECT_NEAR(fake.audio().size() - streamedLive, 32000, 1024);
    EXPECT_TRUE(controller->lastTimingText().startsWith(
        "阿里转写模式：录音后兼容回退\n实时连接中断：已使用完整录音回退转写\n"))
        << controller->lastTimingText().toStdString();
}

// A stream that gives only blanks counts as a failed one: the whole recording is replayed
// (here through the same service) and the replay's words are delivered.
TEST_F(StreamingDictationTest, BlankStreamFallsBackToTheWholeRecording) {
    FakeVolcengineService service;
    // The counter is shared with the frame handler. Sequence 1 starts each connection, so the
    // count tells the live stream (1) from the replay (2).
    auto connections = std::make_shared<std::atomic<int>>(0);
    service.setOnFrame(
        [connections](fakes::FakeWebSocketPeer &peer, const fakes::VolcengineClientFrame &frame) {
            if (frame.sequence == 1)
                ++*connections;
            if (frame.flags == 3) {
                // The first connection's final result is whitespace only, which the controller
                // treats as blank. The second connection, the replay, gets real words.
                const QString text = *connections == 1 ? " \n " : "回退的话";
                peer.sendBinary(
                    FakeVolcengineService::response(FakeVolcengineService::result(text, true), 9, true));
            }
        });
    useVolcengine(service.url());
    FedInput *microphone = makeFedController();
    controller->toggleRecording();
    microphone->push(1.5, true);
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    // Two connections, the live stream and the replay, show the fallback reused the same service.
    EXPECT_EQ(connections->load(), 2);
    EXPECT_TRUE(polishedTranscript().contains("回退的话"));
    EXPECT_TRUE(controller->lastTimingText().startsWith("豆包转写模式：录音后兼容回退\n"));
    ASSERT_EQ(history->records().size(), 1);
    // The history keeps the replay's words, not the blank live result.
    EXPECT_EQ(history->records().front().rawTranscript(), "回退的话");
}

// A cancel while the final words are awaited closes the recognizer's socket; its
// completion never runs, so nothing is transcribed, polished or pasted afterwards.
TEST_F(StreamingDictationTest, CancelWhileAwaitingTheFinalTextClosesTheStream) {
    FakeVolcengineService service; // never answers the last frame
    useVolcengine(service.url());
    FedInput *microphone = makeFedController();
    controller->toggleRecording();
    microphone->push(1.5, true);
    ASSERT_TRUE(runUntil([&] { return !service.audioFrames().isEmpty(); }));
    controller->toggleRecording();
    // The cancel is issued only once the capsule reports the transcribing state, that is, while
    // the final result is still awaited.
    ASSERT_TRUE(runUntil([&] { return capsule->calls.contains("processing:transcribing"); }));
    controller->cancelCurrentTask();
    ASSERT_TRUE(waitForEnd());
    // A single close code shows the controller closed the recognizer socket itself in response to
    // the cancel.
    ASSERT_TRUE(runUntil([&] { return service.server().closeCodes().size() == 1; }));
    // Spinning the loop for a further 100 units gives any late completion time to run. The empty
    // request lists below then show it never did.
    runUntil([] { return false; }, 100);

    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, "cancelled");
    EXPECT_TRUE(chat.requests().isEmpty());
    EXPECT_TRUE(transcription.requests().isEmpty());
    // The board still holds the text the fixture put there, so nothing was pasted.
    EXPECT_EQ(board.string(), "before");
}

// With no transcription base URL of its own, the streaming start takes the recognizer's
// built-in address: "baseURL" belongs to the polish provider, and the key must not go there.
TEST_F(StreamingDictationTest, WithoutItsOwnBaseURLTheKeyGoesToTheRecognizersBuiltInHost) {
    FakeVolcengineService service;
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const fakes::VolcengineClientFrame &frame) {
        if (frame.flags == 3)
            peer.sendBinary(
                FakeVolcengineService::response(FakeVolcengineService::result("内置地址", true), 9, true));
    });
    fakes::FakeWebSocketServer polishHost;
    // Both hosts are redirected to local servers, so a connection to either one is visible to the
    // test.
    platform::http::setHostRedirectForTesting(
        "openspeech.bytedance.com", QUrl(QStringLiteral("http://127.0.0.1:%1").arg(service.server().port())));
    platform::http::setHostRedirectForTesting(
        "polish.example", QUrl(QStringLiteral("http://127.0.0.1:%1").arg(polishHost.port())));
    // An empty URL leaves the transcription base URL unset while the polish base URL below is set,
    // which is the mix this test guards.
    useVolcengine(QString());
    platform::Defaults::standard().set(LXBaseURLDefaultsKey, "https://polish.example/v1");
    FedInput *microphone = makeFedController();

    controller->toggleRecording();
    microphone->push(1.0, true);
    ASSERT_TRUE(runUntil([&] { return !service.audioFrames().isEmpty(); }));
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    // No WebSocket upgrade on the polish host shows the stream, and with it the key, never went to
    // the polish address.
    EXPECT_TRUE(polishHost.upgradeRequests().isEmpty());
    ASSERT_EQ(service.server().upgradeRequests().size(), 1);
    EXPECT_EQ(service.server().upgradeRequests().front().header("X-Api-Key"), kVolcengineKey.toUtf8());
    EXPECT_TRUE(transcription.uploads().isEmpty());
    EXPECT_EQ(history->records().front().rawTranscript(), "内置地址");
}

// LXRealtimeTimingText builds the timing lines. A true flag gives the live header plus the update
// and sentence counts. A false flag gives the fallback header and the interruption line instead. A
// nullopt polish time prints the skipped line, and an empty polish model drops its line. Times
// print with two decimals, so 0.5 becomes 0.50s and -0.5 becomes -0.50s. The total equals the
// transcription wait in both calls.
TEST(RealtimeTimingText, RawAndPolishedForms) {
    EXPECT_EQ(
        LXRealtimeTimingText("volcengine-doubao", true, 3, 1, 0.5, std::nullopt, "m", {}),
        "豆包转写模式：录音中实时流式\n流式接收：3 次更新 / 1 个完成句\n转写完成等待：0.50s\n润色：已跳过\n"
        "处理总耗时：0.50s\n转写模型：m");
    EXPECT_EQ(LXRealtimeTimingText("aliyun-qwen", false, 0, 0, 1.25, -0.5, "m", "p"),
              "阿里转写模式：录音后兼容回退\n实时连接中断：已使用完整录音回退转写\n转写完成等待：1.25s\n"
              "润色：-0.50s\n处理总耗时：1.25s\n转写模型：m\n润色模型：p");
}

} // namespace
