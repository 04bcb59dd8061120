/*
 * Tests the metrics JSON file: where it lives, which contents load as rows, and how saves write
 * indented JSON with owner-only permissions in one atomic replace. Each save posts a change
 * notification, delivered on the main thread even when the save ran elsewhere. A file that cannot
 * be read as rows is moved aside before anything replaces it, and a save is refused if that move
 * fails. ChangeCounter and LoggedLines watch notifications and log lines while they live, and
 * appends keep the newest hundred rows with a reduced error text.
 */
#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXMetricsRecord.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "support/FileAccess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <mutex>
#include <thread>

namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT here returns only from this helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The "index" field tells rows apart in the order checks.
LXMetricsRecord row(int index) {
    return {{QStringLiteral("time"), QStringLiteral("01-02 03:04:05")}, {QStringLiteral("index"), index}};
}

// Counts "BrindlecoveMetricsDidChange" and whether each arrived on the main thread.
struct ChangeCounter {
    QObject owner;
    int count = 0;
    bool allOnMainThread = true;
    ChangeCounter() {
        platform::NotificationCenter::defaultCenter().addObserver(
            LXMetricsDidChangeNotificationName, nullptr, &owner, [this](const platform::Notification &) {
                ++count;
                // qApp->thread() is the main thread, so one notification delivered on another
                // thread turns the flag false for good.
                allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
            });
    }
};

// Collects the log lines written while it lives, from any thread.
class LoggedLines {
public:
    LoggedLines() {
        // Log lines can come from any thread, so the list is guarded; the destructor clears the
        // observer.
        platform::setLogObserver([this](const QString &line) {
            std::lock_guard lock(mutex_);
            lines_ << line;
        });
    }
    ~LoggedLines() { platform::setLogObserver({}); }
    QStringList lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    QStringList lines_;
};

} // namespace

