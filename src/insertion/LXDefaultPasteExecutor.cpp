/*
 * Builds the default paste executor: a check on the calling thread, then background work that
 * sends the paste chord to a target process and judges from focus snapshots whether the text
 * arrived. Each invocation gets a shared Attempt that collects the target, the snapshots, the
 * sequence outcome and the liveness result as runInBackground proceeds. lookAgain takes the
 * Attempt over when the first judgement needs a second look. Each invocation ends in one
 * completion call, and every path except a failed event-source creation also writes one diagnostic
 * record.
 */
#include "insertion/LXDefaultPasteExecutor.h"

#include "insertion/LXPasteDiagnostics.h"

#include "platform/BuildInfo.h"
#include "platform/Log.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"
#include "platform/Time.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// A concurrent queue, so several pastes may run at once, each on its own Attempt.
platform::WorkQueue &pasteQueue() {
    return platform::Runtime::current().queue(QStringLiteral("com.quolmar.brindlecove.paste-executor"),
                                              platform::WorkQueue::Kind::Concurrent);
}

QString yesNo(bool value) {
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}
QString orEmpty(const QString &text) {
    // A null string becomes an empty one, so record fields always hold a string value.
    return text.isNull() ? QString("") : text;
}

// One invocation's facts, gathered as the background work goes on.
struct Attempt {
    LXPasteExecutorSystem system;
    qint32 pid = 0;
    LXPasteCompletion completion;
    QString diagnosticID;
    std::optional<platform::RunningApplication> applicationAtEntry;
    // Looked up after the chord. namedApplication prefers it and falls back to the entry lookup
    // when the process is no longer found.
    std::optional<platform::RunningApplication> applicationAfter;
    double start = 0;
    LXPasteFocusSnapshot before;
    QString pastedText;
    LXCommandPasteSequenceOutcome outcome = LXCommandPasteSequenceOutcome::InvalidArguments;
    bool sequenceSucceeded = false;
    // True only when the process was still found and not terminated after the chord.
    bool alive = false;

    const std::optional<platform::RunningApplication> &namedApplication() const {
        return applicationAfter ? applicationAfter : applicationAtEntry;
    }

    // Holds the fields shared by the preflight and observation records; no path here retries, so
    // automaticRetry is written as false.
    QVariantMap record(const QString &verdict) const {
        const auto &app = namedApplication();
        return {
            {"diagnosticID", diagnosticID},
            {"targetPID", pid},
            {"targetBundleID", app ? orEmpty(app->bundleIdentifier) : QString("")},
            {"targetApplication", app ? orEmpty(app->localizedName) : QString("")},
            {"verdict", verdict},
            {"automaticRetry", false},
            {"brindlecovePID", static_cast<qint64>(QCoreApplication::applicationPid())},
            {"brindlecoveVersion", orEmpty(platform::shortVersionString())},
            {"brindlecoveBuild", orEmpty(platform::buildVersion())},
        };
    }

    // pass is "immediate" or "delayed", and elapsedSeconds is measured from start, which is set
    // when the background work begins.
    QVariantMap observationRecord(const QString &verdict, const LXPasteFocusSnapshot &after, const char *pass,
                                  double delay) const {
        QVariantMap entry = record(verdict);
        entry.insert({
            {"phase", QStringLiteral("paste-observation")},
            {"deliveryResult",
             LXPasteDeliveryResultIdentifier(LXPasteDeliveryResultForVerificationVerdict(verdict))},
            {"commandSequenceOutcome", LXCommandPasteSequenceOutcomeIdentifier(outcome)},
            {"insertedTextLength", pastedText.size()},
            {"eventSequenceSucceeded", sequenceSucceeded},
            {"targetStillAlive", alive},
            {"focusBefore", LXPasteDiagnosticSnapshot(before)},
            {"focusAfter", LXPasteDiagnosticSnapshot(after)},
            {"observationPass", QString::fromLatin1(pass)},
            {"observationDelaySeconds", delay},
            {"elapsedSeconds", platform::monotonicSeconds() - start},
        });
        return entry;
    }

