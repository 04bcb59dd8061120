// A dictation as a user makes it, inside the desktop of run-in-dictation-desktop.sh: the
// real application launch, a Qt text window in front, Right Control (the default
// shortcut) pressed through XTest on a connection of its own to start, spoken words played
// into the default microphone, Right Control again to stop, and the polished text in the
// text window; then a second dictation left with Escape while it records. The recognizer
// and the chat service are fakes on 127.0.0.1 reached through the settings of a
// user-defined provider; the keys are in the Secret Service.
//   dictation_driver TARGET_PROGRAM            both dictations, every outcome checked
//   dictation_driver TARGET_PROGRAM --runs N   N dictations through the recording command,
//                                              with timings and memory
//   dictation_driver TARGET_PROGRAM --shortcut-runs N
//                                              the same, started and stopped with Right
//                                              Control through the X server
//   dictation_driver TARGET_PROGRAM --on-device RECORDING
//                                              a user with no provider and English set:
//                                              the on-device recognizer hears RECORDING
#include "SpeechEnvelope.h"
#include "TargetWindow.h"
#include "app/AppDelegate.h"
#include "app/LXDictationSessionPart.h"
#include "capsule/LXHUDControls.h"
#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "fakes/FakeChatCompletions.h"
#include "fakes/FakeTranscriptionService.h"
#include "pipeline/LXHistoryRecordJson.h"
#include "pipeline/LXHistoryStore.h"
#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Defaults.h"
#include "platform/Memory.h"
#include "platform/ProcessExit.h"
#include "platform/Runtime.h"
#include "session/LXDictationSessionController.h"
#include "settings/LXCredentialStore.h"
#include "settings/LXSettingsKeys.h"
#include "support/EventLoop.h"
#include "support/LibriVoxClip.h"
#include "support/OtherXClient.h"
#include "support/TimeLimits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <malloc.h>

#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

const QString kProvider = QStringLiteral("custom");
const QString kTranscribeKey = QStringLiteral("sk-e2e-transcribe");
const QByteArray kChatKey = "sk-e2e-chat";
const QString kRawTranscript = QStringLiteral("send the report to the team today");
const QString kPolishedText = QStringLiteral("Send the report to the team today.");
const QString kPreviousClipboardText = QStringLiteral("what the user had copied ✓");
const QString kPreviousClipboardType = QStringLiteral("application/x-brindlecove-e2e");
const QByteArray kPreviousClipboardData("\x01\x02 raw", 6);

int failures = 0;

void fail(const QString &why) {
    std::printf("FAIL %s\n", why.toUtf8().constData());
    ++failures;
}

void expect(bool condition, const QString &why) {
    if (!condition)
        fail(why);
}

