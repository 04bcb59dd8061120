/*
 * Exercises LXRecoveryTaskStore inside a test home folder. Staging copies a recording into the
 * Recovery folder as the session's own file and starts a task; registerFailure records how far a
 * session got; consumeCapsuleRetry spends a one-time retry; removeTask drops a task along with its
 * staged copy. The fixture injects a movable clock, so age limits of 30 minutes and the three-task
 * cap can be hit to the millisecond. It also counts change notifications, which are read only
 * after the event loop is pumped. Each mutation rewrites tasks.json, which the tests parse back
 * directly.
 */
#include "pipeline/LXRecoveryTaskStore.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "support/FileAccess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Session identifiers must be UUID-shaped; these four are valid, while identifiers like
// "not-a-uuid" or "../../escape" are refused.
const QString kSessionA = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString kSessionB = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
const QString kSessionC = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001");
const QString kSessionD = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000002");

// ASSERT_TRUE in a void helper only returns from the helper, so a failed open is recorded but the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

using testsupport::readAll;

class RecoveryTaskStoreTest : public testing::Test {
protected:
    QString home() const { return testsupport::homeDirectory(); }
    QString recoveryFolder() const { return home() + QStringLiteral("/Recovery"); }

    // The clock lambda reads the fixture's clock member on every call, so advance() moves the
    // store's idea of now. Every store made here, including one made after a reset, adds to the
    // same notification counter.
    std::unique_ptr<LXRecoveryTaskStore> makeStore() {
        auto store = std::make_unique<LXRecoveryTaskStore>(recoveryFolder(), [this] { return clock; });
        platform::NotificationCenter::defaultCenter().addObserver(
            LXRecoveryTaskStoreDidChangeNotification, store.get(), &owner,
            [this](const platform::Notification &) { ++notifications; });
        return store;
    }

    QString recording(const QString &name, const QByteArray &bytes = "RIFF....WAVE") {
        const QString path = home() + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    }

    QJsonArray manifestTasks() const {
        return QJsonDocument::fromJson(readAll(recoveryFolder() + QStringLiteral("/tasks.json")))
            .object()
            .value(QStringLiteral("tasks"))
            .toArray();
    }

    // Pumping the event loop first lets pending deliveries run, so the count includes everything
    // posted so far.
    int deliveredNotifications() {
        QCoreApplication::processEvents();
        return notifications;
    }

    void advance(qint64 milliseconds) { clock = clock.addMSecs(milliseconds); }

    // The start time is 1,700,000,000,000 ms after the epoch in UTC, so a task created at the
    // start is written to the manifest with createdAt 1,700,000,000 seconds.
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    QObject owner;
    int notifications = 0;
};

} // namespace

TEST_F(RecoveryTaskStoreTest, StagingCopiesTheRecordingAndStartsAStageZeroTask) {
    auto store = makeStore();
    const QString source = recording(QStringLiteral("session.wav"), "first take");
    platform::Error error;
    ASSERT_TRUE(store->stageAudio(source, kSessionA, &error)) << error.description().toStdString();

    const QString staged = recoveryFolder() + QLatin1Char('/') + kSessionA + QStringLiteral(".wav");
    const auto task = store->taskForSessionIdentifier(kSessionA);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->audioPath, staged);
    EXPECT_EQ(task->stage, LXRecoveryStageAudioStaged);
    EXPECT_EQ(task->sceneLabel, QStringLiteral("通用"));
    EXPECT_TRUE(task->rawTranscript.isEmpty() && !task->rawTranscript.isNull());
    EXPECT_EQ(task->createdAt, clock);
    EXPECT_EQ(readAll(staged), "first take");
    EXPECT_TRUE(QFile::exists(source));
    // In Qt's permission flags, 0x0077 covers the group and other bits, so zero means only the
    // owner can reach the staged copy.
    EXPECT_EQ(QFile(staged).permissions() & 0x0077, 0);
    EXPECT_EQ(deliveredNotifications(), 1);

    const QJsonObject entry = manifestTasks().at(0).toObject();
    // A manifest entry has exactly nine keys, so adding or dropping a persisted field breaks this
    // count.
    EXPECT_EQ(entry.keys().size(), 9);
    EXPECT_EQ(entry.value(QStringLiteral("audioPath")).toString(), staged);
    EXPECT_DOUBLE_EQ(entry.value(QStringLiteral("createdAt")).toDouble(), 1'700'000'000.0);
    EXPECT_EQ(QFile(store->manifestPath()).permissions() & 0x0077, 0);

    // A source without an extension is staged as WAV; staging the same session again
    // replaces the copy and keeps the creation date.
    advance(5000);
    // The source here has no extension, and the same staged .wav path receives the new bytes.
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("noext"), "second take"), kSessionA));
    EXPECT_EQ(readAll(staged), "second take");
    EXPECT_EQ(store->taskForSessionIdentifier(kSessionA)->createdAt, clock.addMSecs(-5000));
}

