/*
 * Exercises transcription of a recorded WAV file by replaying it through the streaming recognizers
 * against fake services. One plain test checks how PCM is pulled out of WAV bytes. The fixture
 * tests either go through LXTranscribe, which picks provider, model and base from defaults, or
 * call the per-provider replay functions directly with a seconds out-parameter. Each blocking call
 * runs on its own thread through offMainThread while the test thread turns the event loop. SetUp
 * marks Opus as rejected for the models used, so the fakes receive raw PCM that can be compared
 * byte for byte with the recording.
 */
#include "ProviderTestSupport.h"
#include "audio/LXAudioStrategy.h"
#include "audio/LXPCM16WAV.h"
#include "fakes/FakeDashScopeRealtime.h"
#include "fakes/FakeHttpServer.h"
#include "fakes/FakeVolcengineService.h"
#include "platform/Defaults.h"
#include "providers/LXAliyunFileTranscription.h"
#include "providers/LXRealtimeFileTranscription.h"
#include "providers/LXTranscribe.h"
#include "providers/LXVolcengineRealtimeFrames.h"
#include "settings/LXProviderTable.h"
#include "support/EventLoop.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <future>

namespace {

using fakes::FakeDashScopeRealtime;
using fakes::FakeVolcengineService;

const QString kVolcengineKey = "123e4567-e89b-42d3-a456-426614174000";

// Produces deterministic, mostly non-zero bytes: byte i is i*7 mod 251, so byte 40 is 280 mod 251,
// which is 29. This lets real audio be told apart from zero padding.
QByteArray samples(qsizetype bytes) {
    QByteArray data(bytes, '\0');
    for (qsizetype i = 0; i < bytes; ++i)
        data[i] = static_cast<char>((i * 7) % 251);
    return data;
}

// Builds a RIFF chunk: a four-character id, a little-endian 32-bit size, then the body. The
// declared size is passed separately so a case can claim more bytes than it supplies.
QByteArray chunk(const char *id, const QByteArray &body, quint32 declaredSize) {
    QByteArray bytes(id, 4);
    char size[4];
    qToLittleEndian(declaredSize, size);
    return bytes + QByteArray(size, 4) + body;
}

// The recognizers answer on the main thread, so the blocking call runs on a thread of its own
// while this one keeps the main loop turning.
template <typename Function> auto offMainThread(Function function) {
    // launch::async forces a new thread. Polling with a zero timeout never blocks, so runUntil
    // keeps the main loop turning until the future is ready or its 40000 limit passes.
    auto future = std::async(std::launch::async, function);
    EXPECT_TRUE(runUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 40000));
    // If the wait gave up, get() still blocks until the worker thread returns.
    return future.get();
}

TEST(RealtimeFileTranscriptionPCM, WAVPayloadIsTheFirstDataChunkCutToTheBytesPresent) {
    // The overall RIFF size is left at zero; the cases show the parser never needs it to be
    // correct.
    const QByteArray riff = QByteArray("RIFF\0\0\0\0WAVE", 12);
    const QByteArray fmt = chunk("fmt ", QByteArray(16, 'f'), 16);
    const QByteArray body = samples(100);
    // The first four cases show how the payload is cut to the bytes actually present. The last two
    // have no usable data chunk, so the input comes back unchanged. In the 16-byte case the "data"
    // id has no size field after it.
    struct Case {
        const char *name;
        QByteArray input;
        QByteArray expected;
    } cases[] = {
        {"plain", riff + fmt + chunk("data", body, 100), body},
        {"header only", riff + fmt + chunk("data", {}, 0), {}},
        {"declares more than present", riff + fmt + chunk("data", body, 4000), body},
        // The odd chunk's pad byte is skipped with it.
        {"odd chunk before", riff + chunk("LIST", "abc", 3) + QByteArray(1, '\0') + chunk("data", body, 100),
         body},
        {"no data chunk", riff + fmt + chunk("LIST", samples(40), 40),
         riff + fmt + chunk("LIST", samples(40), 40)},
        {"shorter than a header", QByteArray("RIFF\0\0\0\0WAVEdata", 16),
         QByteArray("RIFF\0\0\0\0WAVEdata", 16)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LXAliyunPCMDataFromWAVData(c.input), c.expected) << c.name;
}

class RealtimeFileTranscription : public providertest::ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        // Raw PCM on the wire, so the fakes' bytes can be compared with the recording.
        LXAudioStrategy::markOpusRejected("aliyun-qwen", "fun-asr-realtime", "test");
        LXAudioStrategy::markOpusRejected("volcengine-doubao", "seed-asr-streaming-2.0", "test");
    }
    void TearDown() override {
        LXAudioStrategy::resetAllOpusCooling();
        // The condition is never true, so this only turns the loop for the 20 limit, giving
        // pending main-thread work a turn before the base teardown resets the keychain and
        // redirects.
        runUntil([] { return false; }, 20);
        ProviderTest::TearDown();
    }
    // Writes into the test home directory. Reusing the default name overwrites the previous
    // recording.
    QString writeWAV(const QByteArray &pcm, const QString &name = "recording.wav") {
        const QString path = QDir(testsupport::homeDirectory()).filePath(name);
        EXPECT_TRUE(LXWritePCM16WAV(pcm, QUrl::fromLocalFile(path)));
        return path;
    }
    static platform::Defaults &defaults() { return platform::Defaults::standard(); }
};