// The rows of `pactl list short WHAT`, split at tabs.
QList<QStringList> pulseListing(const QString &what) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), what});
    pactl.waitForFinished(30000);
    QList<QStringList> rows;
    for (const QString &line :
         QString::fromUtf8(pactl.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        rows << line.split('\t');
    return rows;
}

// Whether a program records from the source "mic": a capture counts as started only once its
// stream is there, since words played before it exists are lost.
bool recordingFromMic() {
    QString mic;
    for (const QStringList &source : pulseListing(QStringLiteral("sources")))
        if (source.value(1) == QLatin1String("mic"))
            mic = source.value(0);
    for (const QStringList &output : pulseListing(QStringLiteral("source-outputs")))
        if (!mic.isEmpty() && output.value(1) == mic)
            return true;
    return false;
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// What the allocator has handed out and not taken back, in the heap and mapped on their
// own: apart from resident memory, which also holds pages the allocator keeps after a free.
qint64 heapInUseKilobytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>((info.uordblks + info.hblkhd) / 1024);
}

qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A user who has the text pasted where they dictate, with the user-defined provider for
// both services, pointed at the fakes, and its two keys.
bool configureSettings(const fakes::FakeTranscriptionService &transcription,
                       const fakes::FakeChatCompletions &chat) {
    platform::Defaults &defaults = platform::Defaults::standard();
    defaults.set(LXPasteAfterCopyDefaultsKey, true);
    defaults.set(LXTranscribeProviderDefaultsKey, kProvider);
    defaults.set(LXTranscribeBaseURLDefaultsKey, transcription.baseURL());
    defaults.set(LXTranscribeModelDefaultsKey, QStringLiteral("whisper-1"));
    defaults.set(LXChatProviderDefaultsKey, kProvider);
    defaults.set(LXChatBaseURLDefaultsKey, chat.baseURL());
    defaults.set(LXBaseURLDefaultsKey, chat.baseURL());
    defaults.set(LXPolishModelDefaultsKey, QStringLiteral("gpt-4o-mini"));
    LXCredentialStore &store = LXCredentialStore::sharedStore();
    platform::Error error;
    if (!store.setCredentialForProvider(kTranscribeKey, kProvider, LXProviderCredentialPurposeTranscribe,
                                        &error) ||
        !store.setCredentialForProvider(QString::fromLatin1(kChatKey), kProvider,
                                        LXProviderCredentialPurposeChat, &error)) {
        fail("the keys could not be stored in the Secret Service: " + error.description());
        return false;
    }
    return true;
}

void copyWhatTheUserHad() {
    auto *previous = new QMimeData;
    previous->setText(kPreviousClipboardText);
    previous->setData(kPreviousClipboardType, kPreviousClipboardData);
    QGuiApplication::clipboard()->setMimeData(previous);
}

bool clipboardHoldsWhatTheUserHad() {
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    return now && now->text() == kPreviousClipboardText &&
           now->data(kPreviousClipboardType) == kPreviousClipboardData;
}

struct DictationTimes {
    double startToCapture = 0;
    double stopToText = 0;
};

// One dictation started and stopped by `press`; the target's text afterwards is
// `expectedText`.
class Dictation {
public:
    using Press = std::function<void()>;

    Dictation(AppDelegate &delegate, TargetWindow &target, Press press,
              QString feed = qEnvironmentVariable("BRINDLECOVE_DICTATION_FEED"))
        : delegate_(delegate), target_(target), press_(std::move(press)), feed_(std::move(feed)) {}
    ~Dictation() {
        if (LXDictationSessionController *controller = sessionController())
            controller->setDictationEndHandler({});
    }

    std::optional<DictationTimes> run(const QString &expectedText) {
        DictationTimes times;
        const Clock::time_point start = Clock::now();
        if (!startCapturing())
            return std::nullopt;
        times.startToCapture = milliseconds(Clock::now() - start);

        if (!speakIntoTheMicrophone())
            return std::nullopt;
        const Clock::time_point stop = Clock::now();
        press_();
        const auto text = target_.waitForText(expectedText, 30000);
        if (!text) {
            fail("the text never arrived in the target window; the dictation " +
                 (outcome_ ? "ended " + outcome_->status + " (" + outcome_->insertionStatus + ") " +
                                 outcome_->errorMessage
                           : QStringLiteral("never ended")));
            return std::nullopt;
        }
        times.stopToText = milliseconds(text->arrival - stop);
        if (!runUntil([this] { return outcome_.has_value(); }, 10000)) {
            fail("the dictation never ended");
            return std::nullopt;
        }
        return times;
    }

    // A dictation left with `leave` while the words are still being recorded; false when it
    // never started or never ended.
    bool leaveWhileRecording(const Press &leave) {
        if (!startCapturing() || !speakIntoTheMicrophone())
            return false;
        leave();
        if (!runUntil([this] { return outcome_.has_value(); }, 10000)) {
            fail("the dictation left while recording never ended");
            return false;
        }
        return true;
    }

    // A dictation on the on-device recognizer, stopped once its running words have caught up
    // with the voice; the words it showed while recording.
    std::optional<QStringList> runOnDevice() {
        if (!startCapturing() || !speakIntoTheMicrophone())
            return std::nullopt;
        // The pauses between the running words grow with the machine's load.
        QElapsedTimer quiet;
        quiet.start();
        qsizetype seen = liveWords_.size();
        const int caughtUp = testsupport::stretchedMs(1500);
        runUntil(
            [&] {
                if (liveWords_.size() != seen) {
                    seen = liveWords_.size();
                    quiet.restart();
                }
                return quiet.elapsed() > caughtUp;
            },
            30000);
        const QStringList whileRecording = liveWords_;
        press_();
        if (!runUntil([this] { return outcome_.has_value(); }, 30000)) {
            fail("the on-device dictation never ended");
            return std::nullopt;
        }
        return whileRecording;
    }

    // `act` outside a recording (a capsule button, say) and the dictation it ends; false when
    // none ended.
    bool endThrough(const Press &act) {
        outcome_.reset();
        act();
        if (!runUntil([this] { return outcome_.has_value(); }, 30000)) {
            fail("nothing ended after the action");
            return false;
        }
        return true;
    }

    const std::optional<LXDictationOutcome> &outcome() const { return outcome_; }

private:
    bool startCapturing() {
        outcome_.reset();
        press_();
        // The controller is made by the first press, which reaches the application through
        // the X server.
        if (!runUntil([this] { return sessionController() != nullptr; }, 10000)) {
            fail("the first press made no session controller");
            return false;
        }
        LXDictationSessionController *controller = sessionController();
        controller->setDictationEndHandler([this](const LXDictationOutcome &outcome) { outcome_ = outcome; });
        liveWords_.clear();
        controller->setLiveTranscriptHandler([this](const QString &words) { liveWords_ << words; });
        if (!runUntil([controller] { return controller->isCaptureRunning(); }, 10000)) {
            fail("the microphone never started capturing" +
                 (outcome_ ? ": the dictation ended " + outcome_->status + ", " + outcome_->errorMessage
                           : QString()));
            return false;
        }
        if (!runUntil(recordingFromMic, 10000)) {
            fail("the capture never opened its stream on the microphone");
            return false;
        }
        return true;
    }

    // The words as they reach a real microphone: played into the source's feed once the
    // capture runs, and only stopped after the last of them has been heard.
    bool speakIntoTheMicrophone() const {
        QProcess player;
        player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("micfeed"), feed_});
        if (!runUntil([&] { return player.state() == QProcess::NotRunning; }, 30000) ||
            player.exitStatus() != QProcess::NormalExit || player.exitCode() != 0) {
            fail("the speech could not be played into the microphone: " + player.readAllStandardError());
            return false;
        }
        // The null sink renders in 50 ms blocks: let the last ones reach the capture.
        runUntil([] { return false; }, 200);
        return true;
    }

    LXDictationSessionController *sessionController() const {
        const auto *part = dynamic_cast<const LXDictationSessionPart *>(delegate_.parts().session.get());
        return part ? part->controller() : nullptr;
    }

    AppDelegate &delegate_;
    TargetWindow &target_;
    Press press_;
    QString feed_;
    std::optional<LXDictationOutcome> outcome_;
    QStringList liveWords_;
};

