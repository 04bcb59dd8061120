/*
 * Drives the session controller through its start, stop, cancel, refusal and paste paths against
 * the fixture's fakes, and checks what each run leaves behind. The checks cover the end outcome,
 * the capsule call sequence, the clipboard, the history record, the metrics row, the cues and the
 * speaker volume. Recording starts with toggleRecording and ends with a second toggle, an
 * unplugged input or cancelCurrentTask. waitForEnd is used wherever the pipeline finishes on a
 * work queue. Table-driven tests rebuild the controller on each case, while history and metrics
 * keep accumulating.
 */
#include "session/DictationControllerFixture.h"

namespace {

using namespace sessiontest;
using DictationControllerTest = DictationFixture;

// No paste-after-copy setting is made here, and the expected result is a copy only: the text lands
// on the clipboard as "已复制" and no paste target is recorded.
TEST_F(DictationControllerTest, CopyOnlyDictationGoesThroughBothServicesIntoHistoryAndMetrics) {
    makeController();
    // Start is synchronous: the capture handler, the escape hotkey and the start cue are all
    // observed before any waiting.
    controller->toggleRecording();
    ASSERT_EQ(capturesStarted, 1);
    EXPECT_TRUE(controller->isCaptureRunning());
    EXPECT_TRUE(shell->escapeRegistered);
    EXPECT_EQ(cues->played.size(), 1);
    EXPECT_EQ(cues->volumes.value(0), platform::recordingCueVolume);
    // The second toggle stops capture; transcription and polish then run on the work queues, so
    // the test waits for the outcome.
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());

    const LXDictationOutcome &outcome = outcomes.front();
    EXPECT_EQ(outcome.status, "completed") << outcome.errorMessage.toStdString();
    EXPECT_EQ(outcome.finalText, "你好，世界。");
    EXPECT_EQ(outcome.insertionStatus, "已复制");
    EXPECT_EQ(board.string(), "你好，世界。");
    EXPECT_TRUE(pastedInto.empty());
    EXPECT_EQ(cues->played.size(), 2); // start and stop cue
    // Style 0 is the entrance style passed for a normal start, followed by the two processing
    // stages in order.
    EXPECT_EQ(capsule->calls,
              QStringList({"recording:0", "processing:transcribing", "processing:polishing", "success"}));
    EXPECT_FALSE(shell->escapeRegistered);

    ASSERT_EQ(transcription.uploads().size(), 1);
    EXPECT_TRUE(transcription.problems().isEmpty()) << transcription.problems().join("; ").toStdString();
    const auto *file = transcription.uploads().front().part("file");
    ASSERT_NE(file, nullptr);
    EXPECT_GT(file->data.size(), 1000); // about a second of the tone, as WAV or Ogg Opus
    EXPECT_TRUE(chat.problems().isEmpty()) << chat.problems().join("; ").toStdString();
    EXPECT_TRUE(QJsonDocument(chat.lastBody()).toJson().contains("你好世界"));

    const auto records = history->records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().rawTranscript(), "你好世界");
    EXPECT_EQ(records.front().finalText(), "你好，世界。");
    EXPECT_EQ(records.front().insertionStatus(), "已复制");
    EXPECT_EQ(records.front().transcribeProvider(), "openai");
    EXPECT_EQ(records.front().polishProvider(), "deepseek");

    const QVariantList rows = LXLoadMetricsRecords();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap row = rows.front().toMap();
    EXPECT_EQ(row.value("status").toString(), "完成");
    EXPECT_EQ(row.value("pasteDeliveryStatus").toString(), "copied");
    // Lengths count characters: "你好世界" is 4 and "你好，世界。" is 6, including the two punctuation
    // marks.
    EXPECT_EQ(row.value("rawLength").toInt(), 4);
    EXPECT_EQ(row.value("finalLength").toInt(), 6);
    // section('\n', 4) keeps the fifth line of the timing text onward.
    EXPECT_EQ(controller->lastTimingText().section('\n', 4), "润色模型：gpt-4o-mini");
    // The session WAV is gone once transcribed.
    EXPECT_TRUE(QDir(platform::privateTemporaryRoot()).entryList({"brindlecove-*.wav"}).isEmpty());
}

