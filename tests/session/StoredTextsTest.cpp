/*
 * Checks that every writer of stored, exported or logged text replaces any key registered with
 * platform::rememberSecret with the redaction mark. A table of named writers each stores the same
 * key-bearing text and returns the bytes that were stored. One loop then checks each result under
 * that writer's name. Remembered secrets are process-wide, so the test clears them before
 * registering its key and clears them again at the end, and no other test starts with this key
 * remembered.
 */
#include "audio/LXAudioStrategy.h"
#include "insertion/LXPasteDiagnostics.h"
#include "pipeline/LXHistoryDiagnosticFormat.h"
#include "pipeline/LXHistoryRecord.h"
#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXRecoveryTaskStore.h"
#include "platform/Log.h"
#include "platform/SecretRedaction.h"
#include "platform/Uuid.h"
#include "session/LXRecordingDiagnostics.h"
#include "support/FileAccess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <mutex>

namespace {

// Every writer of a stored, exported or logged text, given a text that holds a key the
// program holds: what it wrote holds the mark and not the key.
TEST(StoredTexts, EveryWriterReplacesTheKeysTheProgramHolds) {
    const QString key = QStringLiteral("Vb6nW3qK9tRz2Lm");
    const QString text = QStringLiteral("credential %1 was rejected").arg(key);
    // Clearing first makes this key the only remembered secret, so the outcome depends on nothing
    // a previous test registered.
    platform::forgetSecretsForTesting();
    platform::rememberSecret(key);
    const QString home = testsupport::homeDirectory();
    struct Writer {
        const char *name;
        std::function<QByteArray()> write; // answers what was stored
    };
    const Writer writers[] = {
        {"log line",
         [&] {
             std::mutex mutex;
             QString logged;
             // The observer keeps only the last line it sees. The lock guards that captured string
             // against the thread that calls the observer.
             platform::setLogObserver([&](const QString &line) {
                 std::lock_guard lock(mutex);
                 logged = line;
             });
             platform::log(text);
             // The observer captures mutex and logged by reference. Clearing it before the lambda
             // returns stops any later log call from writing into locals that are about to be
             // destroyed.
             platform::setLogObserver({});
             return logged.toUtf8();
         }},
        {"history record",
         [&] {
             LXHistoryRecordFields fields;
             fields.identifier = fields.sessionIdentifier = platform::newUuidString();
             fields.createdAt = QDateTime::currentDateTimeUtc();
             // Every text field gets the key-bearing text, so a single field that skipped
             // redaction would still surface in storedText().
             fields.rawTranscript = fields.finalText = fields.errorMessage = fields.targetApp = text;
             return LXHistoryRecord::make(fields)->storedText();
         }},
        {"metrics.json",
         [&] {
             // The text goes in both as a plain value and inside a nested list, so a writer that
             // redacted only top-level strings would leave the key in the list.
             LXSaveMetricsRecords({QVariantMap{{"error", text}, {"model", QVariantList{text}}}});
             return testsupport::readAll(LXMetricsFileURL());
         }},
        {"tasks.json",
         [&] {
             LXRecoveryTaskStore store(home + "/recovery");
             store.registerFailure(platform::newUuidString(), LXRecoveryStageTranscriptionFailed, text, text,
                                   text, false);
             return testsupport::readAll(home + "/recovery/tasks.json");
         }},
        {"recording-protection-metrics.json",
         [&] {
             LXAppendRecordingDiagnostics({{"outcome", text}});
             return testsupport::readAll(LXRecordingDiagnosticsFileURL());
         }},
        {"audio-strategy-diagnostics.json",
         [&] {
             LXAudioStrategy::recordDiagnostic({{"event", text}});
             return testsupport::readAll(LXAudioStrategy::diagnosticsFilePath());
         }},
        {"paste-diagnostics.jsonl",
         [&] {
             LXAppendPasteDiagnostic({{"verdict", text}});
             // The paste diagnostic is appended through a queue. Waiting until it is idle makes
             // the file read below see the finished write rather than an empty or partial file.
             LXPasteDiagnosticsQueue().waitUntilIdle();
             return testsupport::readAll(LXPasteDiagnosticsURL());
         }},
        {"exported text",
         [&] {
             LXHDWriteString(text, home + "/export.txt", nullptr);
             return testsupport::readAll(home + "/export.txt");
         }},
        {"exported JSON",
         [&] {
             LXHDWriteJSON({{"detail", QVariantMap{{"message", text}}}}, home + "/export.json", nullptr);
             return testsupport::readAll(home + "/export.json");
         }},
    };
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.name);
        const QByteArray stored = writer.write();
        // Matching the whole sentence shows the key was replaced in place, with the words on
        // either side kept. A bare check for the mark alone would not show that.
        EXPECT_TRUE(stored.contains("credential [REDACTED] was rejected")) << stored.constData();
        // The key must be gone as UTF-8 bytes anywhere in the output, not just in the sentence
        // matched above.
        EXPECT_FALSE(stored.contains(key.toUtf8()));
    }
    platform::forgetSecretsForTesting();
}

} // namespace
