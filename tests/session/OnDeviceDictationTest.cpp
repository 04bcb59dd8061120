#include "DictationControllerFixture.h"
#include "session/LXOnDeviceDictation.h"
#include "support/FileAccess.h"
#include "support/ScriptedSpeechRecognizer.h"

#include <QJsonArray>
#include <QThread>

#include <atomic>
#include <vector>

namespace {

using platform::SpeechAuthorizationStatus;
using platform::SpeechRecognitionResult;
using sessiontest::DictationFixture;
using sessiontest::ToneInput;

SpeechRecognitionResult said(const QString &text, double start, double end, bool isFinal = false) {
    return {text, {{text, start, end - start}}, isFinal};
}

// Dictation through the on-device recognizer: the shared fixture's doubles with the scripted
// recognizer, half a second of microphone tone and a polisher the test can hold.
class OnDeviceDictationTest : public DictationFixture {
protected:
    void SetUp() override {
        DictationFixture::SetUp();
        auto &d = platform::Defaults::standard();
        d.set(LXTranscribeProviderDefaultsKey, "apple-speech");
        d.set(LXLanguageDefaultsKey, "en-US");
        speechRecognizers = speech.factory();
        polish = [this](const QString &text, const QString &, platform::Error *) {
            // Held while the test asks, at most a few seconds.
            for (int i = 0; i < 500 && holdPolish; ++i)
                QThread::msleep(10);
            return text + ".";
        };
    }

    void makeController() {
        DictationFixture::makeController([] { return std::make_unique<ToneInput>(false, 0.5); });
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
    void setRawMode() { platform::Defaults::standard().set(LXRawTranscriptOnlyDefaultsKey, true); }

    testsupport::ScriptedSpeech speech;
    QStringList live;
    std::atomic<bool> holdPolish = false;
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
    EXPECT_EQ(capsule->calls, QStringList({"recording:0", "processing:polishing"}));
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
    EXPECT_TRUE(controller->lastTimingText().endsWith("转写模型：本机识别 (en-US)\n润色模型：gpt-4o-mini\n"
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

// A language the recognizer cannot serve is a setup fault like a missing key: the models page
// opens on the recognizer's provider. The other refusals are not fixed there.
TEST_F(OnDeviceDictationTest, StartIsRefusedWithTheRecognizersReason) {
    struct Case {
        const char *name;
        QString language;
        SpeechAuthorizationStatus status;
        bool available;
        QString message;
        std::vector<LXModelsPageField> modelsPageOpenedOn;
    };
    const QString settingsHint = "请允许 Brindlecove 使用语音识别，或切换到其他转写渠道。";
    const std::vector<LXModelsPageField> provider{LXModelsPageField::TranscribeProvider};
    const Case cases[] = {
        {"Chinese by default", "", SpeechAuthorizationStatus::Authorized, true,
         "当前系统不支持 zh-CN 语音识别。", provider},
        {"unsupported locale", "ja-JP", SpeechAuthorizationStatus::Authorized, true,
         "当前系统不支持 ja-JP 语音识别。", provider},
        {"denied",
         "en-US",
         SpeechAuthorizationStatus::Denied,
         true,
         "语音识别权限不可用。" + settingsHint,
         {}},
        {"restricted",
         "en-US",
         SpeechAuthorizationStatus::Restricted,
         true,
         "语音识别权限不可用。" + settingsHint,
         {}},
        {"model missing",
         "en-US",
         SpeechAuthorizationStatus::Authorized,
         false,
         "本机语音识别当前不可用：请安装 pocketsphinx-en-us，或切换到其他转写渠道。",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        shell->modelsFieldsShown.clear();
        platform::Defaults::standard().set(LXLanguageDefaultsKey, c.language);
        speech.status = c.status;
        speech.available = c.available;
        makeController();
        controller->toggleRecording();
        EXPECT_FALSE(controller->isCaptureRunning());
        EXPECT_EQ(capsule->calls.value(capsule->calls.size() - 1), "error:" + c.message);
        // Compared as vectors: comparing two empty QLists of enums hands memcmp a null pointer.
        const QList<LXModelsPageField> &shown = shell->modelsFieldsShown;
        EXPECT_EQ(std::vector<LXModelsPageField>(shown.cbegin(), shown.cend()), c.modelsPageOpenedOn);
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
              "error:语音识别权限被拒绝。请允许 Brindlecove 使用语音识别，或切换到其他转写渠道。");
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