TEST_F(RecoveryTaskStoreTest, StagingRefusesWhatItCannotStageSafely) {
    auto store = makeStore();
    const QString source = recording(QStringLiteral("take.wav"));
    struct Case {
        QString source;
        QString session;
        bool reportsError;
    };
    // A null source or a null session is refused without touching the error. A traversal, a
    // non-UUID session or a missing source file is refused with an error filled in.
    const Case cases[] = {
        {QString(), kSessionA, false},
        {source, QString(), false},
        {source, QStringLiteral("../../escape"), true},
        {source, QStringLiteral("not-a-uuid"), true},
        {home() + QStringLiteral("/missing.wav"), kSessionA, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.session.toStdString());
        // The "untouched" domain acts as a sentinel: if it changed, stageAudio wrote an error.
        platform::Error error(QStringLiteral("untouched"), 0, QString());
        EXPECT_FALSE(store->stageAudio(c.source, c.session, &error));
        EXPECT_EQ(error.domain != QStringLiteral("untouched"), c.reportsError);
    }
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));
    // Only tasks.json is expected in the folder, so none of the refused cases leaves a partial
    // copy behind.
    EXPECT_EQ(QDir(recoveryFolder()).entryList(QDir::Files), QStringList({QStringLiteral("tasks.json")}));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/escape.wav")));
    EXPECT_EQ(deliveredNotifications(), 0);
}

TEST_F(RecoveryTaskStoreTest, RegistrationKeepsStagedAudioAndTheUsedCapsuleRetry) {
    auto store = makeStore();
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("a.wav")), kSessionA));

    // Null transcript and label arguments keep the defaults set at staging, and the staged audio
    // path carries over into the failure task.
    LXRecoveryTask task = store->registerFailure(kSessionA, LXRecoveryStageTranscriptionFailed, QString(),
                                                 QString(), QStringLiteral("网络超时"), false);
    EXPECT_EQ(task.stage, LXRecoveryStageTranscriptionFailed);
    EXPECT_EQ(task.sceneLabel, QStringLiteral("通用"));
    EXPECT_TRUE(task.rawTranscript.isEmpty() && !task.rawTranscript.isNull());
    EXPECT_FALSE(task.audioPath.isEmpty());

    // The retry can be spent once; the second call returns false.
    EXPECT_TRUE(store->consumeCapsuleRetry(kSessionA));
    EXPECT_FALSE(store->consumeCapsuleRetry(kSessionA));
    // The final true argument sets rawMode. A spent retry stays marked through a later
    // registration, and a non-null transcript and label replace the defaults.
    task = store->registerFailure(kSessionA, LXRecoveryStagePolishFailed, QStringLiteral("原文"),
                                  QStringLiteral("备忘录"), QString(), true);
    EXPECT_TRUE(task.capsuleRetryUsed);
    EXPECT_EQ(task.rawTranscript, QStringLiteral("原文"));
    EXPECT_EQ(task.sceneLabel, QStringLiteral("备忘录"));
    EXPECT_TRUE(task.rawMode);
    EXPECT_FALSE(store->consumeCapsuleRetry(kSessionA));
    // The two false consumes post nothing, which is why four notifications are expected, not five.
    EXPECT_EQ(deliveredNotifications(), 4); // staging, two registrations, one retry

    // The used retry survives a relaunch.
    store.reset();
    // The new store loads from disk. The spent retry stays spent, an unknown session also gives
    // false, and loading itself posts nothing, so the count stays at four.
    store = makeStore();
    EXPECT_FALSE(store->consumeCapsuleRetry(kSessionA));
    EXPECT_FALSE(store->consumeCapsuleRetry(kSessionB));
    EXPECT_EQ(deliveredNotifications(), 4);
}

