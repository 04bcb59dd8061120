/*
 * Folder wraps an open directory descriptor and does its file work relative to it with the *at
 * calls, refusing symbolic links at each name it opens. openPrivate and openPrivateSubfolder also
 * demand that the folder belong to the effective user and tighten its mode to 0700; openChosen
 * checks neither. Atomic writes create a temporary file locked with flock, flush it and rename it
 * over the name, while removeStaleTemporaryFiles deletes only temporary files whose lock it can
 * take.
 */
#include "platform/Folder.h"

#include "platform/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Built on first use, so the hook does not depend on the order in which static objects are
// initialized.
std::function<void()> &interruptionHook() {
    static std::function<void()> hook;
    return hook;
}

QByteArray encoded(const QString &name) {
    return QFile::encodeName(name);
}

// Relative paths resolve against the working directory and "." and ".." are folded: "a/../b" in
// "/home/u" gives "/home/u/b".
QString cleanAbsolute(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Only names that stay inside the folder pass: "", ".", "..", and anything with a slash such as
// "../x" are refused.
bool isPlainName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

// What an open that refused to follow a link reports; Linux gives ELOOP or, with
// O_DIRECTORY, sometimes ENOTDIR.
bool failOpen(Error *error, const QString &path, bool isLink, int errnoValue) {
    if (isLink)
        return setFileSystemError(error, QStringLiteral("refusing to follow a symbolic link at"), path,
                                  ELOOP);
    return setFileSystemError(error, QStringLiteral("cannot open"), path, errnoValue);
}

// The checks every folder of the program's own passes once it is open.
bool checkPrivate(int fd, const QString &path, Error *error) {
    // The mode test covers the setuid, setgid and sticky bits too, so 0755 or 02700 both get
    // changed to 0700; another owner is refused with EPERM instead of being changed.
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return setFileSystemError(error, QStringLiteral("cannot read"), path, errno);
    if (!S_ISDIR(status.st_mode))
        return setFileSystemError(error, QStringLiteral("not a folder:"), path, ENOTDIR);
    if (status.st_uid != ::geteuid())
        return setFileSystemError(error, QStringLiteral("refusing a folder owned by another user:"), path,
                                  EPERM);
    if ((status.st_mode & 07777) != kPrivateDirectoryMode && ::fchmod(fd, kPrivateDirectoryMode) != 0)
        return setFileSystemError(error, QStringLiteral("cannot change the mode of"), path, errno);
    return true;
}

bool isLinkAt(int folder, const QByteArray &name) {
    struct stat status {};
    return ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

// A new temporary file for an atomic write of `name`, locked until the write closes it, so
// that the sweep of stale temporary files passes over it. -1 with errno on failure.
int createLockedTemporaryFile(int folder, const QString &name, mode_t mode, QByteArray *temporary) {
    // Up to four names are tried; EEXIST means the UUID name was taken, and the next try draws a
    // fresh one.
    for (int attempt = 0; attempt < 4; ++attempt) {
        *temporary = encoded(atomicWriteTemporaryName(name));
        const int fd = ::openat(folder, temporary->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        ::flock(fd, LOCK_EX);
        // A sweep may have taken the file between its creation and the lock.
        struct stat status {};
        // A link count of zero means the sweep unlinked the file before the lock was taken; the
        // descriptor is closed and a new name tried.
        if (::fstat(fd, &status) == 0 && status.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

} // namespace

QString atomicWriteTemporaryName(const QString &fileName) {
    // For "history.json" this gives ".history.json.tmp-" followed by a new UUID.
    return QStringLiteral(".%1.tmp-%2").arg(fileName, newUuidString());
}

bool isAtomicWriteTemporaryName(const QString &candidate, const QString &fileName) {
    const QString prefix = QLatin1Char('.') + fileName + QStringLiteral(".tmp-");
    // Earlier versions ended the name with six random letters and digits, now a UUID.
    static const QRegularExpression suffix(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9-]+")));
    // The part after ".<fileName>.tmp-" must be one or more ASCII letters, digits or hyphens and
    // nothing else, so ".a.tmp-X1" matches for "a" but ".a.tmp-" or ".a.tmp-x.y" does not.
    return candidate.startsWith(prefix) && suffix.match(candidate.mid(prefix.size())).hasMatch();
}

bool writeFileAtomically(const QString &path, const QByteArray &data, Error *error, mode_t mode) {
    const QFileInfo info(path);
    Error cause;
    // The parent is opened as it stands, links followed, and never created; a missing folder
    // fails.
    const auto folder = Folder::openChosen(info.absolutePath(), &cause, Folder::IfMissing::Fail);
    if (!folder) {
        // The cause's errno becomes the code, and the failure is filed under the write step
        // because no temporary file exists yet.
        setFileSystemError(error, QStringLiteral("cannot create a temporary file for"), path,
                           int(cause.code));
        if (error)
            error->userInfo.insert(kAtomicWriteStepKey, kAtomicWriteStepWrite);
        return false;
    }
    return folder->writeFileAtomically(info.fileName(), data, error, mode);
}

void setAtomicWriteInterruptionForTesting(std::function<void()> hook) {
    interruptionHook() = std::move(hook);
}

Folder::Folder(int descriptor, QString path) : descriptor_(descriptor), path_(std::move(path)) {}

Folder::Folder(Folder &&other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

Folder &Folder::operator=(Folder &&other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<Folder> Folder::openPrivate(const QString &path, Error *error, IfMissing missing) {
    const QString clean = cleanAbsolute(path);
    const QByteArray name = encoded(clean);
    struct stat status {};
    // The path itself is checked before makeDirectories can run, so a link there is refused before
    // anything is created through it.
    const bool isLink = ::lstat(name.constData(), &status) == 0 && S_ISLNK(status.st_mode);
    if (isLink) {
        failOpen(error, clean, true, ELOOP);
        return std::nullopt;
    }
    if (missing == IfMissing::Create && !makeDirectories(clean, error))
        return std::nullopt;
    // O_NOFOLLOW refuses a link that appeared after the lstat; isLinkAt then picks the message.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int problem = errno;
        failOpen(error, clean, isLinkAt(AT_FDCWD, name), problem);
        return std::nullopt;
    }
    // Wrapped before the checks so that a failing check closes the descriptor through the
    // destructor.
    Folder folder(fd, clean);
    if (!checkPrivate(fd, clean, error))
        return std::nullopt;
    return folder;
}

std::optional<Folder> Folder::openChosen(const QString &path, Error *error, IfMissing missing) {
    const QString clean = cleanAbsolute(path);
    if (missing == IfMissing::Create && !makeDirectories(clean, error))
        return std::nullopt;
    // Unlike openPrivate, links anywhere in the path are followed, and neither owner nor mode is
    // checked or changed.
    const int fd = ::open(encoded(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failOpen(error, clean, false, errno);
        return std::nullopt;
    }
    return Folder(fd, clean);
}

std::optional<Folder> Folder::openPrivateSubfolder(const QString &name, Error *error,
                                                   IfMissing missing) const {
    const QString path = pathOf(name);
    if (!isPlainName(name)) {
        setFileSystemError(error, QStringLiteral("not a folder name:"), path, EINVAL);
        return std::nullopt;
    }
    const QByteArray entry = encoded(name);
    // EEXIST is accepted here; checkPrivate below then holds whatever was already there to the
    // same owner and mode rules.
    if (missing == IfMissing::Create &&
        ::mkdirat(descriptor_, entry.constData(), kPrivateDirectoryMode) != 0 && errno != EEXIST) {
        setFileSystemError(error, QStringLiteral("cannot create folder"), path, errno);
        return std::nullopt;
    }
    auto folder = openSubfolder(name, error);
    if (!folder || !checkPrivate(folder->descriptor_, path, error))
        return std::nullopt;
    return folder;
}

std::optional<Folder> Folder::openSubfolder(const QString &name, Error *error) const {
    const QString path = pathOf(name);
    if (!isPlainName(name)) {
        setFileSystemError(error, QStringLiteral("not a folder name:"), path, EINVAL);
        return std::nullopt;
    }
    const QByteArray entry = encoded(name);
    const int fd = ::openat(descriptor_, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int problem = errno;
        failOpen(error, path, isLinkAt(descriptor_, entry), problem);
        return std::nullopt;
    }
    return Folder(fd, path);
}

QStringList Folder::entryNames() const {
    // A description of its own: a listing never disturbs another one's position.
    const int fd = ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // fdopendir takes the descriptor over and closedir closes it, so it is closed by hand only
    // when fdopendir fails; any failure yields an empty list.
    DIR *directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return {};
    }
    QStringList names;
    while (const dirent *entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(directory);
    return names;
}

std::optional<struct stat> Folder::entryStatus(const QString &name) const {
    struct stat status {};
    // Links are described, not followed; on failure errno is left for the caller to read, as
    // removeEntry does.
    if (::fstatat(descriptor_, encoded(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return status;
}

bool Folder::removeEntry(const QString &name, Error *error) const {
    const QString path = pathOf(name);
    if (!isPlainName(name))
        return setFileSystemError(error, QStringLiteral("cannot remove"), path, EINVAL);
    const QByteArray entry = encoded(name);
    const auto status = entryStatus(name);
    // An entry already gone counts as removed.
    if (!status)
        return errno == ENOENT ? true : setFileSystemError(error, QStringLiteral("cannot read"), path, errno);
    // Folders are emptied depth first through openSubfolder, which refuses links, and a failing
    // child stops the removal with its error.
    if (S_ISDIR(status->st_mode)) {
        const auto inner = openSubfolder(name, error);
        if (!inner)
            return false;
        for (const QString &child : inner->entryNames()) {
            if (!inner->removeEntry(child, error))
                return false;
        }
    }
    // ENOENT here means the entry was removed meanwhile, which still counts as success.
    if (::unlinkat(descriptor_, entry.constData(), S_ISDIR(status->st_mode) ? AT_REMOVEDIR : 0) != 0 &&
        errno != ENOENT)
        return setFileSystemError(error, QStringLiteral("cannot remove"), path, errno);
    return true;
}

bool Folder::renameEntry(const QString &from, const QString &to, Error *error) const {
    if (::renameat(descriptor_, encoded(from).constData(), descriptor_, encoded(to).constData()) != 0)
        return setFileSystemError(error, QStringLiteral("cannot rename"), pathOf(from), errno);
    return true;
}

int Folder::openRegularFile(const QString &name, int flags, Error *error) const {
    const QString path = pathOf(name);
    const QByteArray entry = encoded(name);
    auto notRegular = [&] {
        setFileSystemError(error, QStringLiteral("not a regular file:"), path, EINVAL);
        return -1;
    };
    // Looked at before it is opened: opening a device can itself do something.
    const auto before = entryStatus(name);
    if (!before) {
        setFileSystemError(error, QStringLiteral("cannot open"), path, errno);
        return -1;
    }
    // A link is refused outright, and any type but a regular file gives EINVAL.
    if (S_ISLNK(before->st_mode)) {
        failOpen(error, path, true, ELOOP);
        return -1;
    }
    if (!S_ISREG(before->st_mode))
        return notRegular();
    // Non-blocking, so that a pipe swapped in meanwhile cannot stall the open.
    const int fd = ::openat(descriptor_, entry.constData(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int problem = errno;
        // A non-blocking open reports ENXIO for a FIFO opened for writing with no reader, so this
        // too means something other than a regular file took the name.
        if (problem == ENXIO)
            return notRegular();
        failOpen(error, path, problem == ELOOP, problem);
        return -1;
    }
    struct stat status {};
    // The opened object is checked again, since the entry may have been swapped between the
    // fstatat and the open.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return notRegular();
    }
    return fd;
}

std::optional<QByteArray> Folder::readRegularFile(const QString &name, Error *error) const {
    const int fd = openRegularFile(name, O_RDONLY, error);
    if (fd < 0)
        return std::nullopt;
    // Read straight into a buffer of the file's size: a large history is tens of megabytes,
    // and growing a buffer chunk by chunk copies it again and again. A file that grew since
    // is read to its end all the same.
    struct stat status {};
    const qsizetype expected = ::fstat(fd, &status) == 0 ? qsizetype(status.st_size) : 0;
    // The spare byte lets the final read return 0 without a resize: a 100-byte file fills 100 of
    // 101 bytes, then the next read returns 0; had it grown to 150, the buffer fills and doubles
    // to 202.
    QByteArray content(std::max<qsizetype>(expected, 0) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == content.size())
            content.resize(content.size() * 2);
        const ssize_t count = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int problem = errno;
            ::close(fd);
            setFileSystemError(error, QStringLiteral("cannot read"), pathOf(name), problem);
            return std::nullopt;
        }
        if (count == 0)
            break;
        filled += count;
    }
    ::close(fd);
    content.truncate(filled);
    return content;
}

bool Folder::appendToRegularFile(const QString &name, const QByteArray &data, Error *error) const {
    // O_APPEND places each write at the current end, even if the file grew after opening.
    const int fd = openRegularFile(name, O_WRONLY | O_APPEND, error);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, data.constData(), data.size());
    const int problem = errno;
    ::close(fd);
    return written || setFileSystemError(error, QStringLiteral("cannot write"), pathOf(name), problem);
}

bool Folder::writeFileAtomically(const QString &name, const QByteArray &data, Error *error,
                                 mode_t mode) const {
    const QString path = pathOf(name);
    auto failAt = [&](const QString &step, const QString &what, int errnoValue) {
        setFileSystemError(error, what, path, errnoValue);
        if (error)
            error->userInfo.insert(kAtomicWriteStepKey, step);
        return false;
    };
    // A name with a slash or a dot name is refused before anything is created, with EINVAL.
    if (!isPlainName(name))
        return failAt(kAtomicWriteStepWrite, QStringLiteral("cannot create a temporary file for"), EINVAL);
    QByteArray temporary;
    const int fd = createLockedTemporaryFile(descriptor_, name, mode, &temporary);
    if (fd < 0)
        return failAt(kAtomicWriteStepWrite, QStringLiteral("cannot create a temporary file for"), errno);
    // fchmod undoes the umask's narrowing, and fsync puts the data on disk before the rename; any
    // failure unlinks the temporary file and leaves the old one as it was.
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, data.constData(), data.size()) || ::fsync(fd) != 0) {
        const int problem = errno;
        ::unlinkat(descriptor_, temporary.constData(), 0);
        ::close(fd);
        return failAt(kAtomicWriteStepWrite, QStringLiteral("cannot write"), problem);
    }
    // Runs between the flushed write and the rename, where a test can simulate an interruption.
    if (interruptionHook())
        interruptionHook()();
    // On failure the temporary file is unlinked and the error is filed under the replace step with
    // the rename's errno.
    if (::renameat(descriptor_, temporary.constData(), descriptor_, encoded(name).constData()) != 0) {
        const int problem = errno;
        ::unlinkat(descriptor_, temporary.constData(), 0);
        ::close(fd);
        return failAt(kAtomicWriteStepReplace, QStringLiteral("cannot replace"), problem);
    }
    ::close(fd);
    ::fsync(descriptor_);
    // The lock was held through the rename, so a concurrent sweep could not take the temporary
    // file; the folder's fsync makes the rename itself last across a crash.
    return true;
}

void Folder::removeStaleTemporaryFiles(const QString &name) const {
    for (const QString &entry : entryNames()) {
        if (!isAtomicWriteTemporaryName(entry, name))
            continue;
        const auto status = entryStatus(entry);
        // Folders with a temporary-looking name are left alone, and an entry that vanished since
        // the listing is skipped.
        if (!status || S_ISDIR(status->st_mode))
            continue;
        const QByteArray encodedEntry = encoded(entry);
        if (!S_ISREG(status->st_mode)) {
            ::unlinkat(descriptor_, encodedEntry.constData(), 0); // a link goes, never its target
            continue;
        }
        const int fd =
            ::openat(descriptor_, encodedEntry.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A non-blocking lock succeeds only when no writer holds the file, so a write in progress
        // keeps its temporary file; an entry that fails to open is skipped.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(descriptor_, encodedEntry.constData(), 0);
        ::close(fd);
    }
}

} // namespace platform
