/*
 * Integration tests over what a dictation leaves stored, built on the shared dictation fixture:
 * each test builds a controller, drives one dictation through two calls to toggleRecording, and
 * then reads the files on disk. The first checks that a kept recording is archived, that its
 * staged link is cleaned up and that its history row's diagnostics name the transport and archive
 * formats. The second checks that the metrics handler writes a row only for the active session and
 * records a non-text status as a failure. The third checks that a credential echoed in a 401 body
 * is redacted in every stored file, the diagnostics export and the log.
 */
#include "session/DictationControllerFixture.h"

#include "audio/LXAudioStrategy.h"
#include "audio/LXRecordingArchive.h"
#include "pipeline/LXHistoryDiagnosticExporter.h"
#include "platform/Log.h"
#include "platform/SecretRedaction.h"
#include "support/FileAccess.h"
#include "support/ZipContents.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace sessiontest;
using DictationRecordsTest = DictationFixture;

TEST_F(DictationRecordsTest, AKeptRecordingIsArchivedFromItsOwnStagedLinkAndTheMetricsSayHowItTravelled) {
    // Set before makeController so that the controller built there starts with audio saving
    // switched on.
    platform::Defaults::standard().set("historySaveAudioFiles", true);
    makeController();
    controller->toggleRecording();
    // Read between the two toggles, while this dictation is the active session; the archive event
    // and the archive path are both matched against this identifier.
    const QString identifier = controller->activeSession().identifierString();
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    QVariantMap archived;
    // The archive event may not be written yet when waitForEnd returns, so the diagnostics file is
    // polled until an entry with that event appears. If several entries match, the last one wins.
    ASSERT_TRUE(runUntil([&] {
        const QJsonArray events =
            QJsonDocument::fromJson(testsupport::readAll(LXAudioStrategy::diagnosticsFilePath())).array();
        for (const QJsonValue &event : events) {
            if (event.toObject().value("event") == "history_audio_archived")
                archived = event.toObject().toVariantMap();
        }
        return !archived.isEmpty();
    }));
    EXPECT_EQ(archived.value("historyID").toString(), identifier);
    EXPECT_EQ(archived.value("provider").toString(), "openai");
    EXPECT_EQ(archived.value("model").toString(), "whisper-1");
    EXPECT_TRUE(LXRecordingArchive::recordingPathForSessionIdentifier(identifier).endsWith(".ogg"));
    // Once the archive exists, no staged history-* link is left in the temporary audio root.
    EXPECT_TRUE(QDir(LXAudioStrategy::temporaryAudioRoot()).entryList({"history-*"}).isEmpty());

    const QVariantMap metrics = history->records().front().developerDiagnostics();
    EXPECT_EQ(metrics.value("audioTransportFormat").toString(), "ogg_opus");
    EXPECT_EQ(metrics.value("archiveFormat").toString(), "ogg_opus");
    // The network time is present and the model time is absent, which matches a transcription done
    // by a remote service.
    EXPECT_TRUE(metrics.contains("asrNetworkMs"));
    EXPECT_FALSE(metrics.contains("asrModelMs"));
    EXPECT_TRUE(metrics.contains("totalStopToTextMs"));
}

TEST_F(DictationRecordsTest, TheMetricsHandlerStoresOnlyRowsOfTheActiveSession) {
    makeController();
    controller->toggleRecording();
    // The session of a dictation that is cancelled on the next line; rows that carry it must be
    // dropped.
    const LXPipelineSession stale = controller->activeSession();
    controller->cancelCurrentTask();
    controller->toggleRecording();
    const LXPipelineSession session = controller->activeSession();
    // Removed so that the diagnostics entry count below sees only what this test writes.
    QFile::remove(LXRecordingDiagnosticsFileURL());
    // status is a number here, not text, which is the case the second half of the test relies on.
    const LXMetricsRecord row{{"time", "12-16 10:00:00"}, {"status", 7}};
    controller->persistPipelineMetricsRecord(row, stale);
    EXPECT_TRUE(LXLoadMetricsRecords().isEmpty());
    // The stale row changes neither the metrics file nor the active session.
    EXPECT_EQ(controller->activeSession(), session);

    // A status that is no text counts as a failure, in the row and in the diagnostics.
    controller->persistPipelineMetricsRecord(row, session);
    ASSERT_EQ(LXLoadMetricsRecords().size(), 1);
    EXPECT_EQ(LXLoadMetricsRecords().front().toMap().value("status").toString(), "失败");
    const QJsonArray entries =
        QJsonDocument::fromJson(testsupport::readAll(LXRecordingDiagnosticsFileURL())).array();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().toObject().value("outcome").toString(), "failed");
    // Persisting the active session's row also ends that session.
    EXPECT_TRUE(controller->activeSession().isNull());
    controller->cancelCurrentTask();
}

