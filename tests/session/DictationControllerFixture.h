/*
 * Provides recording doubles, scripted audio inputs and a gtest fixture that build an
 * LXDictationSessionController against fakes instead of real services, devices and the system
 * clipboard. SetUp swaps the process-wide keychain for an in-memory one, then writes provider
 * defaults and keys, redirects the two API hosts to local fake servers, and seeds the volume,
 * clipboard, workspace, history and recovery stores. makeController then assembles
 * LXDictationDependencies from those members, plus any engines, membership, recognizer factory or
 * polisher a test has assigned, so those must be set before it is called. The capsule, shell and
 * cue doubles append every call to lists that tests compare afterwards. TearDown releases the
 * controller before it undoes the redirects and the keychain swap.
 */
#pragma once

#include "audio/LXAudioCaptureProcessor.h"
#include "audio/LXSystemVolumeController.h"
#include "fakes/FakeChatCompletions.h"
#include "fakes/FakeTranscriptionService.h"
#include "insertion/LXClipboardManager.h"
#include "insertion/LXTextInserter.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "session/LXDictationSessionController.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"
#include "support/FakeOutputVolume.h"
#include "support/InMemoryKeychain.h"
#include "support/InsertionDoubles.h"
#include "support/ManualScheduler.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QDir>
#include <QJsonDocument>

#include <cmath>

namespace sessiontest {

using fakes::FakeChatCompletions;
using fakes::FakeTranscriptionService;

// Turns each capsule call into a string in calls, so a test can compare the whole sequence at
// once; the action from showActionMessage is kept, and hasPersistentAction reports whether one is
// held.
class RecordingCapsule final : public LXDictationCapsule {
public:
    void showRecordingWithEntranceStyle(int style) override {
        calls << QStringLiteral("recording:%1").arg(style);
    }
    void showProcessing(const QString &stage) override { calls << "processing:" + stage; }
    void showSuccess() override { calls << "success"; }
    void showCancelled() override { calls << "cancelled"; }
    void dismissTransient() override { calls << "dismiss"; }
    void showResult(const QString &text) override { calls << "result:" + text; }
    void showError(const QString &text) override { calls << "error:" + text; }
    // Only the latest action is held, so a later message replaces an earlier action unless it was
    // invoked first.
    void showActionMessage(const QString &message, const QString &button, Action action) override {
        calls << "action:" + message + "/" + button;
        pendingAction = std::move(action);
    }
    void restoreRecordingPresentation() override { calls << "recording-presentation"; }
    bool hasPersistentAction() const override { return bool(pendingAction); }
    // Emptying the stored action is what makes hasPersistentAction report false afterwards.
    void dismissPersistentAction() override { pendingAction = {}; }

    QStringList calls;
    Action pendingAction;
};

// escapeRegistered follows the most recent register or unregister call, so it shows whether Escape
// is bound at the moment it is checked.
class RecordingShell final : public LXDictationShell {
public:
    void showControlCenterModels(LXModelsPageField field) override { modelsFieldsShown << field; }
    void registerEscapeHotKey() override { escapeRegistered = true; }
    void unregisterEscapeHotKey() override { escapeRegistered = false; }
    // Counts only forced presentations; a call with force false leaves guideForced unchanged.
    void presentAccessibilityGuide(bool force) override { guideForced += force ? 1 : 0; }

    // The control each opening of the models page pointed at.
    QList<LXModelsPageField> modelsFieldsShown;
    bool escapeRegistered = false;
    int guideForced = 0;
};

// Keeps the URL and volume of each play call at the same index of played and volumes; beeps are
// only counted.
class RecordingCuePlayer final : public platform::CuePlayer {
public:
    void play(const QUrl &sound, double volume) override {
        played << sound.toString();
        volumes << volume;
    }
    void beep() override { ++beeps; }
    QStringList played;
    QList<double> volumes;
    int beeps = 0;
};

// A 440 Hz tone (a second of it unless told) delivered at once in 1024-frame buffers;
// optionally the device then goes away.
class ToneInput final : public platform::AudioInput {
public:
    // Frame count is seconds times 48000, truncated, so the default 1.0 gives 48000 frames: 46
    // full buffers of 1024 and a last one of 896.
    explicit ToneInput(bool unplugAfterwards, double seconds = 1.0)
        : unplug_(unplugAfterwards), frames_(size_t(seconds * 48000)) {}
    platform::AudioFormat format() const override {
        return {platform::AudioFormat::SampleType::Float32, 48000, 1};
    }
    // Every buffer is handed to the handler synchronously before start returns true, so the whole
    // tone is captured by the time recording is reported started; the error out-parameter is never
    // written.
    bool start(BufferHandler handler, platform::Error *) override {
        std::vector<float> samples(frames_);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 48000));
        for (size_t frame = 0; frame < samples.size(); frame += kFramesPerBuffer)
            handler(platform::AudioBuffer::fromInterleavedFloat(
                samples.data() + frame, qint64(std::min<size_t>(kFramesPerBuffer, samples.size() - frame)), 1,
                48000));
        // The interruption comes after the last buffer, so the controller already holds the
        // complete recording when it learns the device is gone.
        if (unplug_)
            reportInterruption(platform::Error("test", 3, "unplugged"));
        return true;
    }
    void stop() override {}

