#include "audio/LXRecordingArchive.h"

#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const QString kRecordingsVariable = QStringLiteral("BRINDLECOVE_RECORDINGS_DIRECTORY");
const QString kDownloadsVariable = QStringLiteral("BRINDLECOVE_DOWNLOADS_DIRECTORY");

bool usesChosenFolder() {
    return !qEnvironmentVariable(kRecordingsVariable.toUtf8().constData()).isEmpty();
}

// Exactly the names the archive gives: a safe id and one of its three extensions.
bool isRecordingName(const QString &name) {
    // Anchored as a whole: a plain "$" would also accept a name ending in a line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+\\.(ogg|m4a|wav)")));
    return pattern.match(name).hasMatch();
}

platform::Error systemError(const QString &path) {
    const int problem = errno;
    return platform::Error(platform::kFilesErrorDomain, problem,
                           QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(problem))));
}

void postChange() {
    platform::NotificationCenter::defaultCenter().post(LXRecordingArchiveDidChangeNotification);
}

QString downloadsFolder() {
    const QString chosen = qEnvironmentVariable(kDownloadsVariable.toUtf8().constData());
    if (!chosen.isEmpty())
        return chosen;
    const QString system = platform::downloadsDirectory();
    return system.isEmpty() ? QDir::homePath() + QStringLiteral("/Downloads") : system;
}

} // namespace

platform::Error LXRAError(const QString &message, const std::optional<platform::Error> &underlying) {
    platform::Error error(LXRecordingArchiveErrorDomain, 1,
                          message.isNull() ? QStringLiteral("录音文件操作失败。") : message);
    return underlying ? error.withUnderlying(*underlying) : error;
}

QString LXRASafeSessionIdentifier(const QString &sessionIdentifier) {
    QString safe;
    for (const QChar c : sessionIdentifier) {
        const char16_t unit = c.unicode();
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
            (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_')
            safe.append(c);
    }
    return safe.isEmpty() ? QStringLiteral("unknown-session") : safe;
}

QString LXRecordingArchive::recordingsDirectoryPath() {
    if (usesChosenFolder())
        return qEnvironmentVariable(kRecordingsVariable.toUtf8().constData());
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Brindlecove/Recordings");
}

bool LXRecordingArchive::ensureRecordingsDirectory(platform::Error *error) {
    platform::Error cause;
    const QString folder = recordingsDirectoryPath();
    const bool ready = usesChosenFolder() ? platform::makeDirectories(folder, &cause)
                                          : platform::makePrivateDirectory(folder, &cause);
    if (!ready)
        platform::setError(error, LXRAError(QStringLiteral("无法创建录音保存目录。"), cause));
    return ready;
}

QStringList LXRecordingArchive::recordingFiles() {
    const QDir folder(recordingsDirectoryPath());
    QStringList files;
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted)) {
        if (isRecordingName(entry.fileName()))
            files.append(entry.absoluteFilePath());
    }
    return files;
}

quint64 LXRecordingArchive::recordingCount() {
    return quint64(recordingFiles().size());
}

QString LXRecordingArchive::recordingPathForSessionIdentifier(const QString &sessionIdentifier) {
    const QString safeIdentifier = LXRASafeSessionIdentifier(sessionIdentifier);
    for (const QString &path : recordingFiles()) {
        if (QFileInfo(path).completeBaseName() == safeIdentifier)
            return path;
    }
    return QString();
}

bool LXRecordingArchive::deleteRecordingForSessionIdentifier(const QString &sessionIdentifier,
                                                             platform::Error *error) {
    const QString path = recordingPathForSessionIdentifier(sessionIdentifier);
    if (path.isNull())
        return true;
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        platform::setError(error, LXRAError(QStringLiteral("无法删除过期录音文件。"), systemError(path)));
        return false;
    }
    postChange();
    return true;
}

QString LXRecordingArchive::exportRecordingForSessionIdentifier(const QString &sessionIdentifier,
                                                                const QDateTime &createdAt,
                                                                platform::Error *error) {
    const QString recording = recordingPathForSessionIdentifier(sessionIdentifier);
    if (recording.isNull())
        return QString();
    const QString folder = downloadsFolder();
    platform::makeDirectories(folder);
    const QDateTime when = createdAt.isValid() ? createdAt : QDateTime::currentDateTime();
    const QString base =
        QStringLiteral("Brindlecove-%1").arg(when.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString suffix = QFileInfo(recording).suffix();
    const QString extension = QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("audio") : suffix);
    platform::Error cause;
    for (quint64 counter = 1;; ++counter) {
        const QString name = counter == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(counter);
        const QString target = folder + QLatin1Char('/') + name + extension;
        // The copy never replaces a file: a name taken in the meantime moves on to the next.
        if (platform::copyFileExclusively(recording, target, &cause))
            return target;
        if (cause.code != EEXIST) {
            platform::setError(error, LXRAError(QStringLiteral("无法将录音保存到“下载”文件夹。"), cause));
            return QString();
        }
    }
}

bool LXRecordingArchive::clearAllRecordings(quint64 *count, quint64 *bytes, platform::Error *error) {
    quint64 deleted = 0;
    quint64 deletedBytes = 0;
    auto report = [&] {
        if (count)
            *count = deleted;
        if (bytes)
            *bytes = deletedBytes;
    };
    for (const QString &path : recordingFiles()) {
        const quint64 size = quint64(std::max<qint64>(0, QFileInfo(path).size()));
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            report();
            platform::setError(error, LXRAError(QStringLiteral("部分录音文件未能清理。"), systemError(path)));
            return false;
        }
        ++deleted;
        deletedBytes += size;
    }
    report();
    postChange();
    return true;
}