void checkUpload(const fakes::FakeTranscriptionService &transcription) {
    expect(transcription.problems().isEmpty(),
           "the recognizer saw a malformed upload: " + transcription.problems().join(QStringLiteral("; ")));
    const QList<fakes::TranscriptionUpload> uploads = transcription.uploads();
    if (uploads.size() != 1)
        return fail(QStringLiteral("%1 transcription uploads instead of one").arg(uploads.size()));
    const fakes::TranscriptionUpload &upload = uploads.front();
    expect(upload.authorization == "Bearer " + kTranscribeKey.toUtf8(), "the upload carried the wrong key");
    const fakes::MultipartPart *file = upload.part("file");
    if (!file)
        return fail("the upload has no file");

    // What was spoken must be in the upload, whole.
    const QString uploadPath =
        QDir(QDir::homePath()).filePath(QString::fromUtf8(file->filename.value_or("upload")));
    QFile uploaded(uploadPath);
    uploaded.open(QIODevice::WriteOnly);
    uploaded.write(file->data);
    uploaded.close();
    platform::Error error;
    const auto spoken = LoudnessEnvelope(qEnvironmentVariable("BRINDLECOVE_DICTATION_SPEECH"), &error);
    const auto heard = LoudnessEnvelope(uploadPath, &error);
    if (!spoken || !heard)
        return fail("the audio could not be decoded: " + error.description());
    const double match = BestEnvelopeMatch(*spoken, *heard);
    std::printf("upload: %s, %lld bytes, speech envelope match %.3f\n",
                file->filename.value_or("").constData(), static_cast<long long>(file->data.size()), match);
    expect(match > 0.9, QStringLiteral("the upload does not hold the spoken words (match %1)").arg(match));
}

