#include "platform/Files.h"

#include "platform/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::function<void()> &interruptionHook() {
    static std::function<void()> hook;
    return hook;
}

void syncDirectoryOf(const QByteArray &path) {
    const QByteArray directory = QFileInfo(QString::fromLocal8Bit(path)).absolutePath().toLocal8Bit();
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int removeEntry(const char *path, const struct stat *, int type, struct FTW *) {
    const int result = (type == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    return (result == 0 || errno == ENOENT) ? 0 : errno;
}

} // namespace

bool setFileSystemError(Error *out, const QString &what, const QString &path, int errnoValue) {
    setError(out,
             Error(kFilesErrorDomain, errnoValue,
                   QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(strerror(errnoValue))),
                   {{QStringLiteral("path"), path}}));
    return false;
}

bool writeAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, Error *error, mode_t mode) {
    const QByteArray target = QFile::encodeName(path);
    const QFileInfo info(path);
    const QByteArray temporary =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                          QStringLiteral(".tmp-") + newUuidString());
    auto failAt = [&](const QString &step, const QString &what, int errnoValue) {
        setFileSystemError(error, what, path, errnoValue);
        if (error)
            error->userInfo.insert(kAtomicWriteStepKey, step);
        return false;
    };
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return failAt(kAtomicWriteStepWrite, QStringLiteral("cannot create a temporary file for"), errno);
    int problem = 0;
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, data.constData(), data.size()) || ::fsync(fd) != 0)
        problem = errno;
    if (::close(fd) != 0 && problem == 0)
        problem = errno;
    if (problem != 0) {
        ::unlink(temporary.constData());
        return failAt(kAtomicWriteStepWrite, QStringLiteral("cannot write"), problem);
    }
    if (interruptionHook())
        interruptionHook()();
    if (::rename(temporary.constData(), target.constData()) != 0) {
        problem = errno;
        ::unlink(temporary.constData());
        return failAt(kAtomicWriteStepReplace, QStringLiteral("cannot replace"), problem);
    }
    syncDirectoryOf(target);
    return true;
}

bool makeDirectories(const QString &path, Error *error, mode_t mode) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString built;
    for (const QString &component : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        built += QLatin1Char('/') + component;
        const QByteArray encoded = QFile::encodeName(built);
        if (::mkdir(encoded.constData(), mode) == 0) {
            ::chmod(encoded.constData(), mode); // the umask must not loosen what we asked for
            continue;
        }
        if (errno != EEXIST)
            return setFileSystemError(error, QStringLiteral("cannot create folder"), built, errno);
        struct stat status {};
        if (::stat(encoded.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            return setFileSystemError(error, QStringLiteral("not a folder:"), built, ENOTDIR);
    }
    return true;
}

bool makePrivateDirectory(const QString &path, Error *error) {
    return makeDirectories(path, error) && setMode(path, kPrivateDirectoryMode, error);
}

bool setMode(const QString &path, mode_t mode, Error *error) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0)
        return setFileSystemError(error, QStringLiteral("cannot read"), path, errno);
    if (S_ISLNK(status.st_mode))
        return setFileSystemError(error, QStringLiteral("refusing to follow a symbolic link at"), path,
                                  ELOOP);
    if ((status.st_mode & 07777) != mode && ::chmod(encoded.constData(), mode) != 0)
        return setFileSystemError(error, QStringLiteral("cannot change the mode of"), path, errno);
    return true;
}

bool createFileExclusively(const QString &path, QFile &file, Error *error, mode_t mode) {
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return setFileSystemError(error, QStringLiteral("cannot create"), path, errno);
    ::fchmod(fd, mode);
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return setFileSystemError(error, QStringLiteral("cannot open"), path, EIO);
    }
    return true;
}

bool removeTree(const QString &path, Error *error) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0)
        return errno == ENOENT ? true : setFileSystemError(error, QStringLiteral("cannot read"), path, errno);
    if (!S_ISDIR(status.st_mode)) {
        if (::unlink(encoded.constData()) != 0 && errno != ENOENT)
            return setFileSystemError(error, QStringLiteral("cannot remove"), path, errno);
        return true;
    }
    const int result = ::nftw(encoded.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    if (result != 0)
        return setFileSystemError(error, QStringLiteral("cannot remove"), path, result > 0 ? result : errno);
    return true;
}

QString moveDamagedFileAside(const QString &path, const QString &prefix, Error *error) {
    const QString aside =
        QFileInfo(path).absolutePath() +
        QStringLiteral("/%1-corrupt-%2-%3.json")
            .arg(prefix, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")),
                 newUuidString());
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        setFileSystemError(error, QStringLiteral("cannot move aside"), path, errno);
        return QString();
    }
    return aside;
}

void setAtomicWriteInterruptionForTesting(std::function<void()> hook) {
    interruptionHook() = std::move(hook);
}

} // namespace platform
