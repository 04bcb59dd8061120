/*
 * A parameterized test over every ordered pair of three capture paths: file upload, a streaming
 * socket to the fake service, and the scripted on-device recognizer. The first dictation stays
 * silent until the no-speech guard cancels it, and the second, on another path, must complete and
 * deliver "你好，世界。". SetUp makes the fake streaming service answer the final frame, installs the
 * scripted recognizers, and builds a controller whose microphone factory keeps a pointer to the
 * fed input. select writes the defaults that choose a path, and heard gives the raw transcript
 * each path must store.
 */
#include "DictationControllerFixture.h"
#include "audio/LXAudioStrategy.h"
#include "fakes/FakeVolcengineService.h"
#include "support/ScriptedSpeechRecognizer.h"

#include <ostream>

namespace {

using fakes::FakeVolcengineService;
using sessiontest::DictationFixture;
using sessiontest::FedInput;

enum class Capture { File, Streaming, OnDevice };

// Gives the parameter names in printed output and in generated test names. The return after the
// switch handles values outside the enumerators.
const char *name(Capture capture) {
    switch (capture) {
    case Capture::File:
        return "file";
    case Capture::Streaming:
        return "streaming";
    case Capture::OnDevice:
        return "on-device";
    }
    return "";
}

struct Attempts {
    Capture silent;
    Capture next;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a parameter in
// failure messages.
void PrintTo(const Attempts &attempts, std::ostream *out) {
    *out << name(attempts.silent) << " then " << name(attempts.next);
}

// A user tries once and says nothing until the guard gives up, then picks another
// recognizer and dictates. The second dictation must run on its own capture path, with
// nothing of the silent one left behind.
class SilentAttemptTest : public DictationFixture, public testing::WithParamInterface<Attempts> {
protected:
    void SetUp() override {
        DictationFixture::SetUp();
        service.setOnFrame([](fakes::FakeWebSocketPeer &peer, const fakes::VolcengineClientFrame &frame) {
            // Only a client frame with flags 3 gets a reply. The reply is a final result carrying
            // the streaming path's text.
            if (frame.flags == 3)
                peer.sendBinary(FakeVolcengineService::response(
                    FakeVolcengineService::result("流式的话", true), 9, true));
        });
        speechRecognizers = speech.factory();
        // The controller owns the input. The raw pointer stays valid while the controller lives.
        makeController([this] {
            auto input = std::make_unique<FedInput>();
            microphone = input.get();
            return input;
        });
    }
    void TearDown() override {
        // Streaming selection marks Opus rejected for its model. That mark is process-wide state,
        // so it is reset here before the next test.
        LXAudioStrategy::resetAllOpusCooling();
        DictationFixture::TearDown();
        // The predicate never holds, so this spins the event loop until the 20 limit runs out and
        // lets queued work finish.
        runUntil([] { return false; }, 20);
    }

    void select(Capture capture) {
        auto &d = platform::Defaults::standard();
        switch (capture) {
        case Capture::File:
            d.set(LXTranscribeProviderDefaultsKey, "openai");
            d.set(LXTranscribeModelDefaultsKey, "whisper-1");
            // The base URL is removed so the file path uses the provider's own host, not the
            // streaming fake's address left from an earlier selection.
            d.remove(LXTranscribeBaseURLDefaultsKey);
            break;
        case Capture::Streaming:
            d.set(LXTranscribeProviderDefaultsKey, "volcengine-doubao");
            d.set(LXTranscribeModelDefaultsKey, "seed-asr-streaming-2.0");
            d.set(LXTranscribeBaseURLDefaultsKey, service.url());
            setKey("volcengine-doubao", LXProviderCredentialPurposeTranscribe,
                   "123e4567-e89b-42d3-a456-426614174000");
            // Rejection is marked for the same provider and model that were just selected.
            LXAudioStrategy::markOpusRejected("volcengine-doubao", "seed-asr-streaming-2.0", "test");
            break;
        case Capture::OnDevice:
            d.set(LXTranscribeProviderDefaultsKey, "apple-speech");
            d.set(LXLanguageDefaultsKey, "en-US");
            break;
        }
    }

