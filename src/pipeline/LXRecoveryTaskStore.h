#pragma once

#include "pipeline/LXRecoveryTask.h"
#include "pipeline/LXStoreAccess.h"
#include "platform/Error.h"
#include "platform/Folder.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

inline const QString LXRecoveryTaskStoreDidChangeNotification =
    QStringLiteral("LXRecoveryTaskStoreDidChangeNotification");
inline const QString LXRecoveryTaskStoreErrorDomain =
    QStringLiteral("com.quolmar.brindlecove.recovery-task-store");
// Asks the dictation controller to retry a task; userInfo "sessionIdentifier" names its
// session.
inline const QString LXRecoveryTaskRetryRequestedNotification =
    QStringLiteral("LXRecoveryTaskRetryRequestedNotification");

// Keeps the retryable dictations across launches: the manifest "tasks.json" and one staged
// copy of each recording in the folder "Recovery" under Application Support. At most three
// tasks survive a pruning, none older than 1800 seconds. Every operation may be called from
// any thread; change notifications always arrive later on the main thread.
class LXRecoveryTaskStore : public platform::NotificationSender {
public:
    using Clock = std::function<QDateTime()>;

    static LXRecoveryTaskStore &sharedStore();

    // A store on its own folder (created when missing). Loads and prunes the manifest. A
    // read-only store creates no folder and prunes in memory only: its tasks change as they
    // would, but no manifest is written, no recording staged or deleted, nothing moved aside.
    explicit LXRecoveryTaskStore(const QString &directoryPath, Clock clock = {},
                                 LXStoreAccess access = LXStoreAccess::ReadWrite);
    LXRecoveryTaskStore(const LXRecoveryTaskStore &) = delete;
    LXRecoveryTaskStore &operator=(const LXRecoveryTaskStore &) = delete;

    QString directoryPath() const { return directory_; }
    QString manifestPath() const;

    // Set when tasks.json was there at creation but could not be read or was damaged (code
    // 2, the cause as underlying error). The store started empty; the file was moved aside
    // (userInfo "backupURL"), or, when that failed (userInfo "backupError"), it stays in
    // place and is never written over.
    std::optional<platform::Error> loadProblem() const;

    std::optional<LXRecoveryTask> taskForSessionIdentifier(const QString &sessionIdentifier) const;

    // Copies the finished recording into the recovery folder as "<session>.<extension>"
    // ("wav" when the source has none). False without an error for an empty path or
    // identifier; false with an error for an identifier that is not a session UUID or a
    // failed copy.
    bool stageAudio(const QString &sourcePath, const QString &sessionIdentifier,
                    platform::Error *error = nullptr);

    // Stores the failure on the session's task (created when missing), its texts without
    // any key the program holds; a staged recording and a used capsule retry survive.
    // Returns a copy of the task as stored, taken before the pruning that ends the call.
    LXRecoveryTask registerFailure(const QString &sessionIdentifier, LXRecoveryStage stage,
                                   const QString &rawTranscript, const QString &sceneLabel,
                                   const QString &causeMessage, bool rawMode);

    // True exactly once per task over its whole life.
    bool consumeCapsuleRetry(const QString &sessionIdentifier);

    // Ends the task and deletes its staged recording; rewrites the manifest and posts the
    // change even when there was no such task.
    void removeTask(const QString &sessionIdentifier);

private:
    // The recovery folder, created when missing; refused when it is not a folder of ours.
    std::optional<platform::Folder> folder(platform::Error *error = nullptr) const;
    void loadManifest();
    void keepDamagedManifest(const std::optional<platform::Error> &cause);
    void persistManifest();
    void pruneExpiredTasks();
    void pruneUnlistedStagedAudio(qint64 cutoffMilliseconds) const;
    void deleteStagedAudio(const LXRecoveryTask &task) const;
    bool isStagedAudioPath(const QString &path, const QString &sessionIdentifier) const;
    void postChange() const;
    QDateTime now() const;

    QString directory_;
    Clock clock_;
    const LXStoreAccess access_;
    mutable std::recursive_mutex mutex_;
    QHash<QString, LXRecoveryTask> tasks_;
    std::optional<platform::Error> loadProblem_;
    // A damaged manifest that could not be moved aside lies at the manifest path.
    bool manifestWritesBlocked_ = false;
};