// The staged copy keeps the source's extension, here .ogg.
TEST_F(RecoveryTaskStoreTest, RemovalDeletesTheStagedCopyAndAlwaysRewritesAndPosts) {
    auto store = makeStore();
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("a.ogg")), kSessionA));
    const QString staged = store->taskForSessionIdentifier(kSessionA)->audioPath;
    EXPECT_TRUE(staged.endsWith(QStringLiteral(".ogg")));

    store->removeTask(kSessionA);
    EXPECT_FALSE(QFile::exists(staged));
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));

    // With the manifest deleted, removing a session that has no task still writes a new manifest.
    QFile::remove(store->manifestPath());
    store->removeTask(kSessionB);
    EXPECT_TRUE(QFile::exists(store->manifestPath()));
    store->removeTask(QString());
    // Staging, removing A and removing B give three; so the empty-session removal is the one call
    // that neither writes nor posts.
    EXPECT_EQ(deliveredNotifications(), 3);
}

// A is created at t, B at t+1 ms and C at t+2 ms.
TEST_F(RecoveryTaskStoreTest, PruningKeepsTheThreeNewestTasksYoungerThanHalfAnHour) {
    auto store = makeStore();
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("old.wav")), kSessionA));
    const QString oldStaged = store->taskForSessionIdentifier(kSessionA)->audioPath;
    advance(1);
    store->registerFailure(kSessionB, 1, QString(), QString(), QString(), false);
    advance(1);
    store->registerFailure(kSessionC, 1, QString(), QString(), QString(), false);

    // Exactly 1800 s after A, everything is kept, and a staging adds a fourth task before
    // any pruning can drop one.
    advance(1800 * 1000 - 2);
    // At t+1,800,000 ms A is exactly 1800 s old and is kept, so the limit is inclusive. Staging D
    // makes four tasks without dropping any.
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("d.wav")), kSessionD));
    EXPECT_EQ(manifestTasks().size(), 4);
    EXPECT_TRUE(QFile::exists(oldStaged));

    // One millisecond later A is too old; the next registration prunes back to three.
    advance(1);
    // At t+1,800,001 ms A is over the limit, so this registration removes A and its staged file,
    // leaving B, C and D.
    store->registerFailure(kSessionD, 2, QStringLiteral("raw"), QString(), QString(), false);
    EXPECT_EQ(manifestTasks().size(), 3);
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));
    EXPECT_FALSE(QFile::exists(oldStaged));
}

// A, B and C are registered 10 ms apart, and staging D makes four tasks, all well under the age
// limit.
TEST_F(RecoveryTaskStoreTest, FourYoungTasksLoseTheOldestAtTheNextRegistration) {
    auto store = makeStore();
    for (const QString &session : {kSessionA, kSessionB, kSessionC}) {
        store->registerFailure(session, 1, QString(), QString(), QString(), false);
        advance(10);
    }
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("d.wav")), kSessionD));
    EXPECT_EQ(manifestTasks().size(), 4);
    // Re-registering B prunes to the three newest by creation time: A, the oldest, goes, and B
    // keeps its original createdAt, so it survives.
    store->registerFailure(kSessionB, 1, QString(), QString(), QString(), false);
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));
    EXPECT_TRUE(store->taskForSessionIdentifier(kSessionD));
}

