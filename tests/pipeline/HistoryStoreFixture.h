/*
 * Gives each history-store test a store on a history file under the test home, with recording
 * lookup, recording deletion and the clock routed through fixture fields. A test controls which
 * recordings exist, which refuse deletion and what time it is by setting those fields. makeStore
 * wires the closures and subscribes to the store's change notification, collecting each reason and
 * record count in delivery order. deliveredReasons drains queued events first, so notifications
 * posted from other threads are counted too. The other helpers build records relative to now,
 * serialise them into the schema-1 file layout, write or read raw bytes, and list identifiers
 * either from the store or from the file on disk.
 */
#pragma once

#include "pipeline/LXHistoryRecordJson.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/NotificationCenter.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

// A history store on a private file, with recordings and the clock under the test's control.
class HistoryStoreFixture : public testing::Test {
protected:
    QString folder() const { return testsupport::homeDirectory() + QStringLiteral("/Brindlecove"); }
    QString historyPath() const { return folder() + QStringLiteral("/history.json"); }

    // An empty path means historyPath(). The closures capture this and read the recording sets at
    // each call, so a test may change recordings or undeletableRecordings after the store exists.
    // The store must be destroyed before the fixture.
    std::unique_ptr<LXHistoryStore>
    makeStore(const QString &path = QString(), LXStoreAccess access = LXStoreAccess::ReadWrite,
              LXHistoryStore::Loading loading = LXHistoryStore::Loading::Now) {
        LXHistoryStore::Environment environment;
        environment.hasRecording = [this](const QString &session) { return recordings.contains(session); };
        environment.deleteRecording = [this](const QString &session, platform::Error *error) {
            // A session in undeletableRecordings fails with an "archive" code-1 error and stays in
            // recordings. Any other session is logged in deletedRecordings and returns true even
            // if it was never in recordings, so deleting it a second time still succeeds.
            if (undeletableRecordings.contains(session)) {
                platform::setError(error, platform::Error(QStringLiteral("archive"), 1,
                                                          QStringLiteral("无法删除过期录音文件。")));
                return false;
            }
            deletedRecordings.append(session);
            recordings.remove(session);
            return true;
        };
        environment.now = [this] {
            if (clockRead)
                clockRead();
            return now;
        };
        auto store =
            std::make_unique<LXHistoryStore>(path.isEmpty() ? historyPath() : path,
                                             platform::Defaults::standard(), environment, access, loading);
        // Only this store's change notifications are observed. Each one appends its reason to
        // reasons and its record count to counts, in the order they are delivered.
        platform::NotificationCenter::defaultCenter().addObserver(
            LXHistoryStoreDidChangeNotification, store.get(), &owner,
            [this](const platform::Notification &n) {
                reasons << n.userInfo.value(LXHistoryStoreChangeReasonKey).toString();
                counts << n.userInfo.value(LXHistoryStoreRecordCountKey).toULongLong();
            });
        return store;
    }

    // A record made `ageSeconds` before the test's clock.
    LXHistoryRecord record(const QString &identifier, const QString &session, double ageSeconds = 0,
                           const QString &finalText = QStringLiteral("text")) const {
        LXHistoryRecordFields fields;
        fields.identifier = identifier;
        fields.sessionIdentifier = session;
        // Age is converted to whole milliseconds before now. A negative age lands after the clock,
        // so -1 gives now + 1000 ms, which makes it the newest record.
        fields.createdAt = now.addMSecs(-qint64(ageSeconds * 1000));
        fields.finalText = finalText;
        // The result of make is dereferenced without a check, so callers must pass fields that
        // make accepts.
        return *LXHistoryRecord::make(fields);
    }

    // Builds the file the store reads: a root object holding schemaVersion 1 and the records array
    // in the given order. It uses Qt's indented toJson, which writes "status": "" with a space
    // after the colon.
    static QByteArray historyBytes(const QList<LXHistoryRecord> &records) {
        QJsonArray array;
        for (const LXHistoryRecord &r : records)
            array.append(LXHistoryRecordDictionary(r));
        return QJsonDocument(
                   QJsonObject{{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("records"), array}})
            .toJson();
    }

    void writeHistory(const QByteArray &bytes, const QString &path = QString()) {
        const QString target = path.isEmpty() ? historyPath() : path;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        // On a failed open, the assertion returns only from this helper and not from the calling
        // test; the failure is still recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray readAll(const QString &path) {
        QFile file(path);
        // A missing or unreadable file yields empty bytes, so storedIdentifiers then returns an
        // empty list.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList identifiers(const QList<LXHistoryRecord> &records) {
        QStringList ids;
        for (const LXHistoryRecord &r : records)
            ids << r.identifier();
        return ids;
    }

    // Reads the "id" of each record straight from disk, in file order, so comparing it with
    // identifiers(store->records()) checks that memory and disk agree.
    QStringList storedIdentifiers(const QString &path = QString()) const {
        const auto array = QJsonDocument::fromJson(readAll(path.isEmpty() ? historyPath() : path))
                               .object()
                               .value(QStringLiteral("records"))
                               .toArray();
        QStringList ids;
        for (const QJsonValue &v : array)
            ids << v.toObject().value(QStringLiteral("id")).toString();
        return ids;
    }

    QStringList deliveredReasons() {
        // Notifications posted from other threads arrive as queued events; processing them first
        // makes them part of the returned list.
        QCoreApplication::processEvents();
        return reasons;
    }

    // The store's now() returns this value, so a record's age in seconds maps exactly onto the
    // retention limits.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // Runs on every read of the clock, on the reading thread; set before the store is made.
    std::function<void()> clockRead;
    QSet<QString> recordings;
    QSet<QString> undeletableRecordings;
    QStringList deletedRecordings;
    QStringList reasons;
    QList<quint64> counts;
    QObject owner;
};

// While it lives, files of this process cannot grow beyond `bytes`: every history write
// fails, while reading and renaming still work.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // process. The limit covers every thread of the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the soft and hard limits that were saved at construction.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
};
