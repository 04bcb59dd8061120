// Run by pulse_dictation_test.sh against a throwaway PulseAudio whose default source "mic"
// is fed with speech: one dictation through the real microphone on the capture thread,
// stopped once the script has played the speech (one test per run, chosen by GTEST_FILTER).
#include "fakes/FakeChatCompletions.h"
#include "fakes/FakeTranscriptionService.h"
#include "insertion/LXClipboardManager.h"
#include "insertion/LXTextInserter.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "session/LXDictationSessionController.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"
#include "support/InMemoryKeychain.h"
#include "support/InsertionDoubles.h"
#include "support/LibriVoxClip.h"
#include "support/TimeLimits.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString flag(const char *name) {
    return QString::fromLocal8Bit(qgetenv("BRINDLECOVE_FLAGS")) + "/" + name;
}

TEST(SessionPulseDictation, RealMicrophone) {
    platform::Keychain::setStandard(std::make_shared<platform::InMemoryKeychain>());
    LXCredentialStore::sharedStore().clearProcessCache();
    auto &d = platform::Defaults::standard();
    d.set(LXTranscribeProviderDefaultsKey, "openai");
    d.set(LXTranscribeModelDefaultsKey, "whisper-1");
    d.set(LXChatProviderDefaultsKey, "deepseek");
    d.set(LXRecordingStartSoundEnabledDefaultsKey, false);
    d.set(LXRecordingStopSoundEnabledDefaultsKey, false);
    ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider(
        "sk-t", "openai", LXProviderCredentialPurposeTranscribe));
    ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider("sk-chat", "deepseek",
                                                                          LXProviderCredentialPurposeChat));
    fakes::FakeTranscriptionService transcription;
    fakes::FakeChatCompletions chat{"sk-chat"};
    transcription.setHandler(
        [](const fakes::TranscriptionUpload &) { return fakes::respond(200, R"({"text":"hello"})"); });
    chat.replyWithContent("Hello.");
    platform::http::setHostRedirectForTesting("api.openai.com", QUrl(transcription.baseURL()));
    platform::http::setHostRedirectForTesting("api.deepseek.com", QUrl(chat.baseURL()));

    doubles::MemoryPasteboard board;
    LXDictationDependencies deps;
    deps.textInserter = LXTextInserter::create(
        std::make_shared<LXClipboardManager>(board),
        [](qint32, LXPasteCompletion completion) { completion(LXPasteDeliveryResult::Rejected, ""); },
        [](double, std::function<void()>) {});
    auto controller = LXDictationSessionController::create(std::move(deps));
    std::optional<LXDictationOutcome> outcome;
    controller->setDictationEndHandler([&](const LXDictationOutcome &o) { outcome = o; });

    controller->toggleRecording();
    ASSERT_TRUE(controller->isCaptureRunning());
    QFile(flag("recording")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(runUntil([&] { return QFile::exists(flag("fed")); }, 60000));
    controller->toggleRecording();
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }, 60000));
    EXPECT_EQ(outcome->status, "completed") << outcome->errorMessage.toStdString();
    EXPECT_EQ(outcome->finalText, "Hello.");
    ASSERT_EQ(transcription.uploads().size(), 1);
    const auto *file = transcription.uploads().front().part("file");
    ASSERT_NE(file, nullptr);
    EXPECT_GT(file->data.size(), 2000);
    EXPECT_EQ(board.string(), "Hello.");
    platform::http::clearHostRedirectsForTesting();
}

// A user who configured no provider: the on-device recognizer hears a human English reading
// while it is spoken, and its words are delivered without any request leaving the machine.
TEST(SessionPulseDictation, OnDeviceRecognizer) {
    platform::Keychain::setStandard(std::make_shared<platform::InMemoryKeychain>());
    LXCredentialStore::sharedStore().clearProcessCache();
    ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider("sk-chat", "deepseek",
                                                                          LXProviderCredentialPurposeChat));
    auto &d = platform::Defaults::standard();
    d.set(LXLanguageDefaultsKey, "en-US");
    d.set(LXChatProviderDefaultsKey, "deepseek");
    d.set(LXRecordingStartSoundEnabledDefaultsKey, false);
    d.set(LXRecordingStopSoundEnabledDefaultsKey, false);
    doubles::MemoryPasteboard board;
    LXDictationDependencies deps;
    deps.textInserter = LXTextInserter::create(
        std::make_shared<LXClipboardManager>(board),
        [](qint32, LXPasteCompletion completion) { completion(LXPasteDeliveryResult::Rejected, ""); },
        [](double, std::function<void()>) {});
    // The polish hands the words back as they were recognised.
    deps.polish = [](const QString &text, const QString &, platform::Error *) { return text; };
    auto controller = LXDictationSessionController::create(std::move(deps));
    std::optional<LXDictationOutcome> outcome;
    QStringList partials;
    controller->setDictationEndHandler([&](const LXDictationOutcome &o) { outcome = o; });
    controller->setLiveTranscriptHandler([&](const QString &text) { partials << text; });

    controller->toggleRecording();
    ASSERT_TRUE(controller->isCaptureRunning());
    QFile(flag("recording")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(runUntil([&] { return QFile::exists(flag("fed")); }, 60000));
    // The user stops once the words have caught up with the voice: on a busy machine the
    // recognizer may still be working through the end of the reading, and its pauses between
    // words grow with the load.
    QElapsedTimer quiet;
    quiet.start();
    qsizetype seen = partials.size();
    const int caughtUp = testsupport::stretchedMs(1500);
    runUntil(
        [&] {
            if (partials.size() != seen) {
                seen = partials.size();
                quiet.restart();
            }
            return quiet.elapsed() > caughtUp;
        },
        30000);
    // Words came while the recording was being spoken, before any stop.
    EXPECT_GE(partials.size(), 2) << partials.join(" | ").toStdString();
    controller->toggleRecording();
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }, 60000));
    ASSERT_EQ(outcome->status, "completed") << outcome->errorMessage.toStdString();
    EXPECT_GE(librivox::sharedContentWords(librivox::transcription(), outcome->finalText), 0.5)
        << outcome->finalText.toStdString();
    EXPECT_EQ(board.string(), outcome->finalText);
    EXPECT_TRUE(controller->lastTimingText().contains("转写模型：本机识别 (en-US)"));
}

} // namespace