private:
    bool unplug_;
    size_t frames_;
};

// A microphone the test speaks into: each push() delivers that many seconds of a 440 Hz
// tone (or of silence) at once, as 1024-frame buffers, on the test's thread.
class FedInput final : public platform::AudioInput {
public:
    platform::AudioFormat format() const override {
        return {platform::AudioFormat::SampleType::Float32, 48000, 1};
    }
    // Only stores the handler; no audio flows until the test calls push.
    bool start(BufferHandler handler, platform::Error *) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        return true;
    }
    // Taking the same lock as push means stop waits for a push in progress to finish delivering,
    // and pushes after it deliver nothing.
    void stop() override {
        std::lock_guard lock(mutex_);
        handler_ = {};
    }
    // With speech false the samples stay zero, giving silence of that length; 0.5 seconds makes
    // 24000 frames, sent as 23 buffers of 1024 and one of 448.
    void push(double seconds, bool speech) {
        std::vector<float> samples(size_t(seconds * 48000));
        for (size_t i = 0; speech && i < samples.size(); ++i)
            samples[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 48000));
        std::lock_guard lock(mutex_);
        for (size_t frame = 0; handler_ && frame < samples.size(); frame += kFramesPerBuffer)
            handler_(platform::AudioBuffer::fromInterleavedFloat(
                samples.data() + frame, qint64(std::min<size_t>(kFramesPerBuffer, samples.size() - frame)), 1,
                48000));
    }

private:
    std::mutex mutex_;
    BufferHandler handler_;
};

// An empty format and a start that returns false; the tests expect the controller to refuse to
// record on this input.
class NoDeviceInput final : public platform::AudioInput {
public:
    platform::AudioFormat format() const override { return {}; }
    bool start(BufferHandler, platform::Error *) override { return false; }
    void stop() override {}
};

// Engines that answer as told, at once.
class ScriptedEngines final : public LXDictationLocalEngines {
public:
    void ensureLocalAService(Completion completion) override { completion(ok, error); }
    void ensureLocalBHelper(Completion completion) override { completion(ok, error); }
    bool ok = false;
    std::optional<platform::Error> error;
};

// A member account whose hosted calls answer at once and record what they were given.
class MemberAccount final : public LXMembershipClient {
public:
    int activeMode() const override { return 1; }
    void prepareTaskSession(const QString &identifier, const QString &kind) override {
        prepared << identifier + "/" + kind;
    }
    QString transcribeAudio(const QString &path, const QString &identifier, platform::Error *) override {
        std::lock_guard lock(mutex);
        transcribed << identifier;
        // Whether the recorded file still exists at call time, so a test can check the audio is
        // kept until the hosted transcription has it.
        audioExisted = QFile::exists(path);
        return "会员原文";
    }
    QString polishTranscript(const QString &text, const QString &, const QString &identifier,
                             platform::Error *error) override {
        std::lock_guard lock(mutex);
        polished << identifier;
        // With polishError set, the error is copied to the out-parameter and an empty string
        // returned; otherwise "。" is appended, so "会员原文" becomes "会员原文。".
        if (polishError) {
            platform::setError(error, *polishError);
            return {};
        }
        return text + "。";
    }
    void finishPipelineIdentifier(const QString &identifier) override {
        // onFinish runs after the identifier is recorded, so a callback that inspects finished
        // already sees it.
        finished << identifier;
        if (onFinish)
            onFinish();
    }

