/*
 * Keeps one recording file per session in a single folder and lists, finds, deletes, exports and
 * clears those files. Every operation opens the folder anew through recordingsFolder, which checks
 * the program's own folder more strictly than one chosen through the environment. Its entries are
 * filtered by recordingNames, so only regular files named like a recording are touched. Session
 * identifiers are reduced with LXRASafeSessionIdentifier before matching a file's base name. A
 * completed deletion or clear posts the change notification, and no state is kept between calls.
 */
#include "audio/LXRecordingArchive.h"

#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

const QString kRecordingsVariable = QStringLiteral("BRINDLECOVE_RECORDINGS_DIRECTORY");
const QString kDownloadsVariable = QStringLiteral("BRINDLECOVE_DOWNLOADS_DIRECTORY");

bool usesChosenFolder() {
    // Read on every call, so a change to the variable takes effect on the next operation.
    return !qEnvironmentVariable(kRecordingsVariable.toUtf8().constData()).isEmpty();
}

// Exactly the names the archive gives: a safe id and one of its three extensions.
bool isRecordingName(const QString &name) {
    // Anchored as a whole: a plain "$" would also accept a name ending in a line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+\\.(ogg|m4a|wav)")));
    // Example: "abc-1.ogg" matches; "abc.OGG", "abc.ogg.tmp" and a hidden ".abc.ogg" do not.
    return pattern.match(name).hasMatch();
}

// The program's own folder is checked like every folder of ours (never a link, ours, 0700);
// one the user chose may be reached through links and keeps its mode.
std::optional<platform::Folder> recordingsFolder(platform::Error *error,
                                                 platform::Folder::IfMissing missing) {
    const QString path = LXRecordingArchive::recordingsDirectoryPath();
    return usesChosenFolder() ? platform::Folder::openChosen(path, error, missing)
                              : platform::Folder::openPrivate(path, error, missing);
}

// The folder to look in; nullopt when there is none, logged when it is refused.
std::optional<platform::Folder> existingRecordingsFolder() {
    platform::Error error;
    auto folder = recordingsFolder(&error, platform::Folder::IfMissing::Fail);
    // A missing folder (ENOENT) is the normal state before the first save and is not logged; any
    // other refusal is. Both give nullopt.
    if (!folder && error.code != ENOENT)
        platform::log(QStringLiteral("Brindlecove recordings folder refused: %1").arg(error.message));
    return folder;
}

// The names of the recordings: regular files only, so a link never counts as one.
QStringList recordingNames(const platform::Folder &folder) {
    QStringList names;
    for (const QString &name : folder.entryNames()) {
        // Entries whose status cannot be read are skipped.
        const auto status = folder.entryStatus(name);
        if (status && S_ISREG(status->st_mode) && isRecordingName(name))
            names.append(name);
    }
    return names;
}

void postChange() {
    platform::NotificationCenter::defaultCenter().post(LXRecordingArchiveDidChangeNotification);
}

QString downloadsFolder() {
    // The variable wins, then the platform's Downloads location, then Downloads in the home
    // folder.
    const QString chosen = qEnvironmentVariable(kDownloadsVariable.toUtf8().constData());
    if (!chosen.isEmpty())
        return chosen;
    const QString system = platform::downloadsDirectory();
    return system.isEmpty() ? QDir::homePath() + QStringLiteral("/Downloads") : system;
}

} // namespace

platform::Error LXRAError(const QString &message, const std::optional<platform::Error> &underlying) {
    // Only a null message takes the generic text; any underlying error is attached as the cause.
    platform::Error error(LXRecordingArchiveErrorDomain, 1,
                          message.isNull() ? QStringLiteral("录音文件操作失败。") : message);
    return underlying ? error.withUnderlying(*underlying) : error;
}

