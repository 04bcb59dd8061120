#include "platform/Paths.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString productFolderIn(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location) + QStringLiteral("/Brindlecove");
}

} // namespace

QString applicationSupportDirectory() {
    const QString path = productFolderIn(QStandardPaths::GenericDataLocation);
    Error error;
    if (!makePrivateDirectory(path, &error))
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
    const QString root = runtime.isEmpty()
                             ? productFolderIn(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tmp")
                             : runtime + QStringLiteral("/Brindlecove");
    if (!makeDirectories(root, error))
        return {};
    struct stat status {};
    if (::lstat(QFile::encodeName(root).constData(), &status) != 0 || S_ISLNK(status.st_mode) ||
        !S_ISDIR(status.st_mode)) {
        setError(error, Error(kFilesErrorDomain, 1,
                              QStringLiteral("临时音频目录不可用：%1 不是普通文件夹").arg(root)));
        return {};
    }
    if (status.st_uid != ::geteuid()) {
        setError(error, Error(kFilesErrorDomain, 2,
                              QStringLiteral("临时音频目录不可用：%1 属于其他用户").arg(root)));
        return {};
    }
    if (!setMode(root, kPrivateDirectoryMode, error))
        return {};
    return root;
}

} // namespace platform