TEST_F(RecoveryTaskStoreTest, DamagedOrUnreadableManifestsAreKeptAsideAndReported) {
    // underlyingDomain separates manifests that fail to parse or read, which carry an underlying
    // error, from valid JSON of the wrong shape, which carries none.
    const struct {
        const char *name;
        QByteArray manifest;
        bool unreadable;
        const char *underlyingDomain; // nullptr: no underlying error
    } cases[] = {
        {"not json", "{\"tasks\": [", false, "com.quolmar.brindlecove.json"},
        {"array at the top", "[]", false, nullptr},
        {"tasks not an array", "{\"version\":1,\"tasks\":{}}", false, nullptr},
        {"mode 000", "{\"version\":1,\"tasks\":[]}", true, "com.quolmar.brindlecove.files"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting home for each case keeps one case's aside file from being counted in the next.
        testsupport::resetHome();
        QDir().mkpath(recoveryFolder());
        const QString manifest = recoveryFolder() + QStringLiteral("/tasks.json");
        writeFile(manifest, c.manifest);
        // Setting empty permissions afterwards makes the manifest unreadable to its owner.
        if (c.unreadable)
            QFile::setPermissions(manifest, QFileDevice::Permissions());
        QStringList logged;
        platform::setLogObserver([&](const QString &line) { logged << line; });
        std::unique_ptr<LXRecoveryTaskStore> store;
        {
            // The store is built inside this scope, so whatever FileModesEnforced sets up is in
            // effect while the store loads and is undone before the checks.
            testsupport::FileModesEnforced modes;
            store = makeStore();
        }
        platform::setLogObserver({});

        // Every case is reported as code 2 in the store's own error domain. userInfo's backupURL
        // names the single tasks-corrupt-*.json copy.
        const auto problem = store->loadProblem();
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->is(LXRecoveryTaskStoreErrorDomain, 2));
        if (c.underlyingDomain) {
            ASSERT_TRUE(problem->underlying);
            EXPECT_EQ(problem->underlying->domain, QString::fromLatin1(c.underlyingDomain));
        } else {
            EXPECT_FALSE(problem->underlying);
        }
        const QString aside = problem->userInfo.value(QStringLiteral("backupURL")).toUrl().toLocalFile();
        EXPECT_EQ(QDir(recoveryFolder()).entryList({QStringLiteral("tasks-corrupt-*.json")}, QDir::Files),
                  QStringList{QFileInfo(aside).fileName()});
        // Granting owner read lets the unreadable case's aside copy be read back; its bytes must
        // equal the original's, so the file was moved, not rewritten.
        QFile::setPermissions(aside, QFileDevice::ReadOwner);
        EXPECT_EQ(readAll(aside), c.manifest);
        // Exactly one log line is written, and it ends with the aside file's name.
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged.front().startsWith(QStringLiteral("Brindlecove recovery tasks file damaged (")));
        EXPECT_TRUE(
            logged.front().endsWith(QStringLiteral("; kept aside as ") + QFileInfo(aside).fileName()));

        // A fresh manifest takes the old one's place.
        const QJsonObject root = QJsonDocument::fromJson(readAll(store->manifestPath())).object();
        EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 1);
        EXPECT_EQ(root.value(QStringLiteral("tasks")), QJsonValue(QJsonArray()));
    }

    // A clean manifest is no problem.
    auto store = makeStore();
    EXPECT_FALSE(store->loadProblem());
}