TEST_F(DictationControllerTest, DeliveryOutcomesReachHistoryMetricsAndCapsule) {
    // Each case pairs the accessibility trust and scripted paste result with the insertion text,
    // capsule call, clipboard content and status it must produce.
    struct Case {
        const char *name;
        bool trusted;
        LXPasteDeliveryResult result;
        QString insertion;
        QString clipboardAfter;
        QString lastCapsuleCall;
        QString status;
    };
    const Case cases[] = {
        {"verified paste", true, LXPasteDeliveryResult::Verified, "已插入", "", "success", "completed"},
        {"unverified paste", true, LXPasteDeliveryResult::DeliveredUnverified, "已投递，未验证", "",
         "success", "completed"},
        {"rejected paste", true, LXPasteDeliveryResult::Rejected, "插入失败", "", "action:文字未粘贴/复制",
         "failed"},
        // Without the permission the words still reach the clipboard and can be copied again.
        {"no accessibility", false, LXPasteDeliveryResult::Verified, "插入失败", "你好，世界。",
         "action:文字未粘贴/复制", "failed"},
    };
    // Paste-after-copy is on for every case, so a trusted run pastes into the frontmost
    // application, pid 10.
    platform::Defaults::standard().set(LXPasteAfterCopyDefaultsKey, true);
    // The controller is rebuilt per case, but history and metrics persist, so the newest metrics
    // row is read with last().
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        capsule->calls.clear();
        capsule->pendingAction = {};
        accessibility.trusted = c.trusted;
        pasteResult = c.result;
        makeController();
        controller->toggleRecording();
        controller->toggleRecording();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(outcomes.front().status, c.status);
        EXPECT_EQ(outcomes.front().insertionStatus, c.insertion);
        EXPECT_EQ(capsule->calls.last(), c.lastCapsuleCall);
        if (!c.clipboardAfter.isEmpty()) {
            EXPECT_EQ(board.string(), c.clipboardAfter);
        }
        EXPECT_EQ(history->records().front().insertionStatus(), c.insertion);
        // The escape hotkey stays registered exactly while a persistent action waits, which
        // happens after the failed cases.
        EXPECT_EQ(shell->escapeRegistered, bool(capsule->pendingAction));
        if (c.trusted) {
            EXPECT_EQ(pastedInto.back(), 10);
        } else {
            EXPECT_EQ(shell->guideForced, 1);
        }
        // pasteSuccess has three states: false on failure, true on a verified paste, and null when
        // delivery was unverified.
        const QVariant pasteSuccess = LXLoadMetricsRecords().last().toMap().value("pasteSuccess");
        if (c.status == "failed") {
            EXPECT_EQ(pasteSuccess, QVariant(false));
        } else if (c.result == LXPasteDeliveryResult::Verified) {
            EXPECT_EQ(pasteSuccess, QVariant(true));
        } else {
            EXPECT_TRUE(pasteSuccess.isNull());
        }
    }
    // The "复制" action puts the text back on the clipboard.
    board.copyFromElsewhere("other");
    ASSERT_TRUE(capsule->pendingAction);
    capsule->pendingAction();
    EXPECT_EQ(board.string(), "你好，世界。");
    EXPECT_EQ(capsule->calls.last(), "result:文字已复制");
}

TEST_F(DictationControllerTest, RefusedStartsNameTheMissingKeyAndPointTheModelsPageAtIt) {
    struct Case {
        const char *name;
        QString provider;
        LXProviderCredentialPurpose purpose;
        LXModelsPageField field;
        QString message;
    };
    const Case cases[] = {
        {"transcription key", "openai", LXProviderCredentialPurposeTranscribe,
         LXModelsPageField::TranscribeAPIKey, "请先填写 API Key。"},
        {"polish key", "deepseek", LXProviderCredentialPurposeChat, LXModelsPageField::ChatAPIKey,
         "请先填写润色模型的 API Key。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is rerun so the key removed in the previous case is stored again and only one key
        // is missing at a time.
        SetUp();
        outcomes.clear();
        capsule->calls.clear();
        shell->modelsFieldsShown.clear();
        ASSERT_TRUE(LXCredentialStore::sharedStore().removeCredentialForProvider(c.provider, c.purpose));
        makeController();
        controller->toggleRecording();
        // The refusal happens before capture: nothing starts, one failed outcome is reported and
        // the coordinator ends in Failed.
        EXPECT_EQ(capturesStarted, 0);
        EXPECT_EQ(shell->modelsFieldsShown, QList<LXModelsPageField>{c.field});
        EXPECT_EQ(capsule->calls, QStringList({"error:" + c.message}));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes.front().status, "failed");
        EXPECT_EQ(controller->coordinator()->state(), LXPipelineState::Failed);
    }
}

TEST_F(DictationControllerTest, MicrophoneWithoutFormatRefusesWithTheFormatMessage) {
    // The input has no format and refuses to start, so no capture begins and the capsule shows
    // only the format error.
    makeController([] { return std::make_unique<NoDeviceInput>(); });
    controller->toggleRecording();
    EXPECT_EQ(capturesStarted, 0);
    EXPECT_EQ(capsule->calls, QStringList({"error:麦克风音频格式不可用，请检查系统麦克风输入设置。"}));
    EXPECT_FALSE(controller->isCaptureRunning());
}

