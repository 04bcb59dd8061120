#include "pipeline/LXRecoveryTaskStore.h"

#include "platform/NotificationCenter.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString kSessionA = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString kSessionB = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
const QString kSessionC = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001");
const QString kSessionD = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000002");

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RecoveryTaskStoreTest : public testing::Test {
protected:
    QString home() const { return testsupport::homeDirectory(); }
    QString recoveryFolder() const { return home() + QStringLiteral("/Recovery"); }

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

    int deliveredNotifications() {
        QCoreApplication::processEvents();
        return notifications;
    }

    void advance(qint64 milliseconds) { clock = clock.addMSecs(milliseconds); }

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
    EXPECT_EQ(QFile(staged).permissions() & 0x0077, 0);
    EXPECT_EQ(deliveredNotifications(), 1);

    const QJsonObject entry = manifestTasks().at(0).toObject();
    EXPECT_EQ(entry.keys().size(), 9);
    EXPECT_EQ(entry.value(QStringLiteral("audioPath")).toString(), staged);
    EXPECT_DOUBLE_EQ(entry.value(QStringLiteral("createdAt")).toDouble(), 1'700'000'000.0);
    EXPECT_EQ(QFile(store->manifestPath()).permissions() & 0x0077, 0);

    // A source without an extension is staged as WAV; staging the same session again
    // replaces the copy and keeps the creation date.
    advance(5000);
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
    const Case cases[] = {
        {QString(), kSessionA, false},
        {source, QString(), false},
        {source, QStringLiteral("../../escape"), true},
        {source, QStringLiteral("not-a-uuid"), true},
        {home() + QStringLiteral("/missing.wav"), kSessionA, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.session.toStdString());
        platform::Error error(QStringLiteral("untouched"), 0, QString());
        EXPECT_FALSE(store->stageAudio(c.source, c.session, &error));
        EXPECT_EQ(error.domain != QStringLiteral("untouched"), c.reportsError);
    }
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));
    EXPECT_EQ(QDir(recoveryFolder()).entryList(QDir::Files), QStringList({QStringLiteral("tasks.json")}));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/escape.wav")));
    EXPECT_EQ(deliveredNotifications(), 0);
}

TEST_F(RecoveryTaskStoreTest, RegistrationKeepsStagedAudioAndTheUsedCapsuleRetry) {
    auto store = makeStore();
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("a.wav")), kSessionA));

    LXRecoveryTask task = store->registerFailure(kSessionA, LXRecoveryStageTranscriptionFailed, QString(),
                                                 QString(), QStringLiteral("网络超时"), false);
    EXPECT_EQ(task.stage, LXRecoveryStageTranscriptionFailed);
    EXPECT_EQ(task.sceneLabel, QStringLiteral("通用"));
    EXPECT_TRUE(task.rawTranscript.isEmpty() && !task.rawTranscript.isNull());
    EXPECT_FALSE(task.audioPath.isEmpty());

    EXPECT_TRUE(store->consumeCapsuleRetry(kSessionA));
    EXPECT_FALSE(store->consumeCapsuleRetry(kSessionA));
    task = store->registerFailure(kSessionA, LXRecoveryStagePolishFailed, QStringLiteral("原文"),
                                  QStringLiteral("备忘录"), QString(), true);
    EXPECT_TRUE(task.capsuleRetryUsed);
    EXPECT_EQ(task.rawTranscript, QStringLiteral("原文"));
    EXPECT_EQ(task.sceneLabel, QStringLiteral("备忘录"));
    EXPECT_TRUE(task.rawMode);
    EXPECT_FALSE(store->consumeCapsuleRetry(kSessionA));
    EXPECT_EQ(deliveredNotifications(), 4); // staging, two registrations, one retry

    // The used retry survives a relaunch.
    store.reset();
    store = makeStore();
    EXPECT_FALSE(store->consumeCapsuleRetry(kSessionA));
    EXPECT_FALSE(store->consumeCapsuleRetry(kSessionB));
    EXPECT_EQ(deliveredNotifications(), 4);
}