TEST_F(RecoveryTaskStoreTest, AnUnmovableDamagedManifestIsNeverWrittenOver) {
    // In this folder tasks.json, its temporary file and staged recordings fit the path
    // limit; the name the manifest would be kept aside under does not.
    const QString folder = testsupport::folderOfLength(4030);
    const QString manifest = folder + QStringLiteral("/tasks.json");
    writeFile(manifest, "{damaged");
    LXRecoveryTaskStore store(folder, [this] { return clock; });
    const auto problem = store.loadProblem();
    ASSERT_TRUE(problem);
    // Moving the damaged file aside failed with ENAMETOOLONG, and that error is carried in
    // userInfo as a platform::Error.
    const QVariant backupError = problem->userInfo.value(QStringLiteral("backupError"));
    ASSERT_TRUE(backupError.canConvert<platform::Error>());
    EXPECT_EQ(backupError.value<platform::Error>().code, ENAMETOOLONG);

    // The store goes on in memory; the damaged file stays as it was.
    ASSERT_TRUE(store.stageAudio(recording(QStringLiteral("a.wav")), kSessionA));
    // Staging, registering and removing all work in memory while the damaged file keeps its bytes.
    EXPECT_TRUE(store.taskForSessionIdentifier(kSessionA));
    store.registerFailure(kSessionB, 1, QString(), QString(), QString(), false);
    store.removeTask(kSessionB);
    EXPECT_EQ(readAll(manifest), "{damaged");

    // Once the user has taken the file away, the next write stores the tasks.
    QFile::rename(manifest, folder + QStringLiteral("/saved.json"));
    // Once the path is free, the next write saves both live tasks, A and C; B was removed.
    store.registerFailure(kSessionC, 1, QString(), QString(), QString(), false);
    const QJsonArray tasks =
        QJsonDocument::fromJson(readAll(manifest)).object().value(QStringLiteral("tasks")).toArray();
    // Two entries means the tasks changed while the manifest was blocked were kept in memory and
    // saved at the first write that could happen.
    EXPECT_EQ(tasks.size(), 2);
}

// Recordings staged for tasks whose manifest entry was lost (a damaged manifest, a crash
// between copy and write) are pruned by their file's age like the tasks themselves.
TEST_F(RecoveryTaskStoreTest, StagedRecordingsNoTaskNamesArePrunedByAge) {
    QDir().mkpath(recoveryFolder());
    // The unparseable manifest leaves no task names, so every staged-looking file is judged by its
    // modification time alone; the manifest is also moved aside, which gives the single corrupt
    // copy counted below.
    writeFile(recoveryFolder() + QStringLiteral("/tasks.json"), "{\"tasks\": [");
    const auto stagedAt = [&](const QString &name, qint64 ageMilliseconds) {
        const QString path = recoveryFolder() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("audio");
        file.flush();
        // Modification times are set relative to the injected clock, so file age is measured
        // against the same "now" the store uses.
        file.setFileTime(clock.addMSecs(-ageMilliseconds), QFileDevice::FileModificationTime);
        return path;
    };
    // 1,800,001 ms old is deleted, while exactly 1,800,000 ms is kept, the same inclusive limit as
    // tasks. Names that are not a UUID plus one extension, such as notes.wav or a .tar.gz, are
    // never touched, however old.
    const QString expired = stagedAt(kSessionA + QStringLiteral(".wav"), 1800 * 1000 + 1);
    const QString atTheLimit = stagedAt(kSessionB + QStringLiteral(".ogg"), 1800 * 1000);
    const QString young = stagedAt(kSessionC + QStringLiteral(".wav"), 1000);
    const QString notStaged = stagedAt(QStringLiteral("notes.wav"), 3600 * 1000);
    const QString twoDots = stagedAt(kSessionD + QStringLiteral(".tar.gz"), 3600 * 1000);

    auto store = makeStore();
    EXPECT_FALSE(QFile::exists(expired));
    EXPECT_TRUE(QFile::exists(atTheLimit));
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_TRUE(QFile::exists(notStaged));
    EXPECT_TRUE(QFile::exists(twoDots));
    EXPECT_EQ(QDir(recoveryFolder()).entryList({QStringLiteral("tasks-corrupt-*.json")}, QDir::Files).size(),
              1);

    // A task's own recording is not an orphan, however old the file.
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("d.wav")), kSessionD));
    // The task's own file is backdated two hours but survives, because a task names it.
    const QString own = store->taskForSessionIdentifier(kSessionD)->audioPath;
    QFile ownFile(own);
    ASSERT_TRUE(ownFile.open(QIODevice::ReadWrite));
    ownFile.setFileTime(clock.addSecs(-7200), QFileDevice::FileModificationTime);
    ownFile.close();

    // One more millisecond makes atTheLimit 1,800,001 ms old, so the orphan sweep also runs on
    // registration, not only at load.
    advance(1);
    store->registerFailure(kSessionD, 1, QString(), QString(), QString(), false);
    EXPECT_FALSE(QFile::exists(atTheLimit));
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_TRUE(QFile::exists(own));
}