TEST_F(DictationControllerTest, DuckingWaitsForTheStartCueAndIsRestoredAtStop) {
    makeController();
    controller->toggleRecording();
    EXPECT_TRUE(controller->hasPendingSystemVolumeDucking());
    // At 0.62 seconds on the manual clock the level is still 0.8; at 0.63 it is 0.15, so ducking
    // waits for the start cue to end between those instants.
    clock.advance(0.62);
    EXPECT_FLOAT_EQ(volume->level("speaker"), 0.8f);
    clock.advance(0.01);
    EXPECT_FLOAT_EQ(volume->level("speaker"), 0.15f);
    // The stop restores the level synchronously, before the pipeline completes.
    controller->toggleRecording();
    EXPECT_FLOAT_EQ(volume->level("speaker"), 0.8f);
    ASSERT_TRUE(waitForEnd());
}

TEST_F(DictationControllerTest, StopWithinTheCueNeverTouchesTheVolume) {
    makeController();
    controller->toggleRecording();
    // The cancel at 0.3 seconds falls inside the cue window; advancing 5 more seconds shows the
    // pending ducking was dropped, not delayed, since no volume write ever happens.
    clock.advance(0.3);
    controller->cancelCurrentTask();
    clock.advance(5);
    EXPECT_TRUE(volume->writes.isEmpty());
    EXPECT_FALSE(controller->hasPendingSystemVolumeDucking());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, "cancelled");
    EXPECT_EQ(capsule->calls.last(), "cancelled");
    // The cancelled session's WAV is removed as well.
    EXPECT_TRUE(QDir(platform::privateTemporaryRoot()).entryList({"brindlecove-*.wav"}).isEmpty());
}

// The insertion status must belong to the session that ended: the cancelled second run reports
// neither insertion nor text, though the first run copied.
TEST_F(DictationControllerTest, ACancelAfterADeliveredDictationReportsNoDelivery) {
    makeController();
    controller->toggleRecording();
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(outcomes.front().insertionStatus, "已复制");
    outcomes.clear();
    controller->toggleRecording();
    controller->cancelCurrentTask();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, "cancelled");
    EXPECT_TRUE(outcomes.front().insertionStatus.isEmpty()) << outcomes.front().insertionStatus.toStdString();
    EXPECT_TRUE(outcomes.front().finalText.isEmpty());
}

TEST_F(DictationControllerTest, UnpluggedMicrophoneFinishesTheDictationAsAStop) {
    // The unplugging input ends capture by itself after its second of tone, and the dictation
    // completes as if the user had stopped it.
    makeController([] { return std::make_unique<ToneInput>(true); });
    controller->toggleRecording();
    ASSERT_EQ(capturesStarted, 1);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    EXPECT_EQ(outcomes.front().finalText, "你好，世界。");
    EXPECT_EQ(transcription.uploads().size(), 1);
}

TEST_F(DictationControllerTest, ToggleWhileTranscribingCancelsTheDictation) {
    makeController();
    // The 300 millisecond delay keeps the controller processing, so the third toggle lands during
    // transcription and cancels it.
    transcription.setHandler([](const fakes::TranscriptionUpload &) {
        auto response = fakes::respond(200, R"({"text":"你好世界"})");
        response.delayMilliseconds = 300;
        return response;
    });
    controller->toggleRecording();
    controller->toggleRecording();
    ASSERT_TRUE(controller->isProcessing());
    controller->toggleRecording();
    // The cancel is reported synchronously, and history records the session with the cancelled
    // status.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, "cancelled");
    EXPECT_FALSE(controller->isProcessing());
    EXPECT_EQ(capsule->calls.last(), "cancelled");
    EXPECT_EQ(history->records().front().status(), "任务被取消");
}

TEST_F(DictationControllerTest, ToggleDuringInsertionQueuesExactlyOneStart) {
    platform::Defaults::standard().set(LXPasteAfterCopyDefaultsKey, true);
    // The held paste keeps the pipeline in Inserting, so the next two toggles arrive while
    // insertion is unfinished.
    holdPaste = true;
    makeController();
    controller->toggleRecording();
    controller->toggleRecording();
    ASSERT_TRUE(runUntil([this] { return bool(heldPaste); }, 20000));
    ASSERT_EQ(controller->coordinator()->state(), LXPipelineState::Inserting);
    controller->toggleRecording();
    controller->toggleRecording();
    // Neither toggle starts a capture while the paste is held.
    EXPECT_EQ(capturesStarted, 1);
    // Finishing the paste completes the first dictation, after which exactly one queued start
    // follows, bringing the count to 2 in Recording.
    heldPaste(LXPasteDeliveryResult::Verified, "");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes.front().status, "completed");
    ASSERT_TRUE(runUntil([this] { return capturesStarted == 2; }));
    EXPECT_EQ(controller->coordinator()->state(), LXPipelineState::Recording);
    // Ends the queued recording so no capture outlives the test.
    controller->cancelCurrentTask();
}

