/*
 * Drives the dictation controller fixture through cancels at different points: while recording,
 * while transcribing, while a local engine is still starting, and after a failed transcription. It
 * also covers the program ending mid-dictation. Each test checks what survives: outcomes, history
 * records, metrics rows, recovery tasks, and recordings left in the temporary root or the recovery
 * directory. It also reads the last "outcome" written to the diagnostics file, which SetUp deletes
 * first so only this test's entries are seen.
 */
#include "session/DictationControllerFixture.h"

#include "support/FileAccess.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace sessiontest;

// Returns an empty string when the file has no entries or does not parse as a JSON array, since
// array() of a failed parse is empty.
QString lastDiagnosticsOutcome() {
    const QJsonArray entries =
        QJsonDocument::fromJson(testsupport::readAll(LXRecordingDiagnosticsFileURL())).array();
    return entries.isEmpty() ? QString() : entries.last().toObject().value("outcome").toString();
}

// A local engine still starting: its answer comes when the test gives it.
class StartingEngines final : public LXDictationLocalEngines {
public:
    // The completion is only stored, never called. The engine stays "starting" until the test
    // calls pending itself, which lets a cancel land before the engine answers.
    void ensureLocalAService(Completion completion) override { pending = std::move(completion); }
    Completion pending;
};

class DictationCancelTest : public DictationFixture {
protected:
    void SetUp() override {
        DictationFixture::SetUp();
        QFile::remove(LXRecordingDiagnosticsFileURL());
    }
    // Temporary recordings are matched by name pattern in the private temporary root. Staged
    // recordings are any .wav in the recovery directory.
    QStringList temporaryRecordings() const {
        return QDir(platform::privateTemporaryRoot()).entryList({"brindlecove-*.wav"});
    }
    QStringList stagedRecordings() const { return QDir(recovery->directoryPath()).entryList({"*.wav"}); }
    // The 300 ms delay keeps the controller processing, so a cancel issued right after stopping
    // reaches the transcribing stage rather than a finished one.
    void holdTranscription() {
        transcription.setHandler([](const fakes::TranscriptionUpload &) {
            auto response = fakes::respond(200, R"({"text":"你好世界"})");
            response.delayMilliseconds = 300;
            return response;
        });
    }
};

// Each case reruns SetUp and makes a fresh controller, so the two cases do not share outcomes,
// files or diagnostics.
TEST_F(DictationCancelTest, CancelWhileRecordingOrProcessingEndsTheDictationAndLeavesNoAudio) {
    struct Case {
        const char *name;
        bool stopFirst;
        qsizetype metricsRows;
    };
    // Only a stopped recording has begun its metrics row.
    const Case cases[] = {{"recording", false, 0}, {"transcribing", true, 1}};
    holdTranscription();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        outcomes.clear();
        makeController();
        controller->toggleRecording();
        const QString identifier = controller->activeSession().identifierString();
        if (c.stopFirst) {
            controller->toggleRecording();
            ASSERT_TRUE(controller->isProcessing());
            // The recording was staged for a retry that a cancel does not want.
            ASSERT_EQ(stagedRecordings().size(), 1);
        }
        controller->cancelCurrentTask();

        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes.front().status, "cancelled");
        EXPECT_EQ(controller->coordinator()->state(), LXPipelineState::Cancelled);
        EXPECT_FALSE(controller->isCaptureRunning());
        EXPECT_FALSE(controller->isProcessing());
        EXPECT_EQ(capsule->calls.last(), "cancelled");
        EXPECT_FALSE(shell->escapeRegistered);
        EXPECT_EQ(history->records().front().sessionIdentifier(), identifier);
        EXPECT_EQ(history->records().front().status(), LXHistoryStatusCancelled);
        const QVariantList rows = LXLoadMetricsRecords();
        ASSERT_EQ(rows.size(), c.metricsRows);
        if (c.metricsRows) {
            EXPECT_EQ(rows.last().toMap().value("status").toString(), "取消");
        }
        EXPECT_FALSE(recovery->taskForSessionIdentifier(identifier));
        EXPECT_TRUE(stagedRecordings().isEmpty());
        EXPECT_TRUE(temporaryRecordings().isEmpty());
        // A cancel with a history record ends through the metrics handler, which names it so.
        EXPECT_EQ(lastDiagnosticsOutcome(), "cancelled");
    }
    // Whatever the cancelled transcription still answers changes nothing; a new dictation starts.
    QThread::msleep(400);
    // The 400 ms sleep outlasts the 300 ms response delay. processEvents then delivers any late
    // transcription answer, which must add no second outcome.
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes.size(), 1u);
    controller->toggleRecording();
    EXPECT_TRUE(controller->isCaptureRunning());
    controller->cancelCurrentTask();
}

// Selecting the local provider makes recording wait on StartingEngines. The cancel comes before
// any capture starts, so no history record exists and diagnostics say "user_cancelled" rather than
// "cancelled".
TEST_F(DictationCancelTest, CancelWhileTheLocalEngineStartsIsAPlainCancel) {
    platform::Defaults::standard().set(LXTranscribeProviderDefaultsKey, "lx-local-a");
    auto starting = std::make_shared<StartingEngines>();
    engines = starting;
    makeController();
    controller->toggleRecording();
    ASSERT_TRUE(starting->pending);
    controller->cancelCurrentTask();
    EXPECT_EQ(controller->coordinator()->state(), LXPipelineState::Cancelled);
    EXPECT_TRUE(history->records().isEmpty());
    EXPECT_EQ(lastDiagnosticsOutcome(), "user_cancelled");
    // The engine that answers afterwards finds its dictation gone.
    starting->pending(true, std::nullopt);
    EXPECT_EQ(capturesStarted, 0);
    EXPECT_FALSE(controller->isCaptureRunning());
}

