/*
 * Keeps one descriptor: open closes any earlier one first, the check, mode change, lock and
 * content rewrite act on it, and close, also run by the destructor, unlocks and releases it. Each
 * step returns errno.
 */
#include "platform/LockFile.h"

#include "platform/Files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

LockFile::~LockFile() {
    close();
}

int LockFile::open(const QString &path, mode_t mode) {
    close();
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    return fd_ >= 0 ? 0 : errno;
}

int LockFile::checkRegularFileOwnedByUser() const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        return errno;
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() ? 0 : -1;
}

int LockFile::setMode(mode_t mode) {
    return ::fchmod(fd_, mode) == 0 ? 0 : errno;
}

int LockFile::tryLock() {
    int result;
    // A signal interrupting flock is retried, so EINTR never reaches the caller.
    do
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

void LockFile::replaceContent(const QByteArray &bytes) {
    // Truncating leaves the file offset where it was; seeking back to 0 keeps the new bytes from
    // following a gap.
    if (::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0)
        writeAll(fd_, bytes.constData(), bytes.size());
}

void LockFile::close() {
    if (fd_ < 0)
        return;
    const int fd = fd_;
    fd_ = -1;
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace platform