    std::mutex mutex;
    QStringList prepared, transcribed, polished, finished;
    bool audioExisted = false;
    std::optional<platform::Error> polishError;
    std::function<void()> onFinish;
};

class DictationFixture : public testing::Test {
protected:
    void SetUp() override {
        // The keyring is process-wide: a test after this one must find the one it had.
        previousKeychain = platform::Keychain::standard();
        platform::Keychain::setStandard(std::make_shared<platform::InMemoryKeychain>());
        // Cleared after the swap so credentials cached from the previous keychain are not served.
        LXCredentialStore::sharedStore().clearProcessCache();
        auto &d = platform::Defaults::standard();
        // These defaults make cloud transcription through the openai fake and polish through the
        // deepseek fake the starting path; individual tests overwrite them.
        d.set(LXTranscribeProviderDefaultsKey, "openai");
        d.set(LXTranscribeModelDefaultsKey, "whisper-1");
        d.set(LXChatProviderDefaultsKey, "deepseek");
        d.set(LXHistoryEnabledDefaultsKey, true);
        d.set(LXSystemVolumeDuckingEnabledDefaultsKey, true);
        // A failed store is reported by the helper's assertion, but SetUp itself carries on.
        setKey("openai", LXProviderCredentialPurposeTranscribe, "sk-t");
        setKey("deepseek", LXProviderCredentialPurposeChat, "sk-chat");
        // Requests to the real hosts go to the local fakes' base URLs, so the HTTP code runs
        // unchanged; TearDown clears these redirects.
        platform::http::setHostRedirectForTesting("api.openai.com", QUrl(transcription.baseURL()));
        platform::http::setHostRedirectForTesting("api.deepseek.com", QUrl(chat.baseURL()));
        transcription.setHandler(
            [](const fakes::TranscriptionUpload &) { return fakes::respond(200, R"({"text":"你好世界"})"); });
        chat.replyWithContent("你好，世界。");
        // The speaker starts at 0.8; the ducking test expects it to drop to 0.15 and come back.
        volume->addDevice("speaker", 1, 0.8f);
        volume->defaultDevice = "speaker";
        // The clipboard starts as "before", so a test can tell whether a dictation replaced it.
        board.writeItems({{{platform::Pasteboard::plainTextType()}, {QByteArray("before")}}});
        workspace.addApplication(10, "Editor");
        workspace.frontmost = 10;
        history =
            std::make_unique<LXHistoryStore>(QDir(testsupport::homeDirectory()).filePath("history.json"), d);
        recovery =
            std::make_unique<LXRecoveryTaskStore>(QDir(testsupport::homeDirectory()).filePath("recovery"));
    }
    void TearDown() override {
        // The controller goes first, while the redirects and keychain it may still touch are in
        // place.
        controller.reset();
        platform::http::clearHostRedirectsForTesting();
        platform::Keychain::setStandard(previousKeychain);
        LXCredentialStore::sharedStore().clearProcessCache();
    }

    std::shared_ptr<platform::Keychain> previousKeychain;

    // ASSERT_TRUE in a void helper returns only from the helper; the calling test or SetUp keeps
    // running after the recorded failure.
    static void setKey(const QString &provider, LXProviderCredentialPurpose purpose, const QString &key) {
        ASSERT_TRUE(LXCredentialStore::sharedStore().setCredentialForProvider(key, provider, purpose));
    }

