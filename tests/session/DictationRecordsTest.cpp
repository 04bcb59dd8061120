#include "session/DictationControllerFixture.h"

#include "audio/LXAudioStrategy.h"
#include "audio/LXRecordingArchive.h"
#include "support/FileAccess.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace sessiontest;
using DictationRecordsTest = DictationFixture;

TEST_F(DictationRecordsTest, AKeptRecordingIsArchivedFromItsOwnStagedLinkAndTheMetricsSayHowItTravelled) {
    platform::Defaults::standard().set("historySaveAudioFiles", true);
    makeController();
    controller->toggleRecording();
    const QString identifier = controller->activeSession().identifierString();
    controller->toggleRecording();
    ASSERT_TRUE(waitForEnd());
    QVariantMap archived;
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
    EXPECT_TRUE(QDir(LXAudioStrategy::temporaryAudioRoot()).entryList({"history-*"}).isEmpty());

    const QVariantMap metrics = history->records().front().developerDiagnostics();
    EXPECT_EQ(metrics.value("audioTransportFormat").toString(), "ogg_opus");
    EXPECT_EQ(metrics.value("archiveFormat").toString(), "ogg_opus");
    EXPECT_TRUE(metrics.contains("asrNetworkMs"));
    EXPECT_FALSE(metrics.contains("asrModelMs"));
    EXPECT_TRUE(metrics.contains("totalStopToTextMs"));
}

TEST_F(DictationRecordsTest, TheMetricsHandlerStoresOnlyRowsOfTheActiveSession) {
    makeController();
    controller->toggleRecording();
    const LXPipelineSession stale = controller->activeSession();
    controller->cancelCurrentTask();
    controller->toggleRecording();
    const LXPipelineSession session = controller->activeSession();
    QFile::remove(LXRecordingDiagnosticsFileURL());
    const LXMetricsRecord row{{"time", "12-16 10:00:00"}, {"status", 7}};
    controller->persistPipelineMetricsRecord(row, stale);
    EXPECT_TRUE(LXLoadMetricsRecords().isEmpty());
    EXPECT_EQ(controller->activeSession(), session);

    // A status that is no text counts as a failure, in the row and in the diagnostics.
    controller->persistPipelineMetricsRecord(row, session);
    ASSERT_EQ(LXLoadMetricsRecords().size(), 1);
    EXPECT_EQ(LXLoadMetricsRecords().front().toMap().value("status").toString(), "失败");
    const QJsonArray entries =
        QJsonDocument::fromJson(testsupport::readAll(LXRecordingDiagnosticsFileURL())).array();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().toObject().value("outcome").toString(), "failed");
    EXPECT_TRUE(controller->activeSession().isNull());
    controller->cancelCurrentTask();
}

} // namespace