void checkPolishRequest(const fakes::FakeChatCompletions &chat) {
    expect(chat.problems().isEmpty(),
           "the chat service saw a malformed request: " + chat.problems().join("; "));
    expect(chat.requests().size() == 1,
           QStringLiteral("%1 chat requests instead of one").arg(chat.requests().size()));
    const QJsonArray messages = chat.lastBody().value(QStringLiteral("messages")).toArray();
    expect(
        !messages.isEmpty() &&
            messages.last().toObject().value(QStringLiteral("content")).toString().contains(kRawTranscript),
        "the chat request does not carry the transcript");
}

QJsonArray storedHistoryRecords() {
    QFile file(LXHistoryStore::defaultHistoryFilePath());
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("records")).toArray();
}

void checkHistoryAndMetrics(const QString &targetName) {
    // Both files are written as the dictation ends; give the writes a moment.
    runUntil([] { return !storedHistoryRecords().isEmpty() && !LXLoadMetricsRecords().isEmpty(); }, 5000);
    const QJsonArray records = storedHistoryRecords();
    if (records.size() != 1)
        return fail(QStringLiteral("%1 history records instead of one").arg(records.size()));
    platform::Error error;
    const auto record = LXHistoryRecordFromDictionary(records.first(), &error);
    if (!record)
        return fail("the history record cannot be read: " + error.description());
    expect(record->rawTranscript() == kRawTranscript, "history raw transcript: " + record->rawTranscript());
    expect(record->finalText() == kPolishedText, "history final text: " + record->finalText());
    expect(record->status() == LXHistoryStatusCompleted, "history status: " + record->status());
    expect(record->insertionStatus() == LXHistoryInsertionStatusInserted,
           "history insertion status: " + record->insertionStatus());
    expect(record->targetApp() == targetName, "history target application: " + record->targetApp());
    expect(record->transcribeProvider() == kProvider && record->polishProvider() == kProvider,
           "history providers: " + record->transcribeProvider() + ", " + record->polishProvider());
    expect(record->recordingSeconds() > 2,
           QStringLiteral("history recording seconds: %1").arg(record->recordingSeconds()));

    const QVariantList rows = LXLoadMetricsRecords(&error);
    if (rows.size() != 1)
        return fail(QStringLiteral("%1 metrics rows instead of one").arg(rows.size()));
    const QVariantMap row = rows.first().toMap();
    expect(row.value("sessionIdentifier").toString() == record->sessionIdentifier(),
           "the metrics row belongs to another session");
    expect(row.value("status").toString() == QStringLiteral("完成"),
           "metrics status: " + row.value("status").toString());
    expect(row.value("finalLength").toLongLong() == kPolishedText.size(), "metrics final length");
    expect(row.value("rawLength").toLongLong() == kRawTranscript.size(), "metrics raw length");
    expect(row.value("pasteSuccess").toBool() && row.value("pasteDeliveryStatus").toString() == "verified",
           "metrics paste: " + row.value("pasteDeliveryStatus").toString());
}

