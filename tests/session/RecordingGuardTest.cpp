/*
 * Drives a dictation controller from the shared fixture, with a fed microphone and a test clock,
 * to exercise the recording guard. It covers the no-speech timeout that cancels and deletes, the
 * length limit with its per-second countdown, the continuous-silence warning that speech
 * withdraws, and the diagnostics entry each recording leaves. SetUp starts a recording, so every
 * test begins with capture running. The helpers push audio and then process events, so the guard's
 * results reach the main thread before the next assertion. The capsule's call log records what was
 * shown, and prefix filters over it check the messages.
 */
#include "session/DictationControllerFixture.h"

#include "support/FileAccess.h"

#include <QRegularExpression>

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace sessiontest;

QJsonArray diagnosticsEntries() {
    return QJsonDocument::fromJson(testsupport::readAll(LXRecordingDiagnosticsFileURL())).array();
}

class RecordingGuardTest : public DictationFixture {
protected:
    // The fixture's SetUp runs first. The diagnostics file is removed next, so only this test's
    // entries count. Recording is then started on the fed controller. The identifier is kept to
    // match the entry's recordingId.
    void SetUp() override {
        DictationFixture::SetUp();
        QFile::remove(LXRecordingDiagnosticsFileURL());
        microphone = makeFedController();
        controller->toggleRecording();
        ASSERT_TRUE(controller->isCaptureRunning());
        identifier = controller->activeSession().identifierString();
    }

    // The user speaks for a moment into the running microphone; what the guard made of it
    // reaches the main thread.
    void speak() {
        // speak returns at once after a stop, so talkFor can keep running past the point where the
        // guard ended the recording.
        if (!controller->isCaptureRunning())
            return;
        // 0.3 s of audio flagged as speech. processEvents delivers the guard's verdict before the
        // caller checks anything.
        microphone->push(0.3, true);
        QCoreApplication::processEvents();
    }
    // After the start cue, a second of the room for the guard to learn its level, then words.
    void startSpeaking() {
        // The clock moves 1 s, then 1 s of non-speech audio is pushed before the first words.
        clock.advance(1.0);
        microphone->push(1.0, false);
        speak();
    }
    // Time passes with the user speaking briefly every ten seconds.
    void talkFor(double seconds) {
        // Time is taken in steps of at most 10 s, with speech after each step. For example,
        // talkFor(539) makes 53 steps of 10 s and one of 9 s, and the speech keeps the silence
        // guard from firing.
        for (double passed = 0; passed < seconds; passed += 10) {
            clock.advance(std::min(10.0, seconds - passed));
            speak();
        }
    }
    QStringList shown(const QString &prefix) const {
        // The prefix goes into the pattern unescaped, so any regex characters in it act as syntax.
        return capsule->calls.filter(QRegularExpression("^" + prefix));
    }

    FedInput *microphone = nullptr;
    QString identifier;
};

TEST_F(RecordingGuardTest, SilenceUntilTheNoSpeechTimeoutCancelsAndDeletesTheRecording) {
    // Only non-speech audio arrives. After 6.9 s capture still runs, and after 7.1 s it has
    // stopped, so the timeout lies between the two.
    microphone->push(1.0, false);
    clock.advance(6.9);
    EXPECT_TRUE(controller->isCaptureRunning());
    clock.advance(0.2);
    EXPECT_FALSE(controller->isCaptureRunning());
    EXPECT_EQ(capsule->calls.last(), "result:未检测到语音");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, "cancelled");
    EXPECT_EQ(history->records().front().status(), "没有声音");
    EXPECT_FALSE(shell->escapeRegistered);
    EXPECT_TRUE(transcription.requests().isEmpty());
    EXPECT_TRUE(LXLoadMetricsRecords().isEmpty());
    // A cancel for silence leaves no transcription request, no metrics record and no temporary wav
    // file.
    EXPECT_TRUE(QDir(platform::privateTemporaryRoot()).entryList({"brindlecove-*.wav"}).isEmpty());

    // One entry, saying why, although the cancel passed through the metrics handler; the
    // program ending afterwards writes no second one.
    controller->tearDownForTermination();
    const QJsonArray entries = diagnosticsEntries();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    EXPECT_EQ(entry.value("outcome").toString(), "no_speech_cancelled");
    EXPECT_EQ(entry.value("recordingId").toString(), identifier);
    EXPECT_TRUE(entry.value("cancelled_for_no_speech").toBool());
    EXPECT_FALSE(entry.value("has_detected_speech").toBool());
    EXPECT_TRUE(entry.contains("no_speech_cancelled_at"));
    EXPECT_EQ(entry.value("local_audio_frame_count").toInt(), 47); // one second of 1024-frame buffers
    // The clock has advanced 7.1 s since capture started.
    EXPECT_GT(entry.value("local_capture_seconds").toDouble(), 7.0);
}

