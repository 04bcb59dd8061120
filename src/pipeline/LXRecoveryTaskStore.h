#pragma once

#include "pipeline/LXRecoveryTask.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

inline const QString LXRecoveryTaskStoreDidChangeNotification =
    QStringLiteral("LXRecoveryTaskStoreDidChangeNotification");

// Keeps the retryable dictations across launches: the manifest "tasks.json" and one staged
// copy of each recording in the folder "Recovery" under Application Support. At most three
// tasks survive a pruning, none older than 1800 seconds. Every operation may be called from
// any thread; change notifications always arrive later on the main thread.
class LXRecoveryTaskStore {
public:
    using Clock = std::function<QDateTime()>;

    static LXRecoveryTaskStore &sharedStore();

    // A store on its own folder (created when missing). Loads and prunes the manifest.
    explicit LXRecoveryTaskStore(const QString &directoryPath, Clock clock = {});
    LXRecoveryTaskStore(const LXRecoveryTaskStore &) = delete;
    LXRecoveryTaskStore &operator=(const LXRecoveryTaskStore &) = delete;

    QString directoryPath() const { return directory_; }
    QString manifestPath() const;

    std::optional<LXRecoveryTask> taskForSessionIdentifier(const QString &sessionIdentifier) const;

    // Copies the finished recording into the recovery folder as "<session>.<extension>"
    // ("wav" when the source has none). False without an error for an empty path or
    // identifier; false with an error for an identifier that is not a session UUID or a
    // failed copy.
    bool stageAudio(const QString &sourcePath, const QString &sessionIdentifier,
                    platform::Error *error = nullptr);

    // Stores the failure on the session's task (created when missing); a staged recording
    // and a used capsule retry survive. Returns a copy of the task as stored, taken before
    // the pruning that ends the call.
    LXRecoveryTask registerFailure(const QString &sessionIdentifier, LXRecoveryStage stage,
                                   const QString &rawTranscript, const QString &sceneLabel,
                                   const QString &causeMessage, bool rawMode);

    // True exactly once per task over its whole life.
    bool consumeCapsuleRetry(const QString &sessionIdentifier);

    // Ends the task and deletes its staged recording; rewrites the manifest and posts the
    // change even when there was no such task.
    void removeTask(const QString &sessionIdentifier);

private:
    void loadManifest();
    void persistManifest() const;
    void pruneExpiredTasks();
    void deleteStagedAudio(const LXRecoveryTask &task) const;
    bool isStagedAudioPath(const QString &path, const QString &sessionIdentifier) const;
    void postChange() const;
    QDateTime now() const;

    QString directory_;
    Clock clock_;
    mutable std::recursive_mutex mutex_;
    QHash<QString, LXRecoveryTask> tasks_;
};