// Nothing the dictation wrote (settings, history, metrics, logs) holds a key in the clear.
void checkNoKeyInFiles() {
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        file.open(QIODevice::ReadOnly);
        const QByteArray content = file.readAll();
        expect(!content.contains(kTranscribeKey.toUtf8()) && !content.contains(kChatKey),
               "a key is stored in the clear in " + file.fileName());
    }
}

// Right Control, the default shortcut, as the keyboard would send it: press and release.
Dictation::Press shortcutPress(OtherXClient &keyboard) {
    return [&keyboard] { keyboard.tap({XK_Control_R}); };
}

bool checkCompletedDictation(Dictation &dictation, TargetWindow &target,
                             const fakes::FakeTranscriptionService &transcription,
                             const fakes::FakeChatCompletions &chat) {
    const auto times = dictation.run(kPolishedText);
    if (!times) {
        std::printf("the recognizer got %lld requests (%s), the chat service %lld (%s)\n",
                    static_cast<long long>(transcription.requests().size()),
                    transcription.problems().join("; ").toUtf8().constData(),
                    static_cast<long long>(chat.requests().size()),
                    chat.problems().join("; ").toUtf8().constData());
        return false;
    }
    std::printf("start -> capturing %.1f ms, stop -> text in the window %.1f ms\n", times->startToCapture,
                times->stopToText);
    const LXDictationOutcome &outcome = *dictation.outcome();
    expect(outcome.status == QLatin1String("completed"),
           "the dictation ended " + outcome.status + ": " + outcome.errorMessage);
    expect(outcome.insertionStatus == LXHistoryInsertionStatusInserted,
           "insertion status " + outcome.insertionStatus);
    expect(target.focusedFieldTextThroughAccessibility() == kPolishedText,
           "AT-SPI reads the field as: " +
               target.focusedFieldTextThroughAccessibility().value_or("(nothing)"));
    expect(target.isInFront(), "the text window lost the front");
    checkUpload(transcription);
    checkPolishRequest(chat);
    checkHistoryAndMetrics(platform::Workspace::shared()
                               .runningApplication(target.processIdentifier())
                               .value_or(platform::RunningApplication())
                               .localizedName);
    // The clipboard comes back once the paste is over (0.75 s after it).
    expect(runUntil(clipboardHoldsWhatTheUserHad, 5000),
           "the clipboard does not hold what the user had copied");
    checkNoKeyInFiles();
    return failures == 0;
}

// Escape while recording: the words are thrown away, nothing is sent or pasted, and the
// session ends cancelled. Runs after one completed dictation, whose requests and text stay
// the only ones.
void checkCancelledDictation(Dictation &dictation, OtherXClient &keyboard, TargetWindow &target,
                             const fakes::FakeTranscriptionService &transcription,
                             const fakes::FakeChatCompletions &chat) {
    if (!dictation.leaveWhileRecording([&keyboard] { keyboard.tap({XK_Escape}); }))
        return;
    const LXDictationOutcome &outcome = *dictation.outcome();
    expect(outcome.status == QLatin1String("cancelled"),
           "Escape ended the dictation " + outcome.status + ": " + outcome.errorMessage);
    expect(outcome.insertionStatus.isEmpty(),
           "a cancelled dictation was delivered: " + outcome.insertionStatus);
    expect(transcription.uploads().size() == 1 && chat.requests().size() == 1,
           QStringLiteral("a cancelled dictation reached the services: %1 uploads, %2 chat requests in all")
               .arg(transcription.uploads().size())
               .arg(chat.requests().size()));
    expect(target.focusedFieldTextThroughAccessibility() == kPolishedText,
           "after Escape AT-SPI reads the field as: " +
               target.focusedFieldTextThroughAccessibility().value_or("(nothing)"));
    expect(clipboardHoldsWhatTheUserHad(), "a cancelled dictation changed the clipboard");
    for (const QJsonValue &stored : storedHistoryRecords()) {
        const auto record = LXHistoryRecordFromDictionary(stored);
        expect(!record || record->sessionIdentifier() != outcome.sessionIdentifier ||
                   record->status() == LXHistoryStatusCancelled,
               "the cancelled dictation is in the history as " + (record ? record->status() : QString()));
    }
}

