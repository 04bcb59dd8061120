/*
 * Low-level file helpers built on system calls: creating chains of folders and exclusive files,
 * setting modes, renaming, removing trees and moving damaged files aside. Each failure goes
 * through setFileSystemError, so callers get an error in the files domain with errno as its code
 * and the path in userInfo. Tree removal goes through a Folder opened on the parent, so the last
 * name is handled relative to that descriptor.
 */
#include "platform/Files.h"

#include "platform/Folder.h"
#include "platform/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool setFileSystemError(Error *out, const QString &what, const QString &path, int errnoValue) {
    setError(out,
             Error(kFilesErrorDomain, errnoValue,
                   QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(strerror(errnoValue))),
                   {{QStringLiteral("path"), path}}));
    return false;
}

// A zero size returns true without calling write; a short write advances the pointer and writes
// the rest, e.g. 10 bytes written of 25 leaves 15 for the next call.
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

bool makeDirectories(const QString &path, Error *error, mode_t mode) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString built;
    // Each prefix is made in turn: "/a/b" tries "/a", then "/a/b". EEXIST is accepted only when
    // stat, which follows links, finds a folder there.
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

bool setMode(const QString &path, mode_t mode, Error *error) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0)
        return setFileSystemError(error, QStringLiteral("cannot read"), path, errno);
    if (S_ISLNK(status.st_mode))
        return setFileSystemError(error, QStringLiteral("refusing to follow a symbolic link at"), path,
                                  ELOOP);
    // Only the permission, setuid, setgid and sticky bits are compared, so a file already at
    // `mode` gets no chmod.
    if ((status.st_mode & 07777) != mode && ::chmod(encoded.constData(), mode) != 0)
        return setFileSystemError(error, QStringLiteral("cannot change the mode of"), path, errno);
    return true;
}

bool createFileExclusively(const QString &path, QFile &file, Error *error, mode_t mode) {
    const QByteArray encoded = QFile::encodeName(path);
    // O_EXCL with O_NOFOLLOW fails with EEXIST on any existing entry, a symbolic link included, so
    // nothing that exists is opened.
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

bool replaceFile(const QString &source, const QString &destination, Error *error) {
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0)
        return setFileSystemError(error, QStringLiteral("cannot move into place"), destination, errno);
    return true;
}

bool removeTree(const QString &path, Error *error) {
    const QFileInfo info(path);
    Error cause;
    // Removing by name through the opened parent keeps the last component from being followed; a
    // missing parent counts as already removed.
    const auto folder = Folder::openChosen(info.absolutePath(), &cause, Folder::IfMissing::Fail);
    if (!folder)
        return cause.code == ENOENT
                   ? true
                   : setFileSystemError(error, QStringLiteral("cannot remove"), path, int(cause.code));
    return folder->removeEntry(info.fileName(), error);
}

QString moveDamagedFileAside(const QString &path, const QString &prefix, Error *error) {
    // The UUID keeps apart two files moved aside in the same millisecond.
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

} // namespace platform