TEST_F(RecoveryTaskStoreTest, RemovalDeletesTheStagedCopyAndAlwaysRewritesAndPosts) {
    auto store = makeStore();
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("a.ogg")), kSessionA));
    const QString staged = store->taskForSessionIdentifier(kSessionA)->audioPath;
    EXPECT_TRUE(staged.endsWith(QStringLiteral(".ogg")));

    store->removeTask(kSessionA);
    EXPECT_FALSE(QFile::exists(staged));
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));

    QFile::remove(store->manifestPath());
    store->removeTask(kSessionB);
    EXPECT_TRUE(QFile::exists(store->manifestPath()));
    store->removeTask(QString());
    EXPECT_EQ(deliveredNotifications(), 3);
}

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
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("d.wav")), kSessionD));
    EXPECT_EQ(manifestTasks().size(), 4);
    EXPECT_TRUE(QFile::exists(oldStaged));

    // One millisecond later A is too old; the next registration prunes back to three.
    advance(1);
    store->registerFailure(kSessionD, 2, QStringLiteral("raw"), QString(), QString(), false);
    EXPECT_EQ(manifestTasks().size(), 3);
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));
    EXPECT_FALSE(QFile::exists(oldStaged));
}

TEST_F(RecoveryTaskStoreTest, FourYoungTasksLoseTheOldestAtTheNextRegistration) {
    auto store = makeStore();
    for (const QString &session : {kSessionA, kSessionB, kSessionC}) {
        store->registerFailure(session, 1, QString(), QString(), QString(), false);
        advance(10);
    }
    ASSERT_TRUE(store->stageAudio(recording(QStringLiteral("d.wav")), kSessionD));
    EXPECT_EQ(manifestTasks().size(), 4);
    store->registerFailure(kSessionB, 1, QString(), QString(), QString(), false);
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));
    EXPECT_TRUE(store->taskForSessionIdentifier(kSessionD));
}

TEST_F(RecoveryTaskStoreTest, DamagedOrForeignManifestsLoadAsFarAsTheyAreValid) {
    const struct {
        const char *name;
        QByteArray manifest;
    } cases[] = {
        {"not json", "{\"tasks\": ["},
        {"array at the top", "[]"},
        {"tasks not an array", "{\"version\":1,\"tasks\":{}}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(recoveryFolder());
        writeFile(recoveryFolder() + QStringLiteral("/tasks.json"), c.manifest);
        auto store = makeStore();
        const QJsonObject root = QJsonDocument::fromJson(readAll(store->manifestPath())).object();
        EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 1);
        EXPECT_EQ(root.value(QStringLiteral("tasks")), QJsonValue(QJsonArray()));
    }
}

TEST_F(RecoveryTaskStoreTest, LoadingTakesValidEntriesAndDeletesOnlyItsOwnStagedFiles) {
    QDir().mkpath(recoveryFolder());
    const double now = clock.toMSecsSinceEpoch() / 1000.0;
    const QString ownA = recoveryFolder() + QLatin1Char('/') + kSessionA + QStringLiteral(".wav");
    const QString ownB = recoveryFolder() + QLatin1Char('/') + kSessionB + QStringLiteral(".wav");
    const QString outside = home() + QStringLiteral("/precious.txt");
    const QString otherSession = recoveryFolder() + QLatin1Char('/') + kSessionD + QStringLiteral(".wav");
    for (const QString &path : {ownA, ownB, outside, otherSession})
        writeFile(path, "keep?");

    auto entry = [](const QString &session, const QJsonValue &audioPath, const QJsonValue &createdAt) {
        QJsonObject object{{QStringLiteral("sessionIdentifier"), session},
                           {QStringLiteral("audioPath"), audioPath}};
        if (!createdAt.isUndefined())
            object.insert(QStringLiteral("createdAt"), createdAt);
        return object;
    };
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

    auto store = makeStore();
    EXPECT_FALSE(store->taskForSessionIdentifier(kSessionA));
    EXPECT_FALSE(QFile::exists(ownA));
    EXPECT_FALSE(store->taskForSessionIdentifier(QStringLiteral("../precious")));

    const auto b = store->taskForSessionIdentifier(kSessionB);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->audioPath, ownB);
    EXPECT_EQ(b->stage, 2);
    EXPECT_TRUE(b->rawMode);
    EXPECT_EQ(b->sceneLabel, QStringLiteral("通用"));
    const auto c = store->taskForSessionIdentifier(kSessionC);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->audioPath.isEmpty());

    store->removeTask(kSessionC);
    store->removeTask(kSessionB);
    EXPECT_FALSE(QFile::exists(ownB));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(otherSession));
}