// The recognizer fails for a passing reason: the recording waits in the recovery folder, the
// capsule offers "重试", and the click sends that recording once more and pastes the words.
// Runs after the completed and the cancelled dictation.
void checkRetriedDictation(AppDelegate &delegate, Dictation &dictation, OtherXClient &keyboard,
                           TargetWindow &target, const fakes::FakeTranscriptionService &transcription,
                           std::atomic<int> &unavailableAnswers) {
    unavailableAnswers = 1;
    if (!dictation.leaveWhileRecording(shortcutPress(keyboard)))
        return;
    const LXDictationOutcome failed = *dictation.outcome();
    expect(failed.status == QLatin1String("failed"), "the unanswered dictation ended " + failed.status);
    const auto task = LXRecoveryTaskStore::sharedStore().taskForSessionIdentifier(failed.sessionIdentifier);
    expect(task && QFileInfo(task->audioPath).isFile(),
           "the failed dictation's recording is not kept for a retry");
    LXHUDButton *retry = delegate.hud()->hudView()->actionButton();
    if (!delegate.hud()->hasPersistentAction() || retry->text() != QStringLiteral("重试")) {
        fail("the capsule offers no retry: " + retry->text());
        return;
    }
    if (!dictation.endThrough([retry] { retry->click(); }))
        return;
    const LXDictationOutcome retried = *dictation.outcome();
    expect(retried.status == QLatin1String("completed") &&
               retried.sessionIdentifier == failed.sessionIdentifier,
           "the retry ended " + retried.status + ": " + retried.errorMessage);
    expect(target.waitForText(kPolishedText + kPolishedText, 10000).has_value(),
           "the retried words never reached the window");
    expect(transcription.requests().size() == 3,
           QStringLiteral("%1 recognizer requests in all instead of 3: a retry sends exactly one")
               .arg(transcription.requests().size()));
    expect(!LXRecoveryTaskStore::sharedStore().taskForSessionIdentifier(failed.sessionIdentifier) &&
               !QFile::exists(task->audioPath),
           "the delivered retry left its recovery task or recording behind");
}

int checkDictationsThroughTheShortcut(AppDelegate &delegate, TargetWindow &target,
                                      const fakes::FakeTranscriptionService &transcription,
                                      const fakes::FakeChatCompletions &chat,
                                      std::atomic<int> &unavailableAnswers) {
    OtherXClient keyboard;
    if (!keyboard.connected()) {
        fail("no X connection to type on");
        return 1;
    }
    Dictation dictation(delegate, target, shortcutPress(keyboard));
    if (checkCompletedDictation(dictation, target, transcription, chat)) {
        checkCancelledDictation(dictation, keyboard, target, transcription, chat);
        checkRetriedDictation(delegate, dictation, keyboard, target, transcription, unavailableAnswers);
    }
    return failures == 0 ? 0 : 1;
}

