/*
 * Tests of recovering a failed dictation. A fixture subclass dictates once; the tests break
 * transcription or polishing on the fake servers and then check the recovery task that is kept,
 * the capsule's retry offer and what a retry sends. The capsule offers a single retry through
 * pendingAction, while the history's retryRecoveryNotification can retry for as long as the task
 * exists. A retry after a transcription failure resends the kept recording, and one after a polish
 * failure resends only the kept raw transcript. A successful retry removes the task and its audio
 * file.
 */
#include "session/DictationControllerFixture.h"

#include <QFileInfo>

namespace {

using namespace sessiontest;

// The packets of an Ogg stream without the page headers, whose stream serial is chosen
// anew for every encoding.
QByteArray oggPackets(const QByteArray &ogg) {
    // Walks the stream page by page. Each Ogg page has a 27-byte header whose byte at offset 26
    // holds the number of lacing values; that many segment lengths follow, and then the payload.
    QByteArray packets;
    qsizetype at = 0;
    // Stops at the first position that lacks the capture pattern or has too few bytes left for a
    // header.
    while (at + 27 <= ogg.size() && ogg.mid(at, 4) == "OggS") {
        const int segments = quint8(ogg[at + 26]);
        qsizetype length = 0;
        for (int i = 0; i < segments; ++i)
            length += quint8(ogg[at + 27 + i]);
        packets += ogg.mid(at + 27 + segments, length);
        at += 27 + segments + length;
    }
    // Leftover bytes that do not form a whole page, or a page whose declared length runs past the
    // end, leave at unequal to the size. In that case the result is empty, which the retry test
    // rejects before it compares packets.
    return at == ogg.size() ? packets : QByteArray();
}

// Adds three helpers to the shared dictation fixture: one that runs a single dictation, one that
// presses the capsule's retry, and a view of the recovery folder's WAV files.
class DictationRecoveryTest : public DictationFixture {
protected:
    // One dictation through the toggle; its session identifier.
    QString dictate() {
        controller->toggleRecording();
        // Read while recording; the second toggle ends this session.
        const QString identifier = controller->activeSession().identifierString();
        controller->toggleRecording();
        EXPECT_TRUE(waitForEnd());
        return identifier;
    }
    // Presses the capsule's action as the capsule does: the offer goes away with the press.
    void pressCapsuleAction() {
        ASSERT_TRUE(capsule->pendingAction);
        // Taken and cleared before it runs, so any offer set during the retry is a new one.
        // Clearing outcomes lets waitForEnd and outcomes.front() see the retry's result.
        const auto action = std::exchange(capsule->pendingAction, {});
        outcomes.clear();
        action();
    }
    // Only WAV files count; an empty list means every kept recording has been removed.
    QStringList recoveryFolder() const { return QDir(recovery->directoryPath()).entryList({"*.wav"}); }
};

TEST_F(DictationRecoveryTest, NetworkDropWhileTranscribingKeepsTheRecordingAndTheCapsuleRetrySucceeds) {
    makeController();
    // Only the first transcription request fails, as a dropped connection; later requests succeed.
    transcription.dropNextRequests(1);
    const QString identifier = dictate();

    EXPECT_EQ(outcomes.front().status, "failed");
    const auto task = recovery->taskForSessionIdentifier(identifier);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->stage, LXRecoveryStageTranscriptionFailed);
    EXPECT_EQ(task->causeMessage, "转写时网络中断");
    EXPECT_EQ(task->sceneLabel, controller->recordingContextApplicationName());
    ASSERT_TRUE(QFileInfo(task->audioPath).isFile());
    EXPECT_EQ(capsule->calls.last(), "action:转写时网络中断/重试");
    // The escape key is registered while the retry offer is shown, and it is released once the
    // offer is resolved, as the last check shows.
    EXPECT_TRUE(shell->escapeRegistered);
    ASSERT_EQ(history->records().size(), 1);
    EXPECT_EQ(LXLoadMetricsRecords().last().toMap().value("status").toString(), "失败");
    // Nothing in the temporary folder still holds the recording: the recovery copy does.
    EXPECT_TRUE(QDir(platform::privateTemporaryRoot()).entryList({"brindlecove-*.wav"}).isEmpty());