QString LXRASafeSessionIdentifier(const QString &sessionIdentifier) {
    QString safe;
    // Works on UTF-16 units, so every non-ASCII character is dropped. Example: "ab c/1" becomes
    // "abc1"; "é%" leaves nothing and becomes "unknown-session".
    for (const QChar c : sessionIdentifier) {
        const char16_t unit = c.unicode();
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
            (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_')
            safe.append(c);
    }
    return safe.isEmpty() ? QStringLiteral("unknown-session") : safe;
}

QString LXRecordingArchive::recordingsDirectoryPath() {
    // The chosen path is returned as given, without normalization.
    if (usesChosenFolder())
        return qEnvironmentVariable(kRecordingsVariable.toUtf8().constData());
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Brindlecove/Recordings");
}

bool LXRecordingArchive::ensureRecordingsDirectory(platform::Error *error) {
    platform::Error cause;
    // Create makes a missing folder; the folder's own error becomes the underlying cause.
    const bool ready = recordingsFolder(&cause, platform::Folder::IfMissing::Create).has_value();
    if (!ready)
        platform::setError(error, LXRAError(QStringLiteral("无法创建录音保存目录。"), cause));
    return ready;
}

QStringList LXRecordingArchive::recordingFiles() {
    QStringList files;
    // No folder, or a refused one, gives an empty list rather than an error.
    if (const auto folder = existingRecordingsFolder()) {
        for (const QString &name : recordingNames(*folder))
            files.append(folder->pathOf(name));
    }
    return files;
}

quint64 LXRecordingArchive::recordingCount() {
    // Lists the folder on each call; there is no cached count.
    return quint64(recordingFiles().size());
}

QString LXRecordingArchive::recordingPathForSessionIdentifier(const QString &sessionIdentifier) {
    const QString safeIdentifier = LXRASafeSessionIdentifier(sessionIdentifier);
    for (const QString &path : recordingFiles()) {
        // Recording names allow no dot in the id, so the complete base name is the whole id. The
        // first file in listing order wins, whatever its extension.
        if (QFileInfo(path).completeBaseName() == safeIdentifier)
            return path;
    }
    return QString();
}

bool LXRecordingArchive::deleteRecordingForSessionIdentifier(const QString &sessionIdentifier,
                                                             platform::Error *error) {
    const auto folder = existingRecordingsFolder();
    // Nothing to delete counts as success and posts no notification.
    if (!folder)
        return true;
    const QString safeIdentifier = LXRASafeSessionIdentifier(sessionIdentifier);
    const QStringList names = recordingNames(*folder);
    // Only the first name with the id is removed.
    const auto found = std::find_if(names.cbegin(), names.cend(), [&](const QString &name) {
        return QFileInfo(name).completeBaseName() == safeIdentifier;
    });
    if (found == names.cend())
        return true;
    platform::Error cause;
    if (!folder->removeEntry(*found, &cause)) {
        platform::setError(error, LXRAError(QStringLiteral("无法删除过期录音文件。"), cause));
        return false;
    }
    postChange();
    return true;
}

QString LXRecordingArchive::exportRecordingForSessionIdentifier(const QString &sessionIdentifier,
                                                                const QDateTime &createdAt,
                                                                platform::Error *error) {
    const QString recording = recordingPathForSessionIdentifier(sessionIdentifier);
    // No recording: null, and the error is left untouched.
    if (recording.isNull())
        return QString();
    const QString folder = downloadsFolder();
    // Its result is not checked; a missing folder then surfaces as the copy's error.
    platform::makeDirectories(folder);
    // An invalid createdAt uses the current time; the stamp in the name is in local time.
    const QDateTime when = createdAt.isValid() ? createdAt : QDateTime::currentDateTime();
    const QString base =
        QStringLiteral("Brindlecove-%1").arg(when.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString suffix = QFileInfo(recording).suffix();
    const QString extension = QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("audio") : suffix);
    platform::Error cause;
    // Counter 1 uses the bare base name, counter 2 appends "-2", and so on. The loop ends only on
    // a successful copy or on an error other than EEXIST.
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
    const auto folder = existingRecordingsFolder();
    // Without a folder the loop runs zero times, so the method reports 0 and 0, posts the
    // notification and succeeds.
    for (const QString &name : folder ? recordingNames(*folder) : QStringList()) {
        // The size is read before removal; a negative or unreadable size counts as 0 bytes.
        const auto status = folder->entryStatus(name);
        platform::Error cause;
        if (!folder->removeEntry(name, &cause)) {
            // On a failure the partial totals are reported but no notification is posted, even
            // when earlier files were already deleted.
            report();
            platform::setError(error, LXRAError(QStringLiteral("部分录音文件未能清理。"), cause));
            return false;
        }
        ++deleted;
        deletedBytes += status ? quint64(std::max<qint64>(0, status->st_size)) : 0;
    }
    report();
    postChange();
    return true;
}