// A provider that answers 401 with the key it was sent in its body, in no words that mark it
// as one. The dictation fails and says so, yet no file it leaves, no file of the history's
// diagnostics export and no log line holds the key.
TEST_F(DictationRecordsTest, AKeyAProviderEchoesInItsErrorLandsInNoStoredText) {
    // Any distinctive string serves as the key. It is searched for byte by byte in the files and
    // as Latin-1 text in the log lines.
    const QByteArray key = "Zq4vR8mT2xLp6Wn";
    fakes::FakeHttpServer dashScope([](const fakes::FakeRequest &request) {
        // Echoes back whatever follows "Bearer " in the header, so the body holds exactly the key
        // that was sent.
        const QByteArray sent = request.header("Authorization").mid(int(qstrlen("Bearer ")));
        return fakes::respond(401, "credential " + sent + " was rejected");
    });
    // Requests for the provider's host are sent to the fake server instead.
    platform::http::setHostRedirectForTesting("dashscope.aliyuncs.com", QUrl(dashScope.baseURL()));
    auto &d = platform::Defaults::standard();
    d.set(LXTranscribeProviderDefaultsKey, "aliyun-qwen");
    d.set(LXTranscribeModelDefaultsKey, "fun-asr");
    setKey("aliyun-qwen", LXProviderCredentialPurposeTranscribe, key);
    // As after a launch: the key is in the keyring, and this process has not read it yet.
    LXCredentialStore::sharedStore().clearProcessCache();
    platform::forgetSecretsForTesting();
    // The observer may be called from other threads, so the appends and the final read below share
    // this mutex.
    std::mutex linesMutex;
    QStringList lines;
    platform::setLogObserver([&](const QString &line) {
        std::lock_guard lock(linesMutex);
        lines << line;
    });

    makeController();
    controller->toggleRecording();
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(outcomes.front().status, "failed");
    ASSERT_FALSE(dashScope.requests().isEmpty());
    // Proves that the real key was sent. Its absence everywhere below is therefore due to
    // redaction, not to a key that was never loaded.
    EXPECT_EQ(dashScope.requests().front().header("Authorization"), "Bearer " + key);
    ASSERT_EQ(history->records().size(), 1);
    EXPECT_EQ(history->records().front().errorMessage(),
              "API error (401): credential [REDACTED] was rejected");
    EXPECT_EQ(LXLoadMetricsRecords().last().toMap().value("error").toString(),
              "API error (401): credential [REDACTED] was rejected");
    // The recovery store's task file must exist, because the scan below expects to find it among
    // the files it checks.
    const QString tasks = QDir(recovery->directoryPath()).filePath("tasks.json");
    ASSERT_TRUE(QFile::exists(tasks));
    const QString exported = QDir(testsupport::homeDirectory()).filePath("diagnostics.zip");
    platform::Error error;
    ASSERT_TRUE(
        LXHistoryDiagnosticExporter::exportRecords(history->records(), QUrl::fromLocalFile(exported), &error))
        << error.description().toStdString();
    // Detached before the scan so that lines logged after this point are not recorded.
    platform::setLogObserver({});

    // Every file below the home: history.json, metrics.json, tasks.json, the recording and
    // audio diagnostics, the settings; the zip is read entry by entry instead.
    QStringList checked;
    QDirIterator files(testsupport::homeDirectory(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The export is compressed, so a byte search could miss the key; it is checked entry by
        // entry after the loop.
        if (path == exported)
            continue;
        checked << QFileInfo(path).fileName();
        EXPECT_FALSE(testsupport::readAll(path).contains(key)) << path.toStdString();
    }
    // Guards against a scan that passes only because these files were never written.
    for (const char *name : {"history.json", "metrics.json", "tasks.json"})
        EXPECT_TRUE(checked.contains(name)) << name;
    const testsupport::ZipContents zip = testsupport::readZip(exported);
    ASSERT_FALSE(zip.files.isEmpty());
    for (auto entry = zip.files.cbegin(); entry != zip.files.cend(); ++entry)
        EXPECT_FALSE(entry.value().contains(key)) << entry.key().toStdString();
    std::lock_guard lock(linesMutex);
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QString::fromLatin1(key))) << line.toStdString();
    // Clears the secrets registered during this test so that later tests start without them.
    platform::forgetSecretsForTesting();
}

} // namespace