// A user who configured no provider and dictates in English: the default recognizer, on the
// device, hears a human reading; the words it showed while recording, the text in the window,
// and no request to any service.
int checkOnDeviceDictation(AppDelegate &delegate, TargetWindow &target, const QString &recording,
                           const fakes::FakeTranscriptionService &transcription,
                           const fakes::FakeChatCompletions &chat) {
    OtherXClient keyboard;
    if (!keyboard.connected()) {
        fail("no X connection to type on");
        return 1;
    }
    Dictation dictation(delegate, target, shortcutPress(keyboard), recording);
    const auto whileRecording = dictation.runOnDevice();
    if (!whileRecording)
        return 1;
    const LXDictationOutcome &outcome = *dictation.outcome();
    std::printf("on the device: \"%s\" after %lld running readings\n", outcome.finalText.toUtf8().constData(),
                static_cast<long long>(whileRecording->size()));
    expect(outcome.status == QLatin1String("completed"),
           "the on-device dictation ended " + outcome.status + ": " + outcome.errorMessage);
    expect(whileRecording->size() >= 2, "hardly any words while recording: " + whileRecording->join(" | "));
    expect(librivox::sharedContentWords(librivox::transcription(), outcome.finalText) >= 0.5,
           "the words are not the reading's: " + outcome.finalText);
    expect(outcome.insertionStatus == LXHistoryInsertionStatusInserted,
           "insertion status " + outcome.insertionStatus);
    expect(target.waitForText(outcome.finalText, 10000).has_value(), "the text never arrived in the window");
    expect(target.isInFront(), "the text window lost the front");
    expect(transcription.requests().isEmpty() && chat.requests().isEmpty(),
           "an on-device dictation reached a service");
    return failures == 0 ? 0 : 1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Through the recording command, so the timings leave out the X server's delivery of a key;
// or through Right Control, whose release is the trigger: the clock starts just before the
// key goes down, so the start figure also holds the press's round trip to the X server.
int benchmark(AppDelegate &delegate, TargetWindow &target, fakes::FakeTranscriptionService &transcription,
              fakes::FakeChatCompletions &chat, int runs, bool throughTheShortcut) {
    OtherXClient keyboard;
    Dictation dictation(delegate, target,
                        throughTheShortcut ? shortcutPress(keyboard)
                                           : Dictation::Press([&delegate] { delegate.toggleRecording(); }));
    const char *const start = throughTheShortcut ? "Right Ctrl tapped" : "start";
    std::vector<double> startToCapture, stopToText;
    qint64 residentAfterFirst = 0, heapAfterFirst = 0;
    QString expected;
    for (int run = 1; run <= runs; ++run) {
        expected += kPolishedText;
        const auto times = dictation.run(expected);
        if (!times || dictation.outcome()->status != QLatin1String("completed")) {
            fail(QStringLiteral("dictation %1 did not complete").arg(run));
            return 1;
        }
        // The next press only after the clipboard is back, as a user's would be.
        runUntil(clipboardHoldsWhatTheUserHad, 5000);
        startToCapture.push_back(times->startToCapture);
        stopToText.push_back(times->stopToText);
        // What the fakes recorded is this driver's, not the program's.
        transcription.forgetRequests();
        chat.forgetRequests();
        const qint64 resident = residentKilobytes();
        if (run == 1) {
            residentAfterFirst = resident;
            heapAfterFirst = heapInUseKilobytes();
        }
        std::printf("run %2d: %s -> capturing %6.1f ms, stop -> text %6.1f ms, resident %lld kB, heap in "
                    "use %lld kB\n",
                    run, start, times->startToCapture, times->stopToText, static_cast<long long>(resident),
                    static_cast<long long>(heapInUseKilobytes()));
        std::fflush(stdout);
    }
    std::printf("median %s -> capturing: %.1f ms (max %.1f)\n", start, median(startToCapture),
                *std::max_element(startToCapture.begin(), startToCapture.end()));
    std::printf("median stop -> text in the window: %.1f ms (max %.1f)\n", median(stopToText),
                *std::max_element(stopToText.begin(), stopToText.end()));
    const auto printMemory = [&](const char *when) {
        const qint64 resident = residentKilobytes(), heap = heapInUseKilobytes();
        std::printf(
            "%s: resident %lld kB (%+lld kB from the first dictation), heap in use %lld kB (%+lld kB)\n",
            when, static_cast<long long>(resident), static_cast<long long>(resident - residentAfterFirst),
            static_cast<long long>(heap), static_cast<long long>(heap - heapAfterFirst));
    };
    printMemory("after the last dictation");
    // What the records themselves hold is left out of the goal: the history emptied (one
    // record more than after the first dictation, a few kilobytes) shows the rest.
    LXHistoryStore::sharedStore().clear();
    platform::releaseFreeMemory();
    printMemory("with the history emptied");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool onDevice = argc == 4 && QByteArray(argv[2]) == "--on-device";
    const bool shortcutRuns = argc == 4 && QByteArray(argv[2]) == "--shortcut-runs";
    if (argc != 2 && !(argc == 4 && QByteArray(argv[2]) == "--runs") && !shortcutRuns && !onDevice) {
        std::fprintf(stderr,
                     "usage: %s TARGET_PROGRAM [--runs N | --shortcut-runs N | --on-device RECORDING]\n",
                     argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlecove"));
    platform::Runtime runtime;

    fakes::FakeTranscriptionService transcription;
    // While above 0, the service is unavailable for that many more uploads.
    std::atomic<int> unavailableAnswers = 0;
    transcription.setHandler([&unavailableAnswers](const fakes::TranscriptionUpload &) {
        if (unavailableAnswers.fetch_sub(1) > 0)
            return fakes::respond(503, R"({"error":{"message":"overloaded"}})");
        return fakes::respond(200, QJsonDocument(QJsonObject{{"text", kRawTranscript}}).toJson());
    });
    fakes::FakeChatCompletions chat(kChatKey);
    chat.replyWithContent(kPolishedText);
    if (onDevice) {
        // Nothing but the language and the raw transcript: no provider, no key.
        platform::Defaults &defaults = platform::Defaults::standard();
        defaults.set(LXLanguageDefaultsKey, QStringLiteral("en-US"));
        defaults.set(LXRawTranscriptOnlyDefaultsKey, true);
    } else if (!configureSettings(transcription, chat)) {
        return 1;
    }

    TargetWindow target(QString::fromLocal8Bit(argv[1]), QStringLiteral("Dictation target"),
                        QDir(QDir::homePath()).filePath(QStringLiteral("target.out")));
    if (!target.waitUntilInFront(30000)) {
        fail("the text window never came to the front");
        return 1;
    }
    copyWhatTheUserHad();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    // Nobody is signed in, so the sign-in window comes up a moment after the launch; the
    // user closes it and goes back to the text window.
    const auto signInWindow = []() -> QWidget * {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == QStringLiteral("Brindlecove 账号"))
                return window;
        return nullptr;
    };
    if (!runUntil([&] { return signInWindow() != nullptr; }, 10000)) {
        fail("a signed-out launch showed no sign-in window");
        return 1;
    }
    signInWindow()->close();
    // Where the setup looks incomplete the launch also opens the Control Center; the user
    // closes it as well.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == QStringLiteral("Brindlecove 控制中心"))
            window->close();
    // Whatever the launch opened, the user's window is the one in front again.
    if (!target.waitUntilInFront(5000)) {
        fail("the launch took the front from the text window");
        return 1;
    }

    const int status =
        onDevice
            ? checkOnDeviceDictation(delegate, target, QString::fromLocal8Bit(argv[3]), transcription, chat)
        : argc == 4
            ? benchmark(delegate, target, transcription, chat, QByteArray(argv[3]).toInt(), shortcutRuns)
            : checkDictationsThroughTheShortcut(delegate, target, transcription, chat, unavailableAnswers);
    delegate.applicationWillTerminate();
    std::printf("%s\n", status == 0 ? "PASS" : "FAILED");
    // The program's termination has run and every check is done; what remains is the
    // libraries' teardown, which may abort in libpulse.
    platform::exitSkippingLibraryTeardown(status);
}
