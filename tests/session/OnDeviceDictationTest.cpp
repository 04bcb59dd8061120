#include "insertion/LXClipboardManager.h"
#include "insertion/LXTextInserter.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"
#include "session/LXDictationSessionController.h"
#include "session/LXOnDeviceDictation.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"
#include "support/FakeOutputVolume.h"
#include "support/FileAccess.h"
#include "support/InMemoryKeychain.h"
#include "support/InsertionDoubles.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedSpeechRecognizer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>

#include <cmath>

namespace {

using platform::SpeechAuthorizationStatus;
using platform::SpeechRecognitionResult;

class CapsuleCalls final : public LXDictationCapsule {
public:
    void showRecordingWithEntranceStyle(int) override { calls << "recording"; }
    void showProcessing(const QString &stage) override { calls << "processing:" + stage; }
    void showSuccess() override { calls << "success"; }
    void showCancelled() override { calls << "cancelled"; }
    void showError(const QString &text) override { calls << "error:" + text; }
    QStringList calls;
};

class SilentCuePlayer final : public platform::CuePlayer {
public:
    void play(const QUrl &, double) override {}
    void beep() override {}
};

// Half a second of a 440 Hz tone at 48 kHz, delivered at the start.
class ToneInput final : public platform::AudioInput {
public:
    platform::AudioFormat format() const override {
        return {platform::AudioFormat::SampleType::Float32, 48000, 1};
    }
    bool start(BufferHandler handler, platform::Error *) override {
        std::vector<float> samples(24000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 48000));
        for (size_t frame = 0; frame < samples.size(); frame += kFramesPerBuffer)
            handler(platform::AudioBuffer::fromInterleavedFloat(
                samples.data() + frame, qint64(std::min<size_t>(kFramesPerBuffer, samples.size() - frame)), 1,
                48000));
        return true;
    }
    void stop() override {}
};

SpeechRecognitionResult said(const QString &text, double start, double end, bool isFinal = false) {
    return {text, {{text, start, end - start}}, isFinal};
}

class OnDeviceDictationTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Keychain::setStandard(std::make_shared<platform::InMemoryKeychain>());
        LXCredentialStore::sharedStore().clearProcessCache();
        auto &d = platform::Defaults::standard();
        d.set(LXTranscribeProviderDefaultsKey, "apple-speech");
        d.set(LXLanguageDefaultsKey, "en-US");
        d.set(LXChatProviderDefaultsKey, "deepseek");
        d.set(LXHistoryEnabledDefaultsKey, true);
        ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider(
            "sk-chat", "deepseek", LXProviderCredentialPurposeChat));
        volume->addDevice("speaker", 1, 0.8f);
        volume->defaultDevice = "speaker";
        workspace.addApplication(10, "Editor");
        workspace.frontmost = 10;
        history =
            std::make_unique<LXHistoryStore>(QDir(testsupport::homeDirectory()).filePath("history.json"), d);
        recovery =
            std::make_unique<LXRecoveryTaskStore>(QDir(testsupport::homeDirectory()).filePath("recovery"));
    }
    void TearDown() override {
        controller.reset();
        LXCredentialStore::sharedStore().clearProcessCache();
    }

    void makeController() {
        auto coordinator = std::make_shared<LXPipelineCoordinator>();
        LXDictationDependencies deps;
        deps.coordinator = coordinator;
        deps.transcriptionService = std::make_shared<LXTranscriptionService>(coordinator, transcriptionQueue);
        deps.polishService = std::make_shared<LXPolishService>(coordinator, polishQueue);
        deps.textInserter = LXTextInserter::create(
            std::make_shared<LXClipboardManager>(board),
            [](qint32, LXPasteCompletion completion) { completion(LXPasteDeliveryResult::Verified, ""); },
            [](double, std::function<void()>) {});
        deps.capsule = capsule;
        deps.cuePlayer = std::make_shared<SilentCuePlayer>();
        deps.makeAudioInput = [] { return std::make_unique<ToneInput>(); };
        deps.makeSpeechRecognizer = speech.factory();
        deps.polish = [this](const QString &text, const QString &, platform::Error *) {
            // Held while the test asks, at most a few seconds.
            for (int i = 0; i < 500 && holdPolish; ++i)
                QThread::msleep(10);
            return text + ".";
        };
        deps.volumeControls = volume;
        deps.historyStore = history.get();
        deps.recoveryTaskStore = recovery.get();
        deps.scheduler = &clock;
        deps.workspace = &workspace;
        deps.accessibility = &accessibility;
        controller = LXDictationSessionController::create(std::move(deps));
        controller->setDictationEndHandler([this](const LXDictationOutcome &o) { outcomes.push_back(o); });
        controller->setLiveTranscriptHandler([this](const QString &text) { live << text; });
    }

    static void flush() { QCoreApplication::processEvents(); }
    // Moves the clock in poll steps until the transcript has been taken (the task dropped by
    // the controller, so only the test holds it) or the time is up; the seconds it took.
    double secondsUntilTaken(double limit) {
        double waited = 0;
        while (speech.task().use_count() > 2 && waited < limit + 1e-9) {
            clock.advance(0.1);
            flush();
            waited += 0.1;
        }
        return waited;
    }
    bool waitForEnd() {
        return runUntil([this] { return !outcomes.empty(); }, 20000);
    }
    void setRawMode() { platform::Defaults::standard().set(LXRawTranscriptOnlyDefaultsKey, true); }

    testsupport::ScriptedSpeech speech;
    std::shared_ptr<doubles::FakeOutputVolume> volume = std::make_shared<doubles::FakeOutputVolume>();
    doubles::MemoryPasteboard board;
    doubles::FakeWorkspace workspace;
    doubles::FakeAccessibility accessibility;
    testsupport::ManualScheduler clock;
    std::shared_ptr<CapsuleCalls> capsule = std::make_shared<CapsuleCalls>();
    std::shared_ptr<platform::WorkQueue> transcriptionQueue =
        std::make_shared<platform::WorkQueue>("test-transcription", platform::WorkQueue::Kind::Concurrent);
    std::shared_ptr<platform::WorkQueue> polishQueue =
        std::make_shared<platform::WorkQueue>("test-polish", platform::WorkQueue::Kind::Serial);
    std::unique_ptr<LXHistoryStore> history;
    std::unique_ptr<LXRecoveryTaskStore> recovery;
    std::vector<LXDictationOutcome> outcomes;
    QStringList live;
    std::atomic<bool> holdPolish = false;
    std::shared_ptr<LXDictationSessionController> controller;
};

TEST_F(OnDeviceDictationTest, WordsRecognisedWhileSpeakingArePolishedAndDelivered) {
    makeController();
    controller->toggleRecording();
    ASSERT_TRUE(controller->isCaptureRunning());
    ASSERT_NE(speech.task(), nullptr);
    EXPECT_EQ(speech.requestedLocales, QStringList{"en-US"});
    speech.task()->deliver(said("hello there", 0.0, 1.0));
    speech.task()->deliver(said("hello there how are you", 0.1, 2.2));
    flush();
    EXPECT_EQ(live, QStringList({"hello there", "hello there how are you"}));

    controller->toggleRecording();
    // The microphone's half second reached the recognizer as 16 kHz 16-bit samples.
    EXPECT_NEAR(speech.task()->received().size(), 16000, 1024);
    EXPECT_TRUE(speech.task()->ended());
    EXPECT_EQ(capsule->calls, QStringList({"recording", "processing:polishing"}));
    // The final result is taken at once, without waiting out the clock; a recognizer error
    // while the text is being polished changes nothing.
    holdPolish = true;
    speech.task()->deliver(said("hello there how are you today", 0.1, 2.6, true));
    flush();
    speech.task()->fail(platform::Error("speech", 7, "late"));
    flush();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(capsule->calls.size(), 2);
    holdPolish = false;
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    EXPECT_EQ(outcomes.front().finalText, "hello there how are you today.");
    EXPECT_EQ(board.string(), "hello there how are you today.");
    EXPECT_FALSE(speech.task()->cancelled());
    EXPECT_TRUE(controller->lastTimingText().startsWith("流式转写：录音时完成\nfinal 等待：0.00s\n润色："));
    EXPECT_TRUE(controller->lastTimingText().endsWith("转写模型：Mac 本地 (en-US)\n润色模型：gpt-4o-mini\n"
                                                      "时间轴重启：0 次\n边界去重：0 字\n转写结果：final"));
    ASSERT_EQ(history->records().size(), 1);
    EXPECT_EQ(history->records().front().rawTranscript(), "hello there how are you today");
    const QVariantMap row = LXLoadMetricsRecords().value(0).toMap();
    EXPECT_EQ(row.value("transcribeModel").toString(), "macOS Speech");
    EXPECT_EQ(row.value("transcribeSeconds").toDouble(), 0);
    EXPECT_EQ(row.value("rawLength").toInt(), 29);
    const QJsonObject diagnostics =
        QJsonDocument::fromJson(testsupport::readAll(LXRecordingDiagnosticsFileURL()))
            .array()
            .last()
            .toObject();
    EXPECT_EQ(diagnostics.value("recordingId").toString(), history->records().front().sessionIdentifier());
    for (const char *stamp : {"local_capture_started_at", "first_partial_transcript_at", "end_audio_sent_at",
                              "final_transcript_received_at"})
        EXPECT_TRUE(diagnostics.contains(stamp)) << stamp;

    // The poll steps still due change nothing: one delivery only.
    clock.advance(3);
    flush();
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(history->records().size(), 1);
}

