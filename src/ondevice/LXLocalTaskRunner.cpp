/*
 * Runs a local tool to completion with its output sent to new private temporary files, then turns
 * the outcome into the output bytes or an error. A time limit and the calling thread's cancel
 * token both kill the process; afterwards timeout is checked first, then cancellation, then the
 * exit status. TaskFiles removes both files on every return path.
 */
#include "ondevice/LXLocalTaskRunner.h"

#include "ondevice/LXLocalBFiles.h"
#include "platform/CancelToken.h"
#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <atomic>
#include <cmath>
#include <limits>

namespace {

// Error codes below: kTimedOut for the time limit, kCancelled for cancellation.
constexpr double kAudioLengthFactor = 10;
constexpr double kMarginSeconds = 120;
constexpr qint64 kTimedOut = 408;
constexpr qint64 kCancelled = -999;

// Returns empty on invalid UTF-8, so undecodable output is left out of error messages.
QString utf8OrEmpty(const QByteArray &data) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    return decoder.hasError() ? QString() : text;
}

// Removes the task's output files whatever way the run ends.
struct TaskFiles {
    QString out;
    QString err;
    ~TaskFiles() {
        platform::removeTree(out);
        platform::removeTree(err);
    }
    static QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// For example 30 s of audio gives 30 × 10 + 120 = 420 s, or 420000 ms; negative lengths count as
// 0, giving 120000 ms, and huge ones clamp to the int maximum.
int LXLocalTaskTimeLimitMilliseconds(double audioSeconds) {
    const double seconds = std::max(0.0, audioSeconds) * kAudioLengthFactor + kMarginSeconds;
    return static_cast<int>(std::min(seconds * 1000, double(std::numeric_limits<int>::max())));
}

std::optional<QByteArray> LXRunLocalTask(const QString &executable, const QStringList &arguments,
                                         const QString &workingFolder, int timeLimitMilliseconds,
                                         platform::Error *error) {
    const QString root = platform::privateTemporaryRoot(error);
    if (root.isEmpty())
        return std::nullopt;
    // The UUID keeps concurrent runs from sharing files.
    const QString base = root + QStringLiteral("/brindlecove-task-%1").arg(platform::newUuidString());
    TaskFiles files{base + QStringLiteral(".out"), base + QStringLiteral(".err")};
    platform::ChildProcess::Options options;
    options.executable = executable;
    options.arguments = arguments;
    options.workingDirectory = workingFolder;
    // Only a file this call created exclusively becomes a redirection target; otherwise that
    // option stays unset.
    for (QString *path : {&files.out, &files.err}) {
        QFile file;
        if (platform::createFileExclusively(*path, file))
            (path == &files.out ? options.standardOutputPath : options.standardErrorPath) = *path;
    }
    const auto process = platform::ChildProcess::start(options, error);
    if (!process)
        return std::nullopt;

    // The cancel callback may run on another thread, hence the atomic flag.
    std::atomic<bool> cancelled = false;
    std::optional<int> status;
    {
        const auto subscription =
            platform::CancelToken::onCancel(platform::CancelToken::current(), [&process, &cancelled] {
                cancelled = true;
                process->kill();
            });
        status = process->waitForExit(timeLimitMilliseconds);
    }
    const QString name = QFileInfo(executable).fileName().isEmpty() ? QStringLiteral("本地任务")
                                                                    : QFileInfo(executable).fileName();
    // No status means the time limit passed: kill, then wait for the end before the files are
    // removed.
    if (!status) {
        process->kill();
        process->waitForExit();
        platform::setError(error,
                           LXLocalBError(QStringLiteral("%1 运行超时（超过 %2 秒仍未结束），已被停止。")
                                             .arg(name)
                                             .arg(std::ceil(timeLimitMilliseconds / 1000.0)),
                                         kTimedOut));
        return std::nullopt;
    }
    // A kill from cancellation still yields a status, so the flag is what tells cancellation from
    // an ordinary failure.
    if (cancelled) {
        platform::setError(error, LXLocalBError(QStringLiteral("%1 已取消。").arg(name), kCancelled));
        return std::nullopt;
    }
    const QByteArray out = TaskFiles::read(files.out);
    if (*status == 0)
        return out;
    const QString standardError = utf8OrEmpty(TaskFiles::read(files.err));
    // Standard error is preferred; standard output is used when standard error is empty or not
    // valid UTF-8.
    const QString detail = standardError.isEmpty() ? utf8OrEmpty(out) : standardError;
    platform::setError(error,
                       LXLocalBError(QStringLiteral("%1 运行失败（退出码 %2）。%3%4")
                                         .arg(name)
                                         .arg(*status)
                                         .arg(detail.isEmpty() ? QString() : QStringLiteral("\n\n"), detail),
                                     *status));
    return std::nullopt;
}