    // Reports through the main queue. The completion is copied into the block, so it does not
    // depend on this Attempt staying alive.
    void finish(LXPasteDeliveryResult result, const QString &verdict) const {
        // Deactivating this application after the paste has no X11 counterpart: the window
        // manager decides the focus, and the target is already in front.
        platform::MainQueue::async(
            [completion = completion, result, verdict] { completion(result, verdict); });
    }
};

LXKeyPoster keyPosterFor(platform::KeyEventSource &source) {
    // The flags argument is dropped, because the chord the source was created for decides which
    // modifiers go with V; any key other than the two chord keys is refused.
    return [&source](quint16 keyCode, bool down, quint64) {
        if (keyCode == LXCommandKeyCode)
            return source.post(platform::PasteChordKey::Modifiers, down);
        if (keyCode == LXVKeyCode)
            return source.post(platform::PasteChordKey::V, down);
        return false;
    };
}

void lookAgain(const std::shared_ptr<Attempt> &attempt, const LXPasteFocusSnapshot &immediate,
               const QString &immediateVerdict) {
    // A delay of 0.2 s becomes 200 ms; lround turns 0.0996 s into 100 ms rather than truncating it
    // to 99.
    const int delayMs = static_cast<int>(std::lround(attempt->system.secondLookDelaySeconds * 1000));
    // The block holds the shared Attempt, which keeps it alive until the delayed look has
    // reported.
    platform::WorkQueue::utility().afterDelay(delayMs, [attempt, immediate, immediateVerdict] {
        const LXPasteFocusSnapshot after = LXCapturePasteFocusSnapshot(
            attempt->pid, *attempt->system.workspace, *attempt->system.accessibility);
        const QString verdict =
            LXVerifyPasteFocusSnapshots(attempt->before, after, attempt->pastedText, true);
        QVariantMap entry =
            attempt->observationRecord(verdict, after, "delayed", attempt->system.secondLookDelaySeconds);
        entry.insert("focusImmediatelyAfter", LXPasteDiagnosticSnapshot(immediate));
        entry.insert("immediateVerdict", immediateVerdict);
        LXAppendPasteDiagnostic(entry);
        attempt->finish(LXPasteDeliveryResultForVerificationVerdict(verdict), verdict);
    });
}

void runInBackground(const std::shared_ptr<Attempt> &attempt) {
    const LXPasteExecutorSystem &system = attempt->system;
    // The clock starts before the first snapshot, so elapsedSeconds includes snapshot and
    // keystroke time.
    attempt->start = platform::monotonicSeconds();
    attempt->before = LXCapturePasteFocusSnapshot(attempt->pid, *system.workspace, *system.accessibility);
    // This is the clipboard text the verifier looks for in the target; only its length is written
    // to the log record.
    attempt->pastedText = orEmpty(system.pasteboard->string());

    const auto &app = attempt->applicationAtEntry;
    // The chord depends on the target's window class, taken from the identifiers seen at entry;
    // empty strings are passed when the target was not found.
    std::unique_ptr<platform::KeyEventSource> source =
        system.keySynthesizer->createEventSource(platform::pasteChordForWindowClass(
            app ? app->bundleIdentifier : QString(), app ? app->instanceName : QString()));
    // Without an event source no key is sent, and the result is reported as rejected with no
    // diagnostic record.
    if (!source) {
        attempt->finish(LXPasteDeliveryResult::Rejected, QStringLiteral("event-source-creation-failed"));
        return;
    }
    platform::Workspace *workspace = system.workspace;
    attempt->outcome = LXExecuteCommandPasteSequenceWithOutcome(
        attempt->pid,
        [workspace](qint32 pid) {
            const auto front = workspace->frontmostApplication();
            return front && front->processIdentifier == pid;
        },
        keyPosterFor(*source), system.sleeper);
    // The key poster referred to the source only during the call, so the source can be released
    // here.
    source.reset();

    using Outcome = LXCommandPasteSequenceOutcome;
    // A chord counts as sent even when the target lost the front after the paste.
    attempt->sequenceSucceeded = attempt->outcome == Outcome::Delivered ||
                                 attempt->outcome == Outcome::DeliveredTargetChangedAfterPaste;
    attempt->applicationAfter = system.workspace->runningApplication(attempt->pid);
    attempt->alive = attempt->applicationAfter && !system.workspace->isTerminated(attempt->pid);
    if (!attempt->sequenceSucceeded || !attempt->alive) {
        platform::log(
            QStringLiteral("Brindlecove paste event sequence failed (pid=%1, sequence=%2, alive=%3)")
                .arg(attempt->pid)
                .arg(yesNo(attempt->sequenceSucceeded), yesNo(attempt->alive)));
    }
    const LXPasteFocusSnapshot immediate =
        LXCapturePasteFocusSnapshot(attempt->pid, *system.workspace, *system.accessibility);
    QString verdict;
    // Failures of the chord or of the target are judged from the outcome alone; snapshots are
    // compared only after a sent chord to a live target.
    if (!attempt->sequenceSucceeded) {
        verdict = attempt->outcome == Outcome::TargetChangedBeforeCommand ||
                          attempt->outcome == Outcome::TargetChangedBeforePaste
                      ? QStringLiteral("target-changed-before-paste")
                      : QStringLiteral("event-sequence-failed");
    } else if (!attempt->alive) {
        verdict = QStringLiteral("target-terminated-after-event");
    } else {
        verdict = LXVerifyPasteFocusSnapshots(attempt->before, immediate, attempt->pastedText, true);
    }
    const LXPasteDeliveryResult result = LXPasteDeliveryResultForVerificationVerdict(verdict);
    // A verified paste, focus moved away after the keys, or any earlier failure is final at once.
    // Any other verdict gets a second look after the configured delay.
    if (result == LXPasteDeliveryResult::Verified ||
        verdict == QStringLiteral("target-changed-after-event") || !attempt->sequenceSucceeded ||
        !attempt->alive) {
        LXAppendPasteDiagnostic(attempt->observationRecord(verdict, immediate, "immediate", 0));
        attempt->finish(result, verdict);
        return;
    }
    lookAgain(attempt, immediate, verdict);
}

} // namespace

