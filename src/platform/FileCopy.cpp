#include "platform/FileCopy.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Copies everything from one descriptor to the other; the errno of the failure, or 0.
int copyContents(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (!writeAll(to, buffer, got))
            return errno;
    }
}

} // namespace

bool copyFileExclusively(const QString &source, const QString &destination, Error *error, mode_t mode) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    // Non-blocking, so that a pipe in the source's place is refused below instead of
    // waiting for a writer that never comes; regular files read the same either way.
    const int input = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (input < 0)
        return setFileSystemError(error, QStringLiteral("cannot open"), source, errno);
    struct stat status {};
    const int statProblem = ::fstat(input, &status) != 0 ? errno : (S_ISREG(status.st_mode) ? 0 : EINVAL);
    if (statProblem != 0) {
        const int problem = statProblem;
        ::close(input);
        return setFileSystemError(error, QStringLiteral("not a regular file:"), source, problem);
    }
    const int output = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (output < 0) {
        const int problem = errno;
        ::close(input);
        return setFileSystemError(error, QStringLiteral("cannot create"), destination, problem);
    }
    int problem = ::fchmod(output, mode) == 0 ? copyContents(input, output) : errno;
    if (::close(output) != 0 && problem == 0)
        problem = errno;
    ::close(input);
    if (problem != 0) {
        ::unlink(to.constData());
        return setFileSystemError(error, QStringLiteral("cannot copy to"), destination, problem);
    }
    return true;
}

} // namespace platform
