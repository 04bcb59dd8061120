/*
 * Holds the per-user single-instance lock and reaches an instance that already holds it.
 * tryAcquire prepares a private folder, then opens, checks, re-modes and locks the file in that
 * order. It closes the file on any failure after opening, so nothing is left open. release ends
 * the hold and the destructor calls it. The activation and reporting helpers are static and keep
 * no state.
 */
#include "app/LXInstanceLock.h"

#include "app/LXInstanceActivationServer.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace {

platform::Error lockError(qint64 code, const QString &message, int errnoValue) {
    platform::Error error(LXInstanceLockErrorDomain, code, message);
    // The POSIX cause is attached only for a positive errno value; zero means no cause is known.
    return errnoValue > 0 ? error.withUnderlying(platform::posixError(errnoValue)) : error;
}

bool fail(platform::Error *out, qint64 code, const QString &message, int errnoValue = 0) {
    platform::setError(out, lockError(code, message, errnoValue));
    return false;
}

} // namespace

LXInstanceLock::LXInstanceLock(QString lockFilePath) : path_(std::move(lockFilePath)) {
    Q_ASSERT_X(QDir::isAbsolutePath(path_), "LXInstanceLock", "lockFilePath is absolute");
}

LXInstanceLock::~LXInstanceLock() {
    release();
}

QString LXInstanceLock::defaultLockFilePath() {
    return platform::applicationSupportDirectory() + QStringLiteral("/instance.lock");
}

bool LXInstanceLock::tryAcquire(platform::Error *error) {
    if (acquired_)
        return true;

    const QString folder = QFileInfo(path_).absolutePath();
    platform::Error cause;
    if (!platform::makeDirectories(folder, &cause, platform::kPrivateDirectoryMode)) {
        platform::setError(error,
                           platform::Error(LXInstanceLockErrorDomain, LXInstanceLockErrorCreateDirectory,
                                           QStringLiteral("无法创建 Brindlecove 单实例锁目录。"))
                               .withUnderlying(cause));
        return false;
    }
    // An existing folder keeps its mode otherwise; the lock must not be reachable by others.
    if (!platform::setMode(folder, platform::kPrivateDirectoryMode, &cause))
        return fail(error, LXInstanceLockErrorPermissions,
                    QStringLiteral("无法保护 Brindlecove 单实例锁目录。"), static_cast<int>(cause.code));

    // Each LockFile call returns zero on success and an errno value otherwise, and that value
    // becomes the error's underlying cause.
    if (const int problem = file_.open(path_, platform::kPrivateFileMode))
        return fail(error, LXInstanceLockErrorOpen, QStringLiteral("无法打开 Brindlecove 单实例锁文件。"),
                    problem);
    // The check goes through the open handle, so the file that is checked is the same file that
    // gets locked.
    if (const int problem = file_.checkRegularFileOwnedByUser()) {
        file_.close();
        return fail(error, LXInstanceLockErrorUnsafeFile,
                    QStringLiteral("Brindlecove 单实例锁文件不安全或格式无效。"), problem);
    }
    if (const int problem = file_.setMode(platform::kPrivateFileMode)) {
        file_.close();
        return fail(error, LXInstanceLockErrorPermissions,
                    QStringLiteral("无法设置 Brindlecove 单实例锁文件权限。"), problem);
    }
    // EWOULDBLOCK means another process holds the lock and is reported as already running. Any
    // other value is a plain lock failure under the open code.
    if (const int problem = file_.tryLock()) {
        file_.close();
        if (problem == EWOULDBLOCK)
            return fail(error, LXInstanceLockErrorAlreadyRunning, QStringLiteral("Brindlecove 已在运行。"),
                        problem);
        return fail(error, LXInstanceLockErrorOpen, QStringLiteral("无法获取 Brindlecove 单实例锁。"),
                    problem);
    }

    // The process identifier is written only once the lock is held, so a launch that loses never
    // overwrites the holder's number.
    acquired_ = true;
    file_.replaceContent(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    return true;
}

void LXInstanceLock::release() {
    // The flag is cleared first. Closing the file drops the flock along with the descriptor.
    acquired_ = false;
    file_.close();
}

bool LXInstanceLock::activateExistingBrindlecoveApplication() {
    return LXInstanceActivationServer::requestActivation(LXInstanceActivationServer::defaultSocketPath());
}

void LXInstanceLock::reportFailure(const platform::Error &error) {
    const QString line = QStringLiteral("Brindlecove instance lock failed: %1").arg(error.description());
    // The line goes both to standard error, in the locale's 8-bit encoding, and to the log.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    platform::log(line);
}