TEST_F(RealtimeFileTranscription, DispatcherReplaysAnAliyunRealtimeModelAndReturnsTheTrimmedTranscript) {
    // The fake's reply list ends with a final result padded with spaces and a newline, followed by
    // task-finished.
    FakeDashScopeRealtime fake({true,
                                {},
                                {FakeDashScopeRealtime::result(1, "  你好，世界。\n", true),
                                 FakeDashScopeRealtime::taskFinished()}});
    defaults().set("transcribeProvider", "aliyun-qwen");
    defaults().set("transcribeModel", "Fun-ASR-Realtime");
    defaults().set("transcribeBaseURL", fake.url());
    setKey("aliyun-qwen", LXProviderCredentialPurposeTranscribe, "sk-a");
    // Marked again under the mixed-case spelling stored in defaults, alongside SetUp's lowercase
    // mark.
    LXAudioStrategy::markOpusRejected("aliyun-qwen", "Fun-ASR-Realtime", "test");
    const QByteArray pcm = samples(20000);
    const QString path = writeWAV(pcm);

    platform::Error error;
    const QString text = offMainThread([&] { return LXTranscribe(path, "通用", &error); });

    // The transcript comes back trimmed. Exactly two text messages are sent: the run-task carrying
    // the model as configured, then finish-task, all over a single upgrade.
    EXPECT_EQ(text, "你好，世界。") << error.description().toStdString();
    EXPECT_EQ(fake.audio(), pcm);
    ASSERT_EQ(fake.texts().size(), 2);
    EXPECT_TRUE(fake.texts()[0].contains(R"("model":"Fun-ASR-Realtime")"));
    EXPECT_TRUE(fake.texts()[1].contains("finish-task"));
    EXPECT_EQ(fake.server().upgradeRequests().size(), 1);
}

TEST_F(RealtimeFileTranscription, AliyunReplayOutcomes) {
    struct Case {
        const char *name;
        QByteArray pcm;
        QList<QByteArray> afterFinish;
        QByteArray expectedAudio;
        // An empty QString means success with nothing said; nullopt means the call failed.
        std::optional<QString> expectedText;
        QString expectedError;
    } cases[] = {
        // An empty recording is heard as one second of silence; nothing said is a success.
        {"header only",
         {},
         {FakeDashScopeRealtime::taskFinished()},
         QByteArray(32000, '\0'),
         QString(""),
         {}},
        {"task failed",
         samples(6400),
         {FakeDashScopeRealtime::taskFailed("quota")},
         samples(6400),
         {},
         "quota"},
    };
    for (const Case &c : cases) {
        FakeDashScopeRealtime fake({true, {}, c.afterFinish});
        const QString path = writeWAV(c.pcm);
        platform::Error error;
        // Starting at -2 lets the later >= 0 check prove the call wrote a duration even when the
        // task failed.
        double seconds = -2;
        const auto text = offMainThread([&] {
            return LXAliyunRealtimeTranscribeWithContext(path, "sk-a", fake.url(), "fun-asr-realtime", {},
                                                         false, &seconds, &error);
        });
        EXPECT_EQ(text, c.expectedText) << c.name;
        EXPECT_EQ(fake.audio(), c.expectedAudio) << c.name;
        EXPECT_GE(seconds, 0) << c.name;
        if (!c.expectedError.isEmpty()) {
            EXPECT_TRUE(error.message.contains(c.expectedError))
                << c.name << error.description().toStdString();
        }
    }
}

