#include "ProgramProcess.h"
#include "app/LXInstanceLock.h"
#include "app/LXSnapshotSwitches.h"
#include "pipeline/LXHistoryRecordJson.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "settings/LXCustomPolishStyles.h"
#include "settings/LXSettingsKeys.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using programtest::Program;

// The same home every time it is seeded: names and times derive from these.
QString uuid(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

// What a user of a month has: 320 dictations over the past thirty days (most of them older
// than the week the retention keeps), one recovery task that expired and one that did not,
// each with its staged recording, speed records, settings with a dictionary and a style of
// their own (written before the one-shot migrations ran), the lock file of the last run, and
// what an interrupted history write left behind.
void seedHome(const QDateTime &now) {
    testsupport::resetHome();
    const QString support = platform::applicationSupportDirectory();

    QJsonArray records;
    for (int i = 0; i < 320; ++i) {
        LXHistoryRecordFields fields;
        fields.identifier = uuid(i);
        fields.sessionIdentifier = uuid(1000 + i);
        fields.createdAt = now.addSecs(-qint64(i) * 8100);
        fields.rawTranscript = QStringLiteral("第 %1 次口述").arg(i);
        fields.finalText = QStringLiteral("第 %1 次口述。").arg(i);
        fields.transcribeProvider = QStringLiteral("openai");
        fields.transcribeModel = QStringLiteral("whisper-1");
        fields.polishProvider = QStringLiteral("deepseek");
        fields.polishModel = QStringLiteral("deepseek-chat");
        fields.recordingSeconds = 3 + i % 5;
        fields.totalSeconds = 1.5;
        fields.status = QStringLiteral("完成");
        records.append(LXHistoryRecordDictionary(*LXHistoryRecord::make(fields)));
    }
    writeFile(support + QStringLiteral("/history.json"),
              QJsonDocument(QJsonObject{{"schemaVersion", 1}, {"records", records}}).toJson());
    writeFile(support + QStringLiteral("/.history.json.tmp-") + uuid(9000), "{\"schemaVersion\": 1");

    const QString recovery = support + QStringLiteral("/Recovery");
    QJsonArray tasks;
    for (const qint64 age : {3 * 3600, 60}) {
        const QString session = uuid(5000 + int(age));
        const QString audio = recovery + QLatin1Char('/') + session + QStringLiteral(".wav");
        writeFile(audio, QByteArray(4096, '\1'));
        tasks.append(QJsonObject{{"sessionIdentifier", session},
                                 {"stage", 1},
                                 {"rawTranscript", ""},
                                 {"audioPath", audio},
                                 {"sceneLabel", "通用"},
                                 {"causeMessage", "转写服务超时"},
                                 {"rawMode", false},
                                 {"capsuleRetryUsed", false},
                                 {"createdAt", double(now.addSecs(-age).toMSecsSinceEpoch()) / 1000.0}});
    }
    writeFile(recovery + QStringLiteral("/tasks.json"),
              QJsonDocument(QJsonObject{{"version", 1}, {"tasks", tasks}}).toJson(QJsonDocument::Compact));
    ::chmod(QFile::encodeName(recovery).constData(), 0700);

    QJsonArray metrics;
    for (int i = 0; i < 12; ++i)
        metrics.append(QJsonObject{{"time", QStringLiteral("12-0%1 10:00:00").arg(1 + i % 9)},
                                   {"transcribeProvider", "openai"},
                                   {"transcribeModel", "whisper-1"},
                                   {"chatProvider", "deepseek"},
                                   {"polishModel", "deepseek-chat"},
                                   {"recordingSeconds", 4.0},
                                   {"transcribeSeconds", 0.9},
                                   {"polishSeconds", 1.1},
                                   {"totalSeconds", 2.0},
                                   {"status", i == 3 ? "失败" : "完成"}});
    writeFile(support + QStringLiteral("/metrics.json"), QJsonDocument(metrics).toJson());
    writeFile(support + QStringLiteral("/instance.lock"), "4242\n");

    auto &defaults = platform::Defaults::standard();
    defaults.set(LXTranscribeProviderDefaultsKey, "openai");
    defaults.set(LXChatProviderDefaultsKey, "deepseek");
    defaults.set(LXPersonalDictionaryKey, "Brindlecove\n布林 -> Brindle");
    defaults.set(LXHistoryRetentionDaysDefaultsKey, 7);
    ASSERT_TRUE(LXUpsertCustomPolishStyleWithExamples(uuid(7000), QStringLiteral("会议纪要"),
                                                      QStringLiteral("整理成会议纪要。")));
    ASSERT_TRUE(defaults.hasStoredValue(LXCustomPolishStylesKey));
}

struct Entry {
    QString kind;
    qint64 size = 0;
    uint mode = 0;
    QByteArray content;
    bool operator==(const Entry &) const = default;
};

// Every entry below the home except the libraries' own caches: its kind, size, mode and,
// for files, content.
QMap<QString, Entry> tree() {
    const QDir home(testsupport::homeDirectory());
    const QString caches = qEnvironmentVariable("XDG_CACHE_HOME");
    QMap<QString, Entry> entries;
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(caches))
            continue;
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        Entry entry;
        entry.mode = status.st_mode;
        entry.size = S_ISDIR(status.st_mode) ? 0 : qint64(status.st_size);
        entry.kind = S_ISDIR(status.st_mode) ? "folder" : S_ISREG(status.st_mode) ? "file" : "other";
        if (S_ISREG(status.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                entry.content = file.readAll();
        }
        entries.insert(home.relativeFilePath(path), entry);
    }
    return entries;
}