    pressCapsuleAction();
    // The retry starts at once, back in the transcription stage.
    EXPECT_TRUE(controller->isProcessing());
    EXPECT_EQ(capsule->calls.last(), "processing:transcribing");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    EXPECT_EQ(outcomes.front().finalText, "你好，世界。");
    // Exactly one new request, carrying the very recording the dropped one carried.
    ASSERT_EQ(transcription.requests().size(), 2);
    ASSERT_EQ(transcription.uploads().size(), 1);
    const QByteArray audio = transcription.uploads().front().part("file")->data;
    EXPECT_GT(audio.size(), 1000);
    const auto dropped = transcription.requests().front();
    const auto droppedParts =
        fakes::parseMultipart(dropped.body, fakes::multipartBoundary(dropped.header("Content-Type")));
    ASSERT_TRUE(droppedParts);
    const auto droppedFile =
        std::find_if(droppedParts->cbegin(), droppedParts->cend(),
                     [](const fakes::MultipartPart &part) { return part.name == "file"; });
    ASSERT_NE(droppedFile, droppedParts->cend());
    EXPECT_FALSE(oggPackets(audio).isEmpty());
    // Packets are compared rather than whole files because the page headers differ between
    // encodings; equal packets mean the retry sent the same recording.
    EXPECT_EQ(oggPackets(droppedFile->data), oggPackets(audio));
    // Polishing ran once, and only on the successful retry.
    EXPECT_EQ(chat.requests().size(), 1);

    const auto records = history->records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().sessionIdentifier(), identifier);
    EXPECT_EQ(records.front().finalText(), "你好，世界。");
    EXPECT_EQ(records.front().rawTranscript(), "你好世界");
    EXPECT_FALSE(recovery->taskForSessionIdentifier(identifier));
    // The task's audio file is deleted when the task ends.
    EXPECT_FALSE(QFile::exists(task->audioPath));
    EXPECT_FALSE(shell->escapeRegistered);
}

TEST_F(DictationRecoveryTest, TheCapsuleRetriesOnceWhileTheHistoryRetriesAsLongAsTheTaskLasts) {
    makeController();
    // Both the first attempt and the capsule retry fail.
    transcription.dropNextRequests(2);
    const QString identifier = dictate();
    // Kept so the test can show that a pressed offer works only once.
    const auto staleOffer = capsule->pendingAction;
    pressCapsuleAction();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "failed");
    // The second failure shows its error without a second offer; the task waits for the history.
    EXPECT_FALSE(capsule->pendingAction);
    EXPECT_TRUE(capsule->calls.last().startsWith("error:")) << capsule->calls.last().toStdString();
    const auto task = recovery->taskForSessionIdentifier(identifier);
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->capsuleRetryUsed);
    EXPECT_TRUE(QFileInfo(task->audioPath).isFile());

    // Calling the old offer again starts nothing and sends no new request.
    staleOffer();
    EXPECT_FALSE(controller->isProcessing());
    EXPECT_EQ(transcription.requests().size(), 2);

    outcomes.clear();
    // The history's retry is keyed by session identifier, and it still works after the capsule's
    // single retry has been used.
    controller->retryRecoveryNotification({{"sessionIdentifier", identifier}});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "completed");
    EXPECT_EQ(transcription.requests().size(), 3);
    EXPECT_FALSE(recovery->taskForSessionIdentifier(identifier));
}

TEST_F(DictationRecoveryTest, APolishFailureRetriesThePolishFromTheKeptTranscript) {
    // Each case breaks the chat service in one way for one request and gives the cause the capsule
    // should show.
    struct Case {
        const char *name;
        std::function<void(fakes::FakeChatCompletions &)> breakOnce;
        QString cause;
    };
    const Case cases[] = {
        {"connection dropped", [](fakes::FakeChatCompletions &c) { c.dropNextRequests(1); },
         "润色时网络中断"},
        {"service unavailable",
         [](fakes::FakeChatCompletions &c) { c.replyWith(fakes::respond(503, R"({"error":"busy"})")); },
         "润色暂时中断"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        chat.replyWithContent("你好，世界。");
        c.breakOnce(chat);
        makeController();
        // Counted before the dictation because the fakes persist across cases, while a new
        // controller is made each time.
        const qsizetype uploadsBefore = transcription.uploads().size();
        const qsizetype chatsBefore = chat.requests().size();
        const QString identifier = dictate();
        const auto task = recovery->taskForSessionIdentifier(identifier);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->stage, LXRecoveryStagePolishFailed);
        EXPECT_EQ(task->rawTranscript, "你好世界");
        EXPECT_EQ(capsule->calls.last(), "action:" + c.cause + "/重试");

        // Reset so that the retry's polish returns this text, whichever way the service was
        // broken.
        chat.replyWithContent("你好，世界。");
        pressCapsuleAction();
        EXPECT_EQ(capsule->calls.last(), "processing:polishing");
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
        EXPECT_EQ(outcomes.front().finalText, "你好，世界。");
        EXPECT_EQ(transcription.uploads().size(), uploadsBefore + 1); // never transcribed again
        // Two chat requests: the failed polish and the retry.
        EXPECT_EQ(chat.requests().size(), chatsBefore + 2);
        // The retry's polish body carries the kept raw transcript.
        EXPECT_TRUE(QJsonDocument(chat.lastBody()).toJson().contains("你好世界"));
        EXPECT_FALSE(recovery->taskForSessionIdentifier(identifier));
    }
}