// When the final result brings nothing, the running transcript is taken once the recognizer
// has been quiet long enough after the stop, and never later than 2.5 s after it.
TEST_F(OnDeviceDictationTest, FinalWaitFallsBackToTheRunningTranscript) {
    struct Case {
        const char *name;
        // Seconds before the stop of the last result before it; negative: none.
        double quietBeforeStop;
        // Results after the stop, every 0.3 s, this many.
        int resultsAfterStop;
        double takenAt;
        QString text;
    };
    const Case cases[] = {
        {"quiet for a second at the stop", 1.0, 0, 1.5, "hello there"},
        {"quiet only from the stop", 0.0, 0, 1.5, "hello there"},
        {"results keep coming", 0.0, 8, 2.5, "hello there again"},
        {"the last result 0.3 s after the stop", 0.0, 1, 1.5, "hello there again"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        setRawMode();
        makeController();
        controller->toggleRecording();
        speech.task()->deliver(said("hello there", 0.0, 1.0));
        flush();
        clock.advance(c.quietBeforeStop);
        controller->toggleRecording();
        for (int i = 1; i <= c.resultsAfterStop; ++i)
            speech.task()->play(clock, {{0.3 * i - 0.05, said("hello there again", 0.0, 1.5 + 0.1 * i)}});
        EXPECT_NEAR(secondsUntilTaken(3.0), c.takenAt, 1e-6);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(outcomes.front().finalText, c.text);
        EXPECT_TRUE(controller->lastTimingText().endsWith("转写结果：partial fallback"));
        EXPECT_TRUE(controller->lastTimingText().contains("润色：已跳过"));
        controller.reset();
    }
}

// A recognizer may call a result final while the user still speaks: that only marks the
// text; the dictation goes on until the stop.
TEST_F(OnDeviceDictationTest, FinalResultWhileSpeakingWaitsForTheStop) {
    setRawMode();
    makeController();
    controller->toggleRecording();
    speech.task()->deliver(said("first part", 0.0, 1.0, true));
    flush();
    clock.advance(3);
    flush();
    EXPECT_TRUE(controller->isCaptureRunning());
    EXPECT_TRUE(outcomes.empty());
    controller->toggleRecording();
    EXPECT_NEAR(secondsUntilTaken(3.0), 1.5, 1e-6);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().finalText, "first part");
    EXPECT_TRUE(controller->lastTimingText().endsWith("转写结果：final"));
}

TEST_F(OnDeviceDictationTest, NothingRecognisedEndsAfterTheLongestWait) {
    setRawMode();
    makeController();
    controller->toggleRecording();
    controller->toggleRecording();
    EXPECT_NEAR(secondsUntilTaken(3.0), 2.5, 1e-6);
    ASSERT_TRUE(waitForEnd());
    EXPECT_NE(outcomes.front().status, "completed");
    EXPECT_TRUE(history->records().empty() || history->records().front().rawTranscript().isEmpty());
}