// Dropping the next two requests makes the transcription fail, so the dictation ends with a
// pending retry action and a recovery task.
TEST_F(DictationCancelTest, CancelLeavesAFailedDictationRetryable) {
    makeController();
    transcription.dropNextRequests(2);
    controller->toggleRecording();
    const QString identifier = controller->activeSession().identifierString();
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(capsule->pendingAction);

    // Escape while "重试" is offered only takes the offer away.
    const qsizetype callsBefore = capsule->calls.size();
    controller->cancelCurrentTask();
    EXPECT_FALSE(capsule->pendingAction);
    EXPECT_FALSE(shell->escapeRegistered);
    EXPECT_EQ(capsule->calls.size(), callsBefore);
    ASSERT_TRUE(recovery->taskForSessionIdentifier(identifier));

    // A retry cancelled while it transcribes keeps the task for the history.
    holdTranscription();
    // The retry is looked up by session identifier. Under holdTranscription it is still
    // transcribing when cancelled, so the task keeps its TranscriptionFailed stage and audio file.
    controller->retryRecoveryNotification({{"sessionIdentifier", identifier}});
    ASSERT_TRUE(controller->isProcessing());
    controller->cancelCurrentTask();
    const auto task = recovery->taskForSessionIdentifier(identifier);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->stage, LXRecoveryStageTranscriptionFailed);
    EXPECT_TRUE(QFileInfo(task->audioPath).isFile());
    EXPECT_EQ(history->records().front().status(), LXHistoryStatusCancelled);
}

// Finishing with nothing recording starts no capture, and finishing again while transcribing
// leaves the state at Transcribing. Of the two cancels, only the first adds an outcome, yet the
// capsule is told "cancelled" both times, and one history record results.
TEST_F(DictationCancelTest, FinishStopsOnlyARunningRecordingAndCancelRepeatsHarmlessly) {
    holdTranscription();
    makeController();
    controller->finishRecordingFromHUD();
    EXPECT_EQ(capturesStarted, 0);
    controller->toggleRecording();
    controller->finishRecordingFromHUD();
    ASSERT_TRUE(controller->isProcessing());
    controller->finishRecordingFromHUD();
    EXPECT_TRUE(controller->isProcessing());
    EXPECT_EQ(controller->coordinator()->state(), LXPipelineState::Transcribing);

    controller->cancelCurrentTask();
    controller->cancelCurrentTask();
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(capsule->calls.filter("cancelled").size(), 2);
    EXPECT_EQ(history->records().size(), 1);
}

TEST_F(DictationCancelTest, TheProgramEndingMidDictationKeepsTheStagedRecordingForTheNextLaunch) {
    holdTranscription();
    makeController();
    controller->toggleRecording();
    const QString identifier = controller->activeSession().identifierString();
    controller->toggleRecording();
    ASSERT_TRUE(controller->isProcessing());
    // Termination removes the temporary recording but leaves the staged copy and its recovery task
    // on disk.
    controller->tearDownForTermination();
    EXPECT_EQ(lastDiagnosticsOutcome(), "application_terminated");
    EXPECT_TRUE(temporaryRecordings().isEmpty());

    // What the next launch finds, whether this one ended in order or was killed.
    LXRecoveryTaskStore nextLaunch(recovery->directoryPath());
    const auto task = nextLaunch.taskForSessionIdentifier(identifier);
    ASSERT_TRUE(task);
    EXPECT_TRUE(QFileInfo(task->audioPath).isFile());
}

// Each traced event is marked when the diagnostics file already holds an outcome at that moment.
// The expected trace requires the Cancelled state before diagnostics are written, and the hosted
// task's finish after them.
TEST_F(DictationCancelTest, TheProgramEndingCancelsTheSessionBeforeItsDiagnosticsAndEndsAHostedTask) {
    auto account = std::make_shared<MemberAccount>();
    membership = account;
    makeController();
    QStringList trace;
    const auto note = [&trace](const QString &event) {
        trace << event + (lastDiagnosticsOutcome().isEmpty() ? "" : " after diagnostics");
    };
    controller->coordinator()->setStateChangeHandler([&](const LXPipelineSession &, LXPipelineState state) {
        if (state == LXPipelineState::Cancelled)
            note("cancelled");
    });
    account->onFinish = [&] { note("hosted task finished"); };
    controller->toggleRecording();
    const QString identifier = controller->activeSession().identifierString();
    ASSERT_EQ(capturesStarted, 1);

    controller->tearDownForTermination();
    EXPECT_EQ(trace, QStringList({"cancelled", "hosted task finished after diagnostics"}));
    EXPECT_EQ(lastDiagnosticsOutcome(), "application_terminated");
    EXPECT_EQ(account->finished, QStringList({identifier}));
}

} // namespace
