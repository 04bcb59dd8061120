/*
 * Checks the recording diagnostics store and the record that feeds it. The store is a JSON array
 * that keeps the newest 500 entries, with owner-only file permissions. A file that is not an array
 * is moved aside under a "corrupt" name before new entries are written. A diagnostics record keeps
 * only the first stamp per key and counts audio frames, and the entry builder measures capture
 * time from those stamps. The fixture deletes the file before each of its tests, so every count
 * starts at zero.
 */
#include "pipeline/LXMetricsFile.h"
#include "session/LXRecordingDiagnostics.h"
#include "support/FileAccess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

// A file that is missing or not an array parses to an empty array here, so its size reads 0.
QJsonArray storedEntries() {
    return QJsonDocument::fromJson(testsupport::readAll(LXRecordingDiagnosticsFileURL())).array();
}

class RecordingDiagnosticsFile : public testing::Test {
protected:
    // The plain TEST further down does not use this fixture because it never touches the file.
    void SetUp() override { QFile::remove(LXRecordingDiagnosticsFileURL()); }
};

// Entries 1 to 500 are seeded, then entry 501 is appended. The oldest entry, 1, is dropped, so the
// array now runs from 2 to 501.
TEST_F(RecordingDiagnosticsFile, KeepsTheNewest500EntriesPrivately) {
    QJsonArray full;
    for (int i = 1; i <= 500; ++i)
        full.append(QJsonObject{{"index", i}});
    QFile file(LXRecordingDiagnosticsFileURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(full).toJson());
    file.close();
    LXAppendRecordingDiagnostics({{"index", 501}});
    const QJsonArray entries = storedEntries();
    ASSERT_EQ(entries.size(), 500);
    EXPECT_EQ(entries.first().toObject().value("index").toInt(), 2);
    EXPECT_EQ(entries.last().toObject().value("index").toInt(), 501);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(LXRecordingDiagnosticsFileURL()).constData(), &status), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // An empty entry still leaves the count at exactly 500.
    LXAppendRecordingDiagnostics({});
    EXPECT_EQ(storedEntries().size(), 500);
}

TEST_F(RecordingDiagnosticsFile, ADamagedFileIsKeptAsideNotWrittenOver) {
    QFile file(LXRecordingDiagnosticsFileURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"not": "an array"})");
    file.close();
    LXAppendRecordingDiagnostics({{"outcome", "completed"}});
    // The damaged content is not merged in: the new file holds only the appended entry.
    EXPECT_EQ(storedEntries().size(), 1);
    const QStringList aside = QFileInfo(LXRecordingDiagnosticsFileURL())
                                  .dir()
                                  .entryList({"recording-protection-metrics-corrupt-*.json"});
    // Exactly one aside file must exist, and it must hold the original bytes unchanged.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testsupport::readAll(QFileInfo(LXRecordingDiagnosticsFileURL()).dir().filePath(aside.front())),
              R"({"not": "an array"})");
}

TEST(RecordingDiagnostics, FirstStampWinsAndTheEntryMeasuresTheCapture) {
    LXRecordingDiagnostics record(
        LXRecordingDiagnosticsStartValues({"ID", 3, 10.0, "openai", "whisper-1", true, 0.75}));
    record.stampOnce("local_capture_started_at", 12.0);
    // The stamp is already set, so 13.0 is ignored and 12.0 stays.
    record.stampOnce("local_capture_started_at", 13.0);
    // A zero time and an empty key are both dropped, so neither adds a key.
    record.stampOnce("shortcut_released_at", 0);
    record.stampOnce("", 14.0);
    // The first frame sets first_audio_frame_at. Every frame adds to local_audio_frame_count.
    record.noteAudioFrame(12.5);
    record.noteAudioFrame(12.6);
    const QVariantMap values = record.snapshot();
    EXPECT_EQ(values.value("local_capture_started_at").toDouble(), 12.0);
    EXPECT_FALSE(values.contains("shortcut_released_at"));
    EXPECT_EQ(values.value("first_audio_frame_at").toDouble(), 12.5);
    EXPECT_EQ(values.value("local_audio_frame_count").toULongLong(), 2u);
    EXPECT_EQ(values.size(), 17 + 2);

    const QVariantMap entry = LXRecordingDiagnosticsEntry(
        values, {{"hasDetectedSpeech", true}, {"generation", 99}}, {}, 20.5, 1.7e9);
    EXPECT_EQ(entry.value("outcome").toString(), "unknown");
    // The stop time 20.5 minus the capture start 12.0 gives 8.5.
    EXPECT_EQ(entry.value("local_capture_seconds").toDouble(), 8.5);
    EXPECT_EQ(entry.value("generation").toInt(), 99); // the guard's snapshot wins
    EXPECT_EQ(entry.value("recorded_at").toDouble(), 1.7e9);
    // A capture that never started, or a clock that went back, measures 0.
    EXPECT_EQ(LXRecordingDiagnosticsEntry({}, {}, "failed", 5, 0).value("local_capture_seconds").toDouble(),
              0);
    // The start is 9.0 and the stop is 5, so the span would be -4. It is clamped to 0.
    EXPECT_EQ(LXRecordingDiagnosticsEntry({{"local_capture_started_at", 9.0}}, {}, "failed", 5, 0)
                  .value("local_capture_seconds")
                  .toDouble(),
              0);
}

} // namespace