QStringList differences(const QMap<QString, Entry> &before, const QMap<QString, Entry> &after) {
    QStringList lines;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            lines << QStringLiteral("removed %1").arg(it.key());
        else if (after.value(it.key()) != it.value())
            lines << QStringLiteral("changed %1 (%2 → %3 bytes, mode %4 → %5)")
                         .arg(it.key())
                         .arg(it->size)
                         .arg(after.value(it.key()).size)
                         .arg(it->mode, 0, 8)
                         .arg(after.value(it.key()).mode, 0, 8);
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key()))
            lines << QStringLiteral("created %1").arg(it.key());
    return lines;
}

// Every developer switch, run as a user runs it against a lived-in home, reads the stores
// and leaves every file as it was: nothing pruned, migrated, cleaned up or created. The
// capsule previews hold the single-instance lock while they run, which writes their process
// number into the lock file; that one change is theirs by design.
TEST(SnapshotSwitches, LeaveEveryFileOfTheHomeAsItWas) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("snapshot.png"));
    for (const LXSnapshotSwitch &snapshot : LXSnapshotSwitches()) {
        const QString name = QString::fromLatin1(snapshot.name);
        const bool render = name.startsWith(QLatin1String("--render"));
        const bool capsulePreview = name.startsWith(QLatin1String("--preview-hud"));
        // Each Control Center switch shows the overview; the pages that read the stores are
        // rendered once, and the history page with the stored records by every switch that
        // takes the option.
        QList<QStringList> tails{{}};
        if (name == QLatin1String("--render-control-center"))
            tails << QStringList{QStringLiteral("history")} << QStringList{QStringLiteral("speedtest")};
        if (snapshot.option)
            tails << QStringList{QStringLiteral("history"), QString::fromLatin1(snapshot.option)};
        for (const QStringList &tail : tails) {
            QStringList arguments{name};
            if (render)
                arguments << png;
            arguments << tail;
            SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
            seedHome(now);
            const QMap<QString, Entry> before = tree();
            // The capsule's stress previews leave their captures in the temporary folder
            // for the developer; here that is the test's own.
            Program program(arguments, {{QStringLiteral("TMPDIR"), out.path()}});
            if (render || capsulePreview) {
                EXPECT_EQ(program.waitForExit(60000), 0) << program.errorOutput().toStdString();
            } else {
                // The window stays until it is closed; once shown it has read everything.
                EXPECT_TRUE(program.waitForErrorOutput(QStringLiteral("Brindlecove preview shown")))
                    << program.errorOutput().toStdString();
                program.signal(SIGTERM);
                program.waitForExit();
            }
            QMap<QString, Entry> after = tree();
            const QString lock =
                QDir(testsupport::homeDirectory()).relativeFilePath(LXInstanceLock::defaultLockFilePath());
            if (capsulePreview && after.contains(lock))
                after[lock] = before.value(lock);
            const QStringList changes = differences(before, after);
            EXPECT_TRUE(changes.isEmpty()) << changes.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// The history page as a render draws it, of the seeded home or of an empty one, with or
// without the stored records.
QImage historyRender(bool seeded, bool storedHistory) {
    const QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("history.png"));
    if (seeded)
        seedHome(QDateTime::currentDateTimeUtc());
    else
        testsupport::resetHome();
    QStringList arguments{QStringLiteral("--render-control-center"), png, QStringLiteral("history")};
    if (storedHistory)
        arguments << QString::fromLatin1(LXSnapshotStoredHistoryOption);
    Program program(arguments);
    EXPECT_EQ(program.waitForExit(60000), 0) << program.errorOutput().toStdString();
    return QImage(png);
}

// Without the option the history page of a lived-in home renders as an empty one does;
// with it the page lists the records, which the store loads on a thread of its own while
// the window is made; of an empty home it still renders empty.
TEST(SnapshotSwitches, TheHistoryOptionListsTheStoredRecordsAndNothingElse) {
    const QImage empty = historyRender(false, false);
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(historyRender(true, false), empty);
    EXPECT_EQ(historyRender(false, true), empty);
    const QImage listed = historyRender(true, true);
    ASSERT_EQ(listed.size(), empty.size());
    EXPECT_NE(listed, empty);
}

} // namespace