TEST_F(DictationRecoveryTest, AFailureTheUserMustFixOffersNoCapsuleRetryButKeepsTheRecordingForTheHistory) {
    makeController();
    // Every upload is rejected with 401 until the handler is replaced further down.
    transcription.setHandler(
        [](const fakes::TranscriptionUpload &) { return fakes::respond(401, R"({"error":"invalid key"})"); });
    const QString identifier = dictate();
    EXPECT_EQ(outcomes.front().status, "failed");
    EXPECT_FALSE(capsule->pendingAction);
    EXPECT_TRUE(capsule->calls.last().startsWith("error:")) << capsule->calls.last().toStdString();
    EXPECT_FALSE(shell->escapeRegistered);
    const auto task = recovery->taskForSessionIdentifier(identifier);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->stage, LXRecoveryStageTranscriptionFailed);
    ASSERT_TRUE(QFileInfo(task->audioPath).isFile());

    // The user fixes the key; the history's retry sends the kept recording once.
    transcription.setHandler(
        [](const fakes::TranscriptionUpload &) { return fakes::respond(200, R"({"text":"你好世界"})"); });
    outcomes.clear();
    controller->retryRecoveryNotification({{"sessionIdentifier", identifier}});
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    EXPECT_EQ(transcription.requests().size(), 2);
    EXPECT_FALSE(recovery->taskForSessionIdentifier(identifier));
    // The recovery WAV is removed as well once the retried task finishes.
    EXPECT_TRUE(recoveryFolder().isEmpty());
}

TEST_F(DictationRecoveryTest, ARetryWhoseRecordingIsGoneTellsTheUserAndEndsTheTask) {
    makeController();
    transcription.dropNextRequests(1);
    const QString identifier = dictate();
    const auto task = recovery->taskForSessionIdentifier(identifier);
    ASSERT_TRUE(task);
    // Deleting the kept audio stands for a recording lost between the failure and the retry.
    ASSERT_TRUE(QFile::remove(task->audioPath));
    pressCapsuleAction();
    // Exactly one outcome, available without waiting, because the retry fails before any request
    // is sent.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, "failed");
    EXPECT_EQ(capsule->calls.last(), "error:恢复录音已失效，请重新录音。");
    EXPECT_FALSE(recovery->taskForSessionIdentifier(identifier));
    // Only the original dropped request exists; nothing was sent for the retry.
    EXPECT_EQ(transcription.requests().size(), 1);
}

TEST_F(DictationRecoveryTest, ARetryWaitsForNoDictation) {
    makeController();
    transcription.dropNextRequests(1);
    const QString identifier = dictate();
    // Starts a new dictation so that the retry request arrives while recording.
    controller->toggleRecording();
    ASSERT_TRUE(controller->isCaptureRunning());
    const LXPipelineSession recording = controller->activeSession();
    controller->retryRecoveryNotification({{"sessionIdentifier", identifier}});
    // The request is ignored, and the session and state remain those of the recording.
    EXPECT_EQ(controller->activeSession(), recording);
    EXPECT_EQ(controller->coordinator()->state(), LXPipelineState::Recording);
    controller->cancelCurrentTask();
    // The ignored request used up nothing: the capsule's retry is still there.
    EXPECT_FALSE(recovery->taskForSessionIdentifier(identifier)->capsuleRetryUsed);
}

TEST_F(DictationRecoveryTest, AMemberRetryOfAPolishAsksForTheRetryKindAndLabelsTheHistory) {
    // The transcription key is removed and the on-device provider is chosen; the member account
    // double records every prepare, transcribe and polish call by session identifier.
    ASSERT_TRUE(LXCredentialStore::sharedStore().removeCredentialForProvider(
        "openai", LXProviderCredentialPurposeTranscribe));
    platform::Defaults::standard().set(LXTranscribeProviderDefaultsKey, "apple-speech");
    auto account = std::make_shared<MemberAccount>();
    membership = account;
    // The first polish fails with a transport error, which the capsule offers to retry.
    account->polishError = platform::Error(platform::http::transportErrorDomain(), -1005, "连接已断开");
    makeController();
    const QString identifier = dictate();
    ASSERT_TRUE(recovery->taskForSessionIdentifier(identifier));
    // Cleared so that the retry's polish succeeds.
    account->polishError.reset();
    pressCapsuleAction();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "completed");
    // Prepared twice, first for the full run and then for a retry of the polish alone;
    // transcription ran only once.
    EXPECT_EQ(account->prepared, QStringList({identifier + "/full", identifier + "/retry_polish"}));
    EXPECT_EQ(account->transcribed, QStringList({identifier}));
    EXPECT_EQ(account->polished, QStringList({identifier, identifier}));
    EXPECT_EQ(history->records().front().polishProvider(), "Brindlecove 会员");
    EXPECT_EQ(history->records().front().polishModel(), "会员润色");
}

} // namespace
