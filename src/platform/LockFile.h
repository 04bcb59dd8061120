#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace platform {

// An open file that carries an advisory whole-file lock (flock). The system drops the lock
// with the descriptor, so a lock left by a process that died never blocks anyone. Each
// step reports the system's error number; the caller decides what a failure means.
class LockFile {
public:
    LockFile() = default;
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Opens for reading and writing, creating the file with `mode` when absent, never
    // following a symbolic link at the path itself, closed on exec. 0 or errno.
    int open(const QString &path, mode_t mode);
    // 0 when the open file is a regular file owned by the effective user; errno when it
    // cannot be examined; -1 when it is of another kind or owner.
    int checkRegularFileOwnedByUser() const;
    // 0 or errno.
    int setMode(mode_t mode);
    // Exclusive and non-blocking. 0, or errno (EWOULDBLOCK while another open file of any
    // process holds it).
    int tryLock();
    // Replaces the whole content; results are not checked, the content is only informative.
    void replaceContent(const QByteArray &bytes);
    // Unlocks and closes; safe to call at any time.
    void close();

    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace platform
