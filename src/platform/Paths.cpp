/*
 * Builds the product's per-user folders from Qt's standard locations and the private temporary
 * root, creating the private ones through Folder::openPrivate; tests can override the installed
 * data folder.
 */
#include "platform/Paths.h"

#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>

namespace platform {

namespace {

QString productFolderIn(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location) + QStringLiteral("/Brindlecove");
}

std::mutex dataDirectoryMutex;
QString dataDirectoryForTesting;

} // namespace

QString applicationSupportDirectory() {
    const QString path = productFolderIn(QStandardPaths::GenericDataLocation);
    Error error;
    // A failure is only logged: the path is returned either way, so callers find out when they use
    // it.
    if (!Folder::openPrivate(path, &error))
        log(QStringLiteral("Brindlecove application support folder unavailable: %1").arg(error.message));
    return path;
}

QString configurationDirectory() {
    return productFolderIn(QStandardPaths::GenericConfigLocation);
}

QString downloadsDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString privateTemporaryRoot(Error *error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Example: with XDG_RUNTIME_DIR at /run/user/1000 the root is /run/user/1000/Brindlecove;
    // unset or empty, it is Brindlecove/tmp under the cache location.
    const QString root = runtime.isEmpty()
                             ? productFolderIn(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tmp")
                             : runtime + QStringLiteral("/Brindlecove");
    Error cause;
    if (Folder::openPrivate(root, &cause))
        return root;
    // A symbolic link or non-folder at the root becomes code 1 and EPERM becomes code 2, reported
    // as a folder of another user, each keeping the system error as its cause; any other error
    // passes through unchanged, and an empty string is returned.
    if (cause.code == ELOOP || cause.code == ENOTDIR)
        cause = Error(kFilesErrorDomain, 1, QStringLiteral("临时音频目录不可用：%1 不是普通文件夹").arg(root))
                    .withUnderlying(cause);
    else if (cause.code == EPERM)
        cause = Error(kFilesErrorDomain, 2, QStringLiteral("临时音频目录不可用：%1 属于其他用户").arg(root))
                    .withUnderlying(cause);
    setError(error, cause);
    return {};
}

QString installedDataDirectory() {
    {
        std::lock_guard lock(dataDirectoryMutex);
        if (!dataDirectoryForTesting.isEmpty())
            return dataDirectoryForTesting;
    }
    // Example: an executable in /usr/bin gives /usr/share/brindlecove.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/brindlecove"));
}

void setInstalledDataDirectoryForTesting(const QString &path) {
    std::lock_guard lock(dataDirectoryMutex);
    dataDirectoryForTesting = path;
}

} // namespace platform