    // The raw transcript each path hears.
    static QString heard(Capture capture) {
        switch (capture) {
        case Capture::File:
            return "你好世界";
        case Capture::Streaming:
            return "流式的话";
        case Capture::OnDevice:
            return "hello there";
        }
        return {};
    }

    FakeVolcengineService service;
    testsupport::ScriptedSpeech speech;
    FedInput *microphone = nullptr;
};

TEST_P(SilentAttemptTest, TheNextDictationOnAnotherPathIsTranscribedAndDelivered) {
    const Attempts attempts = GetParam();

    select(attempts.silent);
    controller->toggleRecording();
    ASSERT_TRUE(controller->isCaptureRunning());
    microphone->push(1.0, false);
    if (attempts.silent == Capture::Streaming) {
        // The test waits until audio reaches the fake, so the socket is open before the silence
        // times out.
        ASSERT_TRUE(runUntil([&] { return !service.audioFrames().isEmpty(); }));
    }
    // 7.1 s is past the no-speech timeout, so the silent attempt must already be cancelled.
    clock.advance(7.1);
    ASSERT_FALSE(controller->isCaptureRunning());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, "cancelled");
    EXPECT_EQ(capsule->calls.last(), "result:未检测到语音");
    if (attempts.silent == Capture::Streaming) {
        // Exactly one close is expected: the silent attempt's socket.
        EXPECT_TRUE(runUntil([&] { return service.server().closeCodes().size() == 1; }))
            << "the silent attempt's socket stayed open";
    }
    if (attempts.silent == Capture::OnDevice) {
        EXPECT_TRUE(speech.task()->cancelled());
    }

    select(attempts.next);
    // The task count is taken before the second start, so the new recognizer task can be told
    // apart from the cancelled one.
    const qsizetype tasksBefore = qsizetype(speech.tasks.size());
    controller->toggleRecording();
    ASSERT_TRUE(controller->isCaptureRunning());
    microphone->push(1.0, true);
    if (attempts.next == Capture::Streaming) {
        ASSERT_TRUE(runUntil([&] { return !service.audioFrames().isEmpty(); }));
    }
    controller->toggleRecording();
    if (attempts.next == Capture::OnDevice) {
        ASSERT_EQ(qsizetype(speech.tasks.size()), tasksBefore + 1);
        // The test hands the final result to the new task itself, after the stop.
        speech.task()->deliver({"hello there", {{"hello there", 0.0, 1.0}}, true});
    }
    // The second outcome gets a 20000 limit because it passes through transcription and polishing.
    ASSERT_TRUE(runUntil([&] { return outcomes.size() == 2; }, 20000));

    EXPECT_EQ(outcomes.back().status, "completed") << outcomes.back().errorMessage.toStdString();
    EXPECT_EQ(outcomes.back().finalText.toStdString(), "你好，世界。");
    EXPECT_EQ(board.string().toStdString(), "你好，世界。");
    ASSERT_EQ(history->records().size(), 2);
    // front() holds the newer record, which belongs to the second attempt.
    EXPECT_EQ(history->records().front().rawTranscript().toStdString(), heard(attempts.next).toStdString());
    // Only the file path uploads the recording.
    EXPECT_EQ(transcription.uploads().size(), attempts.next == Capture::File ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPathPair, SilentAttemptTest,
    testing::Values(Attempts{Capture::File, Capture::Streaming}, Attempts{Capture::File, Capture::OnDevice},
                    Attempts{Capture::Streaming, Capture::File},
                    Attempts{Capture::Streaming, Capture::OnDevice},
                    Attempts{Capture::OnDevice, Capture::File},
                    Attempts{Capture::OnDevice, Capture::Streaming}),
    [](const testing::TestParamInfo<Attempts> &info) {
        QString text = QStringLiteral("%1_then_%2").arg(name(info.param.silent), name(info.param.next));
        // Dashes are stripped because test names here keep only letters, digits and underscores.
        // For example, File then OnDevice becomes "file_then_ondevice".
        return text.replace(QLatin1Char('-'), QString()).toStdString();
    });

} // namespace