TEST(LXMetricsFile, LivesInThePrivateSupportFolder) {
    const QString folder = QDir(platform::applicationSupportDirectory()).absolutePath();
    // The folder is deleted first, so each URL call must recreate it; the 0077 mask requires no
    // group or other permission bits.
    QDir(folder).removeRecursively();
    EXPECT_EQ(LXMetricsFileURL(), folder + QStringLiteral("/metrics.json"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
    QDir(folder).removeRecursively();
    EXPECT_EQ(LXRecordingDiagnosticsFileURL(), folder + QStringLiteral("/recording-protection-metrics.json"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
}

TEST(LXMetricsFile, LoadsOnlyAnArrayOfRows) {
    struct Row {
        const char *name;
        QByteArray content; // null: no file
        int expectedRows;
    };
    const Row rows[] = {
        {"missing file", QByteArray(), 0},
        {"object", "{\"time\": \"x\"}", 0},
        {"number", "42", 0},
        {"invalid JSON", "[{\"time\": ", 0},
        {"array of anything", "[{\"time\": \"x\"}, 3, \"s\"]", 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each case starts without a file; a null content leaves it missing.
        QFile::remove(LXMetricsFileURL());
        if (!r.content.isNull())
            writeFile(LXMetricsFileURL(), r.content);
        EXPECT_EQ(LXLoadMetricsRecords().size(), r.expectedRows);
    }
}

TEST(LXMetricsFile, SavesPrettyPrintedPrivateJsonAndAnnounces) {
    ChangeCounter changes;
    // An empty list still writes an array and posts exactly one notification.
    LXSaveMetricsRecords({});
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(QJsonDocument::fromJson(readFile(LXMetricsFileURL())).array().size(), 0);

    LXSaveMetricsRecords({row(1), row(2)});
    EXPECT_EQ(changes.count, 2);
    const QByteArray bytes = readFile(LXMetricsFileURL());
    // A newline followed by four spaces before an object shows the JSON was written indented.
    EXPECT_TRUE(bytes.contains("\n    {"));
    EXPECT_EQ(QFileInfo(LXMetricsFileURL()).permissions() & 0x0077, 0);
    EXPECT_EQ(LXLoadMetricsRecords(), (QVariantList{row(1), row(2)}));
}

TEST(LXMetricsFile, AnnouncesABackgroundSaveOnTheMainThreadLater) {
    ChangeCounter changes;
    std::thread([] { LXSaveMetricsRecords({row(1)}); }).join();
    // The background save posts its notification to the main thread, so none arrives until posted
    // events are processed.
    EXPECT_EQ(changes.count, 0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(changes.allOnMainThread);
}

TEST(LXMetricsFile, WritesNothingForRowsJsonCannotHold) {
    LXSaveMetricsRecords({row(1)});
    const QByteArray before = readFile(LXMetricsFileURL());
    ChangeCounter changes;
    LXSaveMetricsRecords(
        {QVariantMap{{QStringLiteral("totalSeconds"), std::numeric_limits<double>::quiet_NaN()}}});
    LXSaveMetricsRecords({QVariant(QDateTime::currentDateTimeUtc())});
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(readFile(LXMetricsFileURL()), before);
}

TEST(LXMetricsFile, ReplacesTheFileInOneStep) {
    LXSaveMetricsRecords({row(1)});
    const QByteArray before = readFile(LXMetricsFileURL());
    QByteArray seenDuringWrite;
    // The hook runs between flush and rename, so reading the path there still sees the previous
    // content.
    platform::setAtomicWriteInterruptionForTesting([&] { seenDuringWrite = readFile(LXMetricsFileURL()); });
    LXSaveMetricsRecords({row(1), row(2)});
    platform::setAtomicWriteInterruptionForTesting({});
    EXPECT_EQ(seenDuringWrite, before);
    EXPECT_EQ(LXLoadMetricsRecords().size(), 2);
}

// A file that cannot be read as rows may be the only copy of the user's speed records:
// reading reports it and changes nothing, and the next save moves it aside first.
TEST(LXMetricsFile, KeepsADamagedOrUnreadableFileAsideInsteadOfOverwritingIt) {
    const QByteArray rows = "[{\"time\": \"01-01 00:00:00\"}, {\"time\": \"01-01 00:00:01\"}]";
    const struct {
        const char *name;
        QByteArray content;
        bool unreadable;
        const char *underlyingDomain; // nullptr: no underlying error
    } cases[] = {
        {"cut-off JSON", "[{\"time\": \"01-01 00:00:00\", \"totalSeconds\": 1.5},", false,
         "com.quolmar.brindlecove.json"},
        {"an object", "{\"time\": \"01-01 00:00:00\"}", false, nullptr},
        {"rows of mode 000", rows, true, "com.quolmar.brindlecove.files"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetHome();
        const QString path = LXMetricsFileURL();
        writeFile(path, c.content);
        // Mode 000 makes the open fail while the bytes stay valid rows.
        if (c.unreadable)
            QFile::setPermissions(path, QFileDevice::Permissions());
        LoggedLines logged;
        {
            testsupport::FileModesEnforced modes;
            platform::Error problem;
            // Loading returns no rows and error code 1; the JSON parse error or the file-access
            // error comes along as the underlying error, and the object case has none because it
            // parses.
            EXPECT_TRUE(LXLoadMetricsRecords(&problem).isEmpty());
            EXPECT_TRUE(problem.is(LXMetricsFileErrorDomain, 1));
            if (c.underlyingDomain) {
                ASSERT_TRUE(problem.underlying);
                EXPECT_EQ(problem.underlying->domain, QString::fromLatin1(c.underlyingDomain));
            } else {
                EXPECT_FALSE(problem.underlying);
            }
            // The append after a failed load must move the damaged file aside rather than
            // overwrite it, leaving a file holding row(1) alone.
            LXAppendMetricsRecord(row(1));
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        EXPECT_EQ(LXLoadMetricsRecords(), (QVariantList{row(1)}));
        const QDir folder = QFileInfo(path).dir();
        const QStringList aside = folder.entryList({QStringLiteral("metrics-corrupt-*.json")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile::setPermissions(folder.filePath(aside.front()), QFileDevice::ReadOwner);
        EXPECT_EQ(readFile(folder.filePath(aside.front())), c.content);
        // Exactly one log line, naming the aside file at its end.
        ASSERT_EQ(logged.lines().size(), 1);
        EXPECT_TRUE(logged.lines().front().startsWith(QStringLiteral("Brindlecove metrics file damaged (")));
        EXPECT_TRUE(logged.lines().front().endsWith(QStringLiteral("; kept aside as ") + aside.front()));
    }
}

TEST(LXMetricsFile, WritesNothingOverADamagedFileThatCannotBeMoved) {
    // In this folder metrics.json and its temporary file fit the path limit, the name it
    // would be kept aside under does not.
    const QString dataHome = testsupport::folderOfLength(4030 - int(sizeof("/Brindlecove")) + 1);
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // LXMetricsFileURL resolves under XDG_DATA_HOME here; the previous value is put back at the
    // end.
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    const QString path = LXMetricsFileURL();
    writeFile(path, "[{\"time\": ");
    LoggedLines logged;
    ChangeCounter changes;

    platform::Error error;
    // The move aside fails with ENAMETOOLONG, so the save returns false with code 2, leaves the
    // damaged bytes, posts nothing and logs one line.
    EXPECT_FALSE(LXSaveMetricsRecords({row(1)}, &error));
    EXPECT_TRUE(error.is(LXMetricsFileErrorDomain, 2));
    ASSERT_TRUE(error.underlying);
    EXPECT_EQ(error.underlying->code, ENAMETOOLONG);
    EXPECT_EQ(readFile(path), "[{\"time\": ");
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count, 0);
    ASSERT_EQ(logged.lines().size(), 1);
    EXPECT_TRUE(logged.lines().front().endsWith(QStringLiteral("could not be moved aside (") +
                                                error.underlying->message + QStringLiteral("); not saved")));

    // Once the file is gone, saving works again.
    QFile::remove(path);
    // Without a damaged file there is nothing to move, so the same long folder saves normally.
    EXPECT_TRUE(LXSaveMetricsRecords({row(1)}));
    EXPECT_EQ(LXLoadMetricsRecords(), (QVariantList{row(1)}));
    qputenv("XDG_DATA_HOME", previous);
}

TEST(LXAppendMetricsRecord, KeepsTheNewestHundredRows) {
    QVariantList rows;
    for (int i = 0; i < 100; ++i)
        rows << row(i);
    LXSaveMetricsRecords(rows);
    // Rows 0 to 99 plus row 100 make 101, so row 0 is dropped: the first kept index is 1, the last
    // 100.
    LXAppendMetricsRecord(row(100));
    const QVariantList stored = LXLoadMetricsRecords();
    ASSERT_EQ(stored.size(), 100);
    EXPECT_EQ(stored.front().toMap().value(QStringLiteral("index")), 1);
    EXPECT_EQ(stored.back().toMap().value(QStringLiteral("index")), 100);

    // Appending no record leaves the count at 100.
    LXAppendMetricsRecord(std::nullopt);
    EXPECT_EQ(LXLoadMetricsRecords().size(), 100);
}

TEST(LXAppendMetricsRecord, StoresTheErrorInItsSafeForm) {
    struct Row {
        QVariant error;
        QVariant stored;
    };
    // A message carrying a credential is replaced by a fixed generic message, a multi-line one
    // keeps its first line, and whitespace alone becomes empty.
    const Row rows[] = {
        {QStringLiteral("HTTP 401: Authorization: Bearer sk-live-123"),
         QStringLiteral("处理失败，请检查服务配置或网络后重试。")},
        {QStringLiteral("网络超时\n详细信息"), QStringLiteral("网络超时")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("  "), QStringLiteral("")},
    };
    for (const Row &r : rows) {
        QFile::remove(LXMetricsFileURL());
        LXMetricsRecord record = row(1);
        record.insert(QStringLiteral("error"), r.error);
        LXAppendMetricsRecord(record);
        EXPECT_EQ(LXLoadMetricsRecords().front().toMap().value(QStringLiteral("error")), r.stored)
            << r.error.toString().toStdString();
    }
    // The credential text must appear nowhere in the file, not just in the error field.
    EXPECT_FALSE(readFile(LXMetricsFileURL()).contains("sk-live"));
}

TEST(LXMetricsCSVCell, QuotesOnlyWhereCsvNeedsIt) {
    // A null string gives empty text; a cell is quoted only for a comma, quote, CR or LF, with
    // inner quotes doubled.
    const std::pair<QString, QString> rows[] = {
        {QString(), QStringLiteral("")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("carriage\rreturn"), QStringLiteral("\"carriage\rreturn\"")},
        {QStringLiteral("crlf\r\n\"end\""), QStringLiteral("\"crlf\r\n\"\"end\"\"\"")},
    };
    for (const auto &[input, expected] : rows)
        EXPECT_EQ(LXMetricsCSVCell(input), expected) << input.toStdString();
}