TEST_F(RecoveryTaskStoreTest, LoadingTakesValidEntriesAndDeletesOnlyItsOwnStagedFiles) {
    QDir().mkpath(recoveryFolder());
    // Creation times in the manifest are seconds since the epoch as a double, matching what the
    // store writes.
    const double now = clock.toMSecsSinceEpoch() / 1000.0;
    const QString ownA = recoveryFolder() + QLatin1Char('/') + kSessionA + QStringLiteral(".wav");
    const QString ownB = recoveryFolder() + QLatin1Char('/') + kSessionB + QStringLiteral(".wav");
    const QString outside = home() + QStringLiteral("/precious.txt");
    const QString otherSession = recoveryFolder() + QLatin1Char('/') + kSessionD + QStringLiteral(".wav");
    for (const QString &path : {ownA, ownB, outside, otherSession})
        writeFile(path, "keep?");

    // Passing QJsonValue::Undefined leaves createdAt out of the entry entirely, which is different
    // from writing a null.
    auto entry = [](const QString &session, const QJsonValue &audioPath, const QJsonValue &createdAt) {
        QJsonObject object{{QStringLiteral("sessionIdentifier"), session},
                           {QStringLiteral("audioPath"), audioPath}};
        if (!createdAt.isUndefined())
            object.insert(QStringLiteral("createdAt"), createdAt);
        return object;
    };
    // The bare number 42 and the entry with an empty session are not valid tasks and give no task.
    const QJsonArray tasks{
        42,
        QJsonObject{{QStringLiteral("sessionIdentifier"), QStringLiteral("")}},
        // No creation date: expired at once, its own staged file goes with it.
        entry(kSessionA, ownA, QJsonValue::Undefined),
        // Paths that are not this session's file in the folder are never used nor deleted.
        entry(kSessionD, outside, QJsonValue::Undefined),
        entry(QStringLiteral("../precious"), outside, QJsonValue::Undefined),
        entry(kSessionC, recoveryFolder() + QStringLiteral("/../precious.txt"), now),
        entry(kSessionC, otherSession, now),
        // The later of two entries of one session wins.
        QJsonObject{{QStringLiteral("sessionIdentifier"), kSessionB},
                    {QStringLiteral("audioPath"), ownB},
                    {QStringLiteral("stage"), 2},
                    {QStringLiteral("rawMode"), true},
                    {QStringLiteral("sceneLabel"), 7},
                    {QStringLiteral("createdAt"), now}},
    };
    writeFile(recoveryFolder() + QStringLiteral("/tasks.json"),
              QJsonDocument(QJsonObject{{QStringLiteral("tasks"), tasks}}).toJson());

    // A's own staged file is deleted because its task expired at load.
    auto store = makeStore();
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));
    EXPECT_FALSE(QFile::exists(ownA));
    EXPECT_FALSE(store->taskForSessionIdentifier(QStringLiteral("../precious")));

    // B keeps its stage and rawMode, while the numeric sceneLabel 7 is ignored in favour of the
    // default label.
    const auto b = store->taskForSessionIdentifier(kSessionB);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->audioPath, ownB);
    EXPECT_EQ(b->stage, 2);
    EXPECT_TRUE(b->rawMode);
    EXPECT_EQ(b->sceneLabel, QStringLiteral("通用"));
    // Both C entries point at a path that is not C's own file in the folder, so whichever one
    // wins, the task loads with no audio path.
    const auto c = store->taskForSessionIdentifier(kSessionC);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->audioPath.isEmpty());

    // Removal deletes only each task's own staged file; B's file goes, while the file outside the
    // folder and D's file, never claimed by any loaded task, stay.
    store->removeTask(kSessionC);
    store->removeTask(kSessionB);
    EXPECT_FALSE(QFile::exists(ownB));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(otherSession));
}