TEST_F(DictationControllerTest, RawModeSkipsThePolishAndPastes) {
    // In raw-transcript mode the final text is the transcript unchanged, no chat request is made,
    // and timing, metrics and history all mark the polish as "已跳过".
    platform::Defaults::standard().set(LXRawTranscriptOnlyDefaultsKey, true);
    makeController();
    controller->toggleRecording();
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().finalText, "你好世界");
    EXPECT_EQ(outcomes.front().insertionStatus, "已插入");
    EXPECT_FALSE(capsule->calls.contains("processing:polishing"));
    EXPECT_TRUE(chat.requests().isEmpty());
    EXPECT_TRUE(controller->lastTimingText().contains("润色：已跳过"));
    const QVariantMap row = LXLoadMetricsRecords().last().toMap();
    EXPECT_EQ(row.value("polishSeconds").toDouble(), 0);
    EXPECT_EQ(row.value("chatProvider").toString(), "已跳过");
    EXPECT_EQ(history->records().front().polishModel(), "已跳过");
}

TEST_F(DictationControllerTest, LocalEngineThatCannotStartFailsTheStart) {
    struct Case {
        const char *name;
        QString provider;
        std::optional<platform::Error> error;
        QString message;
    };
    // An engine that fails without an error gets a per-engine message; an engine's own error is
    // shown verbatim.
    const Case cases[] = {
        {"engine A without an error", "lx-local-a", std::nullopt, "本地转写渠道 A服务启动失败。"},
        {"engine B without an error", "lx-local-b", std::nullopt, "本地转写渠道 B准备失败。"},
        {"the engine's own error", "lx-local-b", platform::Error("BrindlecoveEngineB", 404, "模型文件缺失。"),
         "模型文件缺失。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        capsule->calls.clear();
        // The provider default and the scripted engines are swapped before each makeController,
        // since the controller takes its engines at construction.
        platform::Defaults::standard().set(LXTranscribeProviderDefaultsKey, c.provider);
        auto scripted = std::make_shared<ScriptedEngines>();
        scripted->error = c.error;
        engines = scripted;
        makeController();
        controller->toggleRecording();
        EXPECT_EQ(capturesStarted, 0);
        EXPECT_EQ(capsule->calls, QStringList({"error:" + c.message}));
    }
    // With ok set the engine is ready and capture starts; the cancel ends it.
    auto ready = std::make_shared<ScriptedEngines>();
    ready->ok = true;
    engines = ready;
    makeController();
    controller->toggleRecording();
    EXPECT_EQ(capturesStarted, 1);
    controller->cancelCurrentTask();
}

TEST_F(DictationControllerTest, MemberDictationUsesTheHostedCallsWithoutKeys) {
    // Both keys are removed and the provider is "apple-speech", yet the dictation must complete
    // through the member account's hosted calls alone.
    ASSERT_TRUE(LXCredentialStore::sharedStore().removeCredentialForProvider(
        "openai", LXProviderCredentialPurposeTranscribe));
    ASSERT_TRUE(LXCredentialStore::sharedStore().removeCredentialForProvider(
        "deepseek", LXProviderCredentialPurposeChat));
    platform::Defaults::standard().set(LXTranscribeProviderDefaultsKey, "apple-speech");
    auto account = std::make_shared<MemberAccount>();
    membership = account;
    makeController();
    controller->toggleRecording();
    ASSERT_EQ(capturesStarted, 1);
    // Read while recording, since each hosted call must carry this session's identifier, once each
    // and with "/full" on prepare.
    const QString identifier = controller->activeSession().identifierString();
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "completed") << outcomes.front().errorMessage.toStdString();
    EXPECT_EQ(outcomes.front().finalText, "会员原文。");
    EXPECT_EQ(account->prepared, QStringList({identifier + "/full"}));
    EXPECT_EQ(account->transcribed, QStringList({identifier}));
    EXPECT_EQ(account->polished, QStringList({identifier}));
    EXPECT_EQ(account->finished, QStringList({identifier}));
    EXPECT_TRUE(account->audioExisted);
    // The fake transcription server receives nothing; timing and history name the membership
    // instead of a provider.
    EXPECT_TRUE(transcription.requests().isEmpty());
    EXPECT_TRUE(controller->lastTimingText().endsWith("转写模型：会员转写\n润色模型：会员润色"))
        << controller->lastTimingText().toStdString();
    EXPECT_EQ(history->records().front().transcribeProvider(), "Brindlecove 会员");
}

} // namespace
