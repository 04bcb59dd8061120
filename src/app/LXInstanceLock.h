#pragma once

#include "platform/Error.h"
#include "platform/LockFile.h"

#include <QString>

inline const QString LXInstanceLockErrorDomain = QStringLiteral("com.quolmar.brindlecove.instance-lock");

inline constexpr qint64 LXInstanceLockErrorCreateDirectory = 1;
inline constexpr qint64 LXInstanceLockErrorOpen = 2; // also a lock failure other than "held"
inline constexpr qint64 LXInstanceLockErrorAlreadyRunning = 3;
inline constexpr qint64 LXInstanceLockErrorUnsafeFile = 4;
inline constexpr qint64 LXInstanceLockErrorPermissions = 5;

// One running instance per user: an exclusive flock on "instance.lock" in the
// Application Support folder, held for the life of the process. The file records the
// holder's process identifier for people; nobody reads it back. A file left by a crashed
// run never blocks, because the system drops the lock with the process.
class LXInstanceLock {
public:
    // `lockFilePath` must be an absolute path.
    explicit LXInstanceLock(QString lockFilePath);
    ~LXInstanceLock();
    LXInstanceLock(const LXInstanceLock &) = delete;
    LXInstanceLock &operator=(const LXInstanceLock &) = delete;

    // "instance.lock" in the Application Support folder.
    static QString defaultLockFilePath();

    QString lockFilePath() const { return path_; }
    bool isAcquired() const { return acquired_; }

    // True when held (at once when already held by this object). On failure the error is
    // of LXInstanceLockErrorDomain; nothing is left open.
    bool tryAcquire(platform::Error *error = nullptr);
    // Unlocks and closes when held; the file stays. Safe to call at any time.
    void release();

    // Asks the instance that holds the lock to bring its windows forward; true when it
    // confirmed. Waits a few seconds at most.
    static bool activateExistingBrindlecoveApplication();

    // Writes a failure to acquire, with its cause, to standard error and the system log,
    // so that a launch that ends for a reason other than "already running" says why.
    static void reportFailure(const platform::Error &error);

private:
    QString path_;
    platform::LockFile file_;
    bool acquired_ = false;
};