TEST_F(RecordingGuardTest, TheLengthLimitCountsDownOncePerSecondAndStopsTheRecordingForProcessing) {
    startSpeaking();
    // startSpeaking advances the clock 1 s, so 540 s have now passed with no result line shown.
    talkFor(539);
    EXPECT_TRUE(shown("result:").isEmpty());
    // 61 more seconds bring the clock to 601 s. In that span exactly 60 countdown lines appear,
    // from 60 down to 1, and then the stop.
    talkFor(61);
    ASSERT_FALSE(controller->isCaptureRunning());

    const QStringList countdown = shown("result:录音将在 ");
    ASSERT_EQ(countdown.size(), 60);
    EXPECT_EQ(countdown.first(), "result:录音将在 60 秒后达到时长上限并自动结束");
    EXPECT_EQ(countdown.last(), "result:录音将在 1 秒后达到时长上限并自动结束");
    const qsizetype processing = capsule->calls.indexOf("processing:transcribing");
    ASSERT_GE(processing, 0);
    // The line right after the transcribing state must tell the user that the recording ended by
    // itself.
    EXPECT_EQ(capsule->calls.value(processing + 1), "result:录音已自动结束，正在生成结果");

    ASSERT_TRUE(waitForEnd());
    // The stream output prints the error message when the status is not "completed".
    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    EXPECT_EQ(transcription.uploads().size(), 1);
    const QJsonObject entry = diagnosticsEntries().last().toObject();
    EXPECT_EQ(entry.value("outcome").toString(), "completed");
    EXPECT_TRUE(entry.value("has_detected_speech").toBool());
    EXPECT_TRUE(entry.value("stopped_for_hard_limit").toBool());
    // The guard stopped it, not the user.
    EXPECT_TRUE(entry.contains("recording_stop_requested_at"));
    EXPECT_FALSE(entry.contains("shortcut_released_at"));
    EXPECT_EQ(history->records().front().status(), LXHistoryStatusCompleted);
}

TEST_F(RecordingGuardTest, SpeechEndsTheSilenceCountdownAndLongSilenceStopsTheRecording) {
    startSpeaking();
    // 240.5 s without speech brings up the 60-second warning.
    clock.advance(240.5);
    EXPECT_EQ(shown("result:").value(0), "result:录音将在 60 秒后自动结束，继续说话可取消自动结束");
    // Speech withdraws the warning, and the capsule returns to the recording presentation.
    speak();
    EXPECT_EQ(capsule->calls.last(), "recording-presentation");
    // A later warning counts down from the start again.
    clock.advance(240.5);
    EXPECT_EQ(shown("result:").last(), "result:录音将在 60 秒后自动结束，继续说话可取消自动结束");
    // After the second warning, 60 more silent seconds stop the recording and send it on for
    // processing.
    clock.advance(60);
    EXPECT_FALSE(controller->isCaptureRunning());
    EXPECT_EQ(capsule->calls.last(), "result:录音已自动结束，正在生成结果");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "completed");
    const QJsonObject entry = diagnosticsEntries().last().toObject();
    EXPECT_TRUE(entry.value("stopped_for_continuous_silence").toBool());
    EXPECT_TRUE(entry.contains("continuous_silence_warning_at"));
}

TEST_F(RecordingGuardTest, AUserStopStampsTheReleaseAndADiagnosticsEntryPerRecording) {
    startSpeaking();
    clock.advance(2.0);
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    controller->tearDownForTermination();
    const QJsonArray entries = diagnosticsEntries();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    EXPECT_EQ(entry.value("outcome").toString(), "completed");
    EXPECT_EQ(entry.value("shortcut_released_at").toDouble(),
              entry.value("recording_stop_requested_at").toDouble());
    EXPECT_TRUE(entry.contains("final_transcript_received_at"));
    EXPECT_TRUE(entry.contains("vad_speech_detected_at"));
    // The default start-cue suppression of 0.75 s is recorded in the entry.
    EXPECT_EQ(entry.value("start_sound_suppression_seconds").toDouble(), 0.75);
    EXPECT_EQ(entry.value("terminal").toBool(), true);
}

} // namespace
