/*
 * Exercises appending paste diagnostics as JSON lines. The tests cover the private file and folder
 * modes, the timestamp added to each record, rotation to a previous file at the size limit, and
 * the log line mirroring each write. They also cover refusals for unserializable records, a
 * symlink and a pipe at the log path. Appends go through a queue, so every append here waits for
 * it to drain before the file or log lines are inspected; the fixture also drains it and removes
 * the file before each test.
 */
#include "insertion/LXPasteDiagnostics.h"

#include "platform/Log.h"
#include "support/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readAll;

void writeBytes(const QString &path, qint64 size) {
    // Creates missing parent folders so a file can be placed before the code under test has made
    // its folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// The rotated file sits beside the live log in the same folder.
QString previousPath() {
    return QFileInfo(LXPasteDiagnosticsURL()).dir().filePath("paste-diagnostics.previous.jsonl");
}

void append(const QVariantMap &record) {
    LXAppendPasteDiagnostic(record);
    LXPasteDiagnosticsQueue().waitUntilIdle();
}

// Other tests of this program paste and leave their diagnostics queued; a line of theirs
// landing in this test's fresh home would be read as this test's.
class PasteDiagnostics : public testing::Test {
protected:
    void SetUp() override {
        LXPasteDiagnosticsQueue().waitUntilIdle();
        QFile::remove(LXPasteDiagnosticsURL());
    }
};

TEST_F(PasteDiagnostics, FirstLineCreatesAPrivateFileInAPrivateFolder) {
    append({{"phase", "paste-observation"}, {"insertedTextLength", 3}});
    const QString path = LXPasteDiagnosticsURL();
    EXPECT_TRUE(path.endsWith("/Brindlecove/paste-diagnostics.jsonl"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only permission bits are compared: 0600 for the file and 0700 for its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QList<QByteArray> lines = readAll(path).split('\n');
    // One record gives one line plus the empty piece after its final newline.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].isEmpty());
    const QJsonObject object = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(object["insertedTextLength"].toInt(), 3);
    // The added timestamp is UTC with three fractional digits of seconds.
    EXPECT_TRUE(object["timestamp"].toString().contains(
        QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")));
}

TEST_F(PasteDiagnostics, RotatesAtTwoMebibytes) {
    struct Case {
        qint64 size;
        bool rotated;
    };
    for (const Case &c :
         {Case{LXPasteDiagnosticsRotationBytes, true}, Case{LXPasteDiagnosticsRotationBytes - 1, false}}) {
        SCOPED_TRACE(c.size);
        QFile::remove(previousPath());
        // A 5-byte older rotation is placed first, so its size afterwards shows whether rotation
        // replaced it.
        writeBytes(previousPath(), 5); // an older rotation is replaced
        writeBytes(LXPasteDiagnosticsURL(), c.size);
        append({{"phase", "x"}, {"timestamp", "kept as given"}});
        const QByteArray current = readAll(LXPasteDiagnosticsURL());
        // A record's own timestamp is written as given, not replaced.
        EXPECT_EQ(current.endsWith("\"timestamp\":\"kept as given\"}\n"), true);
        // After rotation the live file holds only the new short line, so under 100 bytes; without
        // rotation it keeps its filler and is far larger.
        EXPECT_EQ(current.size() < 100, c.rotated);
        EXPECT_EQ(QFileInfo(previousPath()).size(), c.rotated ? c.size : 5);
    }
}

TEST_F(PasteDiagnostics, UnserializableRecordIsLoggedAndNotWritten) {
    QStringList lines;
    platform::setLogObserver([&](const QString &line) { lines << line; });
    // A QByteArray value cannot be put into JSON, so the record yields one log line and no file at
    // all.
    append({{"phase", "x"}, {"bytes", QByteArray("raw")}});
    platform::setLogObserver({});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Brindlecove paste diagnostic serialization failed: "));
    EXPECT_FALSE(QFileInfo::exists(LXPasteDiagnosticsURL()));
}

TEST_F(PasteDiagnostics, LogLineCarriesTheJsonAndSnapshotsLoseTheFieldText) {
    QStringList lines;
    platform::setLogObserver([&](const QString &line) { lines << line; });
    const LXPasteFocusSnapshot snapshot{{"valueLength", 6}, {LXPrivatePasteValueKey, "secret"}};
    append({{"focusBefore", LXPasteDiagnosticSnapshot(snapshot)}, {"timestamp", "t"}});
    platform::setLogObserver({});
    ASSERT_EQ(lines.size(), 1);
    // LXPasteDiagnosticSnapshot dropped the private value key, so only valueLength remains, and
    // the logged JSON is compact with keys in sorted order.
    EXPECT_EQ(lines[0], R"(Brindlecove paste diagnostic: {"focusBefore":{"valueLength":6},"timestamp":"t"})");
    EXPECT_FALSE(readAll(LXPasteDiagnosticsURL()).contains("secret"));
    // An empty snapshot stays empty.
    EXPECT_TRUE(LXPasteDiagnosticSnapshot({}).isEmpty());
}

TEST_F(PasteDiagnostics, NeverWritesThroughALinkAtTheLogPath) {
    const QString outside =
        QDir(QDir::tempPath()).filePath("insertion-link-target-" + QString::number(getpid()));
    writeBytes(outside, 4);
    QDir().mkpath(QFileInfo(LXPasteDiagnosticsURL()).path());
    // The log path is a symlink to a 4-byte file elsewhere; the unchanged size after the append
    // shows nothing was written through it.
    ASSERT_TRUE(QFile::link(outside, LXPasteDiagnosticsURL()));
    append({{"phase", "x"}});
    EXPECT_EQ(QFileInfo(outside).size(), 4);
    QFile::remove(outside);
}

TEST_F(PasteDiagnostics, APipeAtTheLogPathIsRefusedWithoutWaiting) {
    QDir().mkpath(QFileInfo(LXPasteDiagnosticsURL()).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(LXPasteDiagnosticsURL()).constData(), 0600), 0);
    QStringList lines;
    platform::setLogObserver([&](const QString &line) { lines << line; });
    append({{"phase", "x"}}); // nobody reads the pipe: a blocking open would never return
    platform::setLogObserver({});
    // Two log lines arrive and only the second, the refusal, is checked; afterwards the pipe is
    // still at the path, neither replaced nor removed.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("Brindlecove paste diagnostic not written: not a regular file: "));
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(LXPasteDiagnosticsURL()).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

} // namespace