TEST_F(OnDeviceDictationTest, RecognizerErrorWhileRecordingEndsTheDictation) {
    makeController();
    controller->toggleRecording();
    speech.task()->fail(platform::Error("speech", 3, "识别服务出错"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "failed");
    EXPECT_EQ(outcomes.front().errorMessage, "识别服务出错");
    EXPECT_TRUE(speech.task()->cancelled());
    EXPECT_FALSE(controller->isCaptureRunning());
    EXPECT_EQ(capsule->calls.back(), "error:识别服务出错");
}

TEST_F(OnDeviceDictationTest, CancelStopsTheRecognitionAndDropsItsResults) {
    makeController();
    controller->toggleRecording();
    auto task = speech.task();
    controller->cancelCurrentTask();
    EXPECT_TRUE(task->cancelled());
    EXPECT_FALSE(controller->isCaptureRunning());
    task->deliver(said("too late", 0.0, 1.0, true));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(live.isEmpty());
    EXPECT_EQ(outcomes.front().status, "cancelled");
}

TEST_F(OnDeviceDictationTest, StartIsRefusedWithTheRecognizersReason) {
    struct Case {
        const char *name;
        QString language;
        SpeechAuthorizationStatus status;
        bool available;
        QString message;
    };
    const QString settingsHint = "请在系统设置 > 隐私与安全性 > 语音识别 中允许 Brindlecove。";
    const Case cases[] = {
        {"Chinese by default", "", SpeechAuthorizationStatus::Authorized, true,
         "当前系统不支持 zh-CN 语音识别。"},
        {"unsupported locale", "ja-JP", SpeechAuthorizationStatus::Authorized, true,
         "当前系统不支持 ja-JP 语音识别。"},
        {"denied", "en-US", SpeechAuthorizationStatus::Denied, true, "语音识别权限不可用。" + settingsHint},
        {"restricted", "en-US", SpeechAuthorizationStatus::Restricted, true,
         "语音识别权限不可用。" + settingsHint},
        {"model missing", "en-US", SpeechAuthorizationStatus::Authorized, false,
         "macOS 语音识别当前不可用，请稍后再试，或切换到其他转写渠道。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        platform::Defaults::standard().set(LXLanguageDefaultsKey, c.language);
        speech.status = c.status;
        speech.available = c.available;
        makeController();
        controller->toggleRecording();
        EXPECT_FALSE(controller->isCaptureRunning());
        EXPECT_EQ(capsule->calls.value(capsule->calls.size() - 1), "error:" + c.message);
        EXPECT_TRUE(speech.tasks.empty());
    }
}

TEST_F(OnDeviceDictationTest, FirstUseWaitsForTheAuthorizationAnswer) {
    speech.status = SpeechAuthorizationStatus::NotDetermined;
    makeController();
    controller->toggleRecording();
    EXPECT_FALSE(controller->isCaptureRunning());
    ASSERT_TRUE(speech.pendingAuthorization);
    speech.status = SpeechAuthorizationStatus::Authorized;
    speech.pendingAuthorization(SpeechAuthorizationStatus::Authorized);
    flush();
    EXPECT_TRUE(controller->isCaptureRunning());
    controller->cancelCurrentTask();

    // A refusal ends the dictation; an answer after a cancel is dropped.
    speech.status = SpeechAuthorizationStatus::NotDetermined;
    controller->toggleRecording();
    speech.pendingAuthorization(SpeechAuthorizationStatus::Denied);
    flush();
    EXPECT_EQ(capsule->calls.back(),
              "error:语音识别权限被拒绝。请在系统设置 > 隐私与安全性 > 语音识别 中允许 Brindlecove。");
    controller->toggleRecording();
    controller->cancelCurrentTask();
    speech.pendingAuthorization(SpeechAuthorizationStatus::Authorized);
    flush();
    EXPECT_FALSE(controller->isCaptureRunning());
}

TEST(SpeechLocaleIdentifier, ChineseSpellingsMeanMainlandChinese) {
    const std::pair<QString, QString> cases[] = {{"zh", "zh-CN"}, {"CN", "zh-CN"},    {"Zh", "zh-CN"},
                                                 {"", "zh-CN"},   {"en-US", "en-US"}, {"zh-TW", "zh-TW"}};
    for (const auto &[stored, locale] : cases) {
        platform::Defaults::standard().set(LXLanguageDefaultsKey, stored);
        EXPECT_EQ(LXSpeechLocaleIdentifier(), locale) << stored.toStdString();
    }
}

} // namespace