// Each case starts seconds at 0 and expects -1: any call that stops before the finish writes -1.
TEST_F(RealtimeFileTranscription, CallsThatEndBeforeTheFinishLeaveSecondsAtMinusOne) {
    const QString wav = writeWAV(samples(6400));
    struct Case {
        const char *name;
        QString path;
        QString baseURL;
        QString domain;
        qint64 code;
    } cases[] = {
        {"unreadable file", wav + ".missing", "ws://127.0.0.1:1/api-ws/v1/inference", {}, 0},
        {"invalid address", wav, "ws://exa mple.com", "BrindlecoveAliyun", 400},
        // A refused connection is the recognizer's own ready error, returned at once.
        {"refused connection",
         wav,
         QString("ws://127.0.0.1:%1/api-ws/v1/inference").arg(fakes::unusedLoopbackPort()),
         {},
         0},
    };
    for (const Case &c : cases) {
        platform::Error error;
        double seconds = 0;
        const auto text = offMainThread([&] {
            return LXAliyunRealtimeTranscribeWithContext(c.path, "sk-a", c.baseURL, "fun-asr-realtime", {},
                                                         true, &seconds, &error);
        });
        EXPECT_FALSE(text) << c.name;
        EXPECT_EQ(seconds, -1) << c.name;
        EXPECT_FALSE(error.message.isEmpty()) << c.name;
        // Domain and code are checked only when a case supplies them.
        if (!c.domain.isEmpty()) {
            EXPECT_EQ(error.domain, c.domain) << c.name << error.description().toStdString();
        }
        if (c.code > 0) {
            EXPECT_EQ(error.code, c.code) << c.name;
        }
    }
}

TEST_F(RealtimeFileTranscription, DispatcherReplaysVolcengineInFramesOfTheUnpacedChunkWithTheHints) {
    FakeVolcengineService service;
    // The fake sends its final padded result only when it sees a client frame with flags equal to
    // 3.
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const fakes::VolcengineClientFrame &frame) {
        if (frame.flags == 3)
            peer.sendBinary(
                FakeVolcengineService::response(FakeVolcengineService::result(" 打开飞书 ", true), 9, true));
    });
    defaults().set("transcribeProvider", "volcengine-doubao");
    defaults().set("transcribeBaseURL", service.url());
    setKey("volcengine-doubao", LXProviderCredentialPurposeTranscribe, kVolcengineKey);
    // Longer than the 1.2 s the recognizer pads a short stream to.
    const QByteArray pcm = samples(6400 * 6 + 100);
    const QString path = writeWAV(pcm);

    platform::Error error;
    const QString text = offMainThread([&] { return LXTranscribe(path, "飞书", &error); });

    EXPECT_EQ(text, "打开飞书") << error.description().toStdString();
    EXPECT_TRUE(service.problems().isEmpty()) << service.problems().join('\n').toStdString();
    QByteArray sent;
    QList<qsizetype> sizes;
    for (const auto &frame : service.audioFrames()) {
        sent += frame.payload;
        sizes.append(frame.payload.size());
    }
    EXPECT_EQ(sent, pcm);
    ASSERT_GE(sizes.size(), 7);
    // Unpaced replay sends full 6400-byte chunks, so 38500 bytes split as six chunks of 6400 and a
    // last one of 100.
    EXPECT_EQ(sizes.mid(0, 7), (QList<qsizetype>{6400, 6400, 6400, 6400, 6400, 6400, 100}));
    ASSERT_FALSE(service.frames().isEmpty());
    // The first frame is the request that carries the hints, so the scene label passed to
    // LXTranscribe appears in it.
    EXPECT_TRUE(service.frames().first().payload.contains("飞书"));
}

TEST_F(RealtimeFileTranscription, VolcengineReplayReturnsTheServiceError) {
    FakeVolcengineService service;
    service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const fakes::VolcengineClientFrame &frame) {
        // The fake answers the second client frame with an error frame instead of a result.
        if (frame.sequence == 2)
            peer.sendBinary(FakeVolcengineService::errorFrame(45000001, "bad audio"));
    });
    platform::Error error;
    double seconds = 0;
    const auto text = offMainThread([&] {
        return LXVolcengineRealtimeTranscribe(writeWAV(samples(32000)), {}, kVolcengineKey, service.url(),
                                              "seed-asr-streaming-2.0", {}, {}, false, &seconds, &error);
    });
    EXPECT_FALSE(text);
    EXPECT_EQ(error.domain, LXVolcengineRealtimeTranscriberErrorDomain) << error.description().toStdString();
    // The call got as far as the service before failing, so seconds is non-negative rather than
    // -1.
    EXPECT_GE(seconds, 0);
}

} // namespace