LXPasteExecutorSystem LXPasteExecutorSystem::desktop() {
    LXPasteExecutorSystem system;
    system.workspace = &platform::Workspace::shared();
    system.accessibility = &platform::Accessibility::shared();
    system.keySynthesizer = &platform::KeySynthesizer::shared();
    system.pasteboard = &platform::Pasteboard::general();
    // Zero and negative durations are ignored instead of being passed to sleep_for.
    system.sleeper = [](double seconds) {
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    return system;
}

LXPasteExecutor LXMakeDefaultPasteExecutor(LXPasteExecutorSystem system) {
    // The system is copied into the executor and copied again into each Attempt.
    return [system](qint32 pid, LXPasteCompletion completion) {
        auto attempt = std::make_shared<Attempt>();
        attempt->system = system;
        attempt->pid = pid;
        attempt->completion = std::move(completion);
        attempt->diagnosticID = LXNewPasteDiagnosticIdentifier();
        // Process identifiers below 1 are never looked up, so they always fail as a missing
        // target.
        if (pid >= 1)
            attempt->applicationAtEntry = system.workspace->runningApplication(pid);
        // Trust is queried on every call and not cached, so a change in accessibility access
        // applies from the next paste.
        const bool trusted = system.accessibility->isProcessTrusted();
        const bool available = attempt->applicationAtEntry && !system.workspace->isTerminated(pid);
        if (!trusted || !available) {
            platform::log(
                QStringLiteral("Brindlecove paste executor rejected target (pid=%1, trusted=%2, target=%3)")
                    .arg(pid)
                    .arg(yesNo(trusted),
                         available ? QStringLiteral("available") : QStringLiteral("missing")));
            QVariantMap entry = attempt->record(QStringLiteral("executor-rejected-target"));
            entry.insert("phase", QStringLiteral("paste-executor-preflight"));
            entry.insert("accessibilityTrusted", trusted ? 1 : 0);
            entry.insert("targetAvailable", available ? 1 : 0);
            LXAppendPasteDiagnostic(entry);
            // On rejection the completion runs synchronously on the caller's thread, unlike the
            // background paths, which report through the main queue.
            attempt->completion(LXPasteDeliveryResult::Rejected, QStringLiteral("executor-rejected-target"));
            return;
        }
        pasteQueue().async([attempt] { runInBackground(attempt); });
    };
}