    // The default input is a one-second tone that stays plugged; each call replaces the previous
    // controller, while counters and outcomes carry over.
    void makeController(std::function<std::unique_ptr<platform::AudioInput>()> input = [] {
        return std::make_unique<ToneInput>(false);
    }) {
        auto coordinator = std::make_shared<LXPipelineCoordinator>();
        LXDictationDependencies deps;
        deps.coordinator = coordinator;
        deps.transcriptionService = std::make_shared<LXTranscriptionService>(coordinator, transcriptionQueue);
        deps.polishService = std::make_shared<LXPolishService>(coordinator, polishQueue);
        deps.textInserter = LXTextInserter::create(
            clipboard,
            [this](qint32 pid, LXPasteCompletion completion) {
                pastedInto.push_back(pid);
                if (holdPaste)
                    heldPaste = std::move(completion);
                else
                    completion(pasteResult, "verdict-ok");
            },
            // The clipboard restore may fall due after this test: it must not reach its doubles.
            [alive = std::weak_ptr<int>(alive)](double seconds, std::function<void()> work) {
                // Seconds become whole milliseconds by truncation: 0.25 gives 250.
                platform::MainQueue::afterDelay(int(seconds * 1000), [alive, work = std::move(work)] {
                    if (alive.lock())
                        work();
                });
            });
        deps.capsule = capsule;
        deps.shell = shell;
        deps.cuePlayer = cues;
        deps.makeAudioInput = std::move(input);
        deps.volumeControls = volume;
        deps.historyStore = history.get();
        deps.recoveryTaskStore = recovery.get();
        deps.scheduler = &clock;
        deps.workspace = &workspace;
        deps.accessibility = &accessibility;
        // Optional collaborators are passed only when a test assigned them beforehand; otherwise
        // deps keeps its own defaults.
        if (engines)
            deps.localEngines = engines;
        if (membership)
            deps.membership = membership;
        if (speechRecognizers)
            deps.makeSpeechRecognizer = speechRecognizers;
        if (polish)
            deps.polish = polish;
        controller = LXDictationSessionController::create(std::move(deps));
        // capturesStarted counts capture starts across every controller the test builds, and
        // outcomes keeps every end report.
        controller->setCaptureStartedHandler([this](const LXPipelineSession &) { ++capturesStarted; });
        controller->setDictationEndHandler(
            [this](const LXDictationOutcome &outcome) { outcomes.push_back(outcome); });
    }

    // A controller on a microphone the test feeds; returns that microphone.
    FedInput *makeFedController() {
        auto input = std::make_unique<FedInput>();
        FedInput *fed = input.get();
        auto handOver = std::make_shared<std::unique_ptr<FedInput>>(std::move(input));
        makeController([handOver] { return std::move(*handOver); });
        return fed;
    }

    // Pumps until the first outcome arrives, with a limit of 20000, and returns false if none
    // came.
    bool waitForEnd() {
        return runUntil([this] { return !outcomes.empty(); }, 20000);
    }

    FakeTranscriptionService transcription;
    // The chat fake is given the same key SetUp stores for deepseek.
    FakeChatCompletions chat{"sk-chat"};
    std::shared_ptr<doubles::FakeOutputVolume> volume = std::make_shared<doubles::FakeOutputVolume>();
    doubles::MemoryPasteboard board;
    std::shared_ptr<LXClipboardManager> clipboard = std::make_shared<LXClipboardManager>(board);
    doubles::FakeWorkspace workspace;
    doubles::FakeAccessibility accessibility;
    testsupport::ManualScheduler clock;
    std::shared_ptr<RecordingCapsule> capsule = std::make_shared<RecordingCapsule>();
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::shared_ptr<RecordingCuePlayer> cues = std::make_shared<RecordingCuePlayer>();
    // Transcription work runs on a concurrent queue and polish work on a serial one.
    std::shared_ptr<platform::WorkQueue> transcriptionQueue =
        std::make_shared<platform::WorkQueue>("test-transcription", platform::WorkQueue::Kind::Concurrent);
    std::shared_ptr<platform::WorkQueue> polishQueue =
        std::make_shared<platform::WorkQueue>("test-polish", platform::WorkQueue::Kind::Serial);
    std::unique_ptr<LXHistoryStore> history;
    std::unique_ptr<LXRecoveryTaskStore> recovery;
    // The result an immediate paste reports; tests change it per case.
    LXPasteDeliveryResult pasteResult = LXPasteDeliveryResult::Verified;
    std::vector<qint32> pastedInto;
    bool holdPaste = false;
    // Set only while holdPaste parks a paste; calling it finishes the insertion.
    LXPasteCompletion heldPaste;
    std::shared_ptr<LXDictationLocalEngines> engines;
    std::shared_ptr<LXMembershipClient> membership;
    // The on-device recognizer, and a polisher in place of the chat service, when set.
    platform::SpeechRecognizerFactory speechRecognizers;
    LXDictationTextCall polish;
    int capturesStarted = 0;
    std::vector<LXDictationOutcome> outcomes;
    std::shared_ptr<LXDictationSessionController> controller;
    // Lives exactly as long as the fixture; only weak references to it are handed out.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace sessiontest
