/*
 * Creates, removes and sweeps the per-job temporary audio folders that live in one sessions folder
 * inside the private temporary root. Every operation first goes through sessionsFolder, and
 * removals then act by entry name on that opened folder, never on a free path. A removal tallies
 * the files and bytes under the entry, removes it, logs, and reports counts only when the removal
 * succeeded. The launch sweep keeps any entry whose own modification time, or whose marker's time,
 * is under a day old, and it records its totals as a diagnostic. When the keep switch is set, both
 * removal paths do nothing and answer "kept_for_debug".
 */
#include "audio/LXAudioStrategy.h"

#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace {

// 24 hours in seconds; an entry exactly this old no longer counts as younger.
constexpr qint64 kExpirySeconds = 86400;
const QString kSessionsFolderName = QStringLiteral("BrindlecoveAudioSessions");

// Counts non-directory entries and the sum of their st_size values; directories themselves add
// nothing.
struct Tally {
    quint64 files = 0;
    quint64 bytes = 0;
};

// The entries below `name` (links counted as themselves, never followed) and their sizes.
void tallyEntry(const platform::Folder &folder, const QString &name, Tally &tally) {
    const auto status = folder.entryStatus(name);
    if (!status)
        return;
    // Anything that is not a directory (regular file, link, device) counts as one file with its
    // own size.
    if (!S_ISDIR(status->st_mode)) {
        tally.files += 1;
        tally.bytes += quint64(status->st_size);
        return;
    }
    // A subfolder that cannot be opened adds nothing, so the tally can undercount without failing.
    if (const auto inner = folder.openSubfolder(name)) {
        for (const QString &child : inner->entryNames())
            tallyEntry(*inner, child, tally);
    }
}

// The entry's own modification time, a link's included; absent when it cannot be read.
std::optional<QDateTime> modificationDate(const platform::Folder &folder, const QString &name) {
    const auto status = folder.entryStatus(name);
    if (!status)
        return std::nullopt;
    // Only whole seconds are kept; the nanosecond part of the time is dropped.
    return QDateTime::fromSecsSinceEpoch(status->st_mtim.tv_sec, Qt::UTC);
}

// An absent date counts as old, so an unreadable entry can be swept. For example, 23 h 59 min ago
// gives 86340 < 86400, which is young; a future time gives a negative difference and is also
// young.
bool isYoungerThanADay(const std::optional<QDateTime> &date, const QDateTime &now) {
    return date && date->secsTo(now) < kExpirySeconds;
}

// Has no "errorCode" key, unlike removalResult.
QVariantMap keptForDebug() {
    return {{QStringLiteral("result"), QStringLiteral("kept_for_debug")},
            {QStringLiteral("removed"), 0},
            {QStringLiteral("bytes"), 0}};
}

// The sessions folder inside the private root, created when missing and checked like every
// folder of ours: a link planted there would otherwise lead the sweep into another folder.
std::optional<platform::Folder> sessionsFolder(platform::Error *error) {
    // A failure to find the root is copied into the caller's error; the root itself must already
    // exist (IfMissing::Fail).
    platform::Error rootError;
    const QString privateRoot = platform::privateTemporaryRoot(&rootError);
    if (privateRoot.isEmpty()) {
        platform::setError(error, rootError);
        return std::nullopt;
    }
    const auto root = platform::Folder::openPrivate(privateRoot, error, platform::Folder::IfMissing::Fail);
    return root ? root->openPrivateSubfolder(kSessionsFolderName, error) : std::nullopt;
}

// On failure the counts are zero even when the tally found files; errorCode is 0 on success.
QVariantMap removalResult(bool removed, const Tally &tally, const platform::Error &error) {
    return {{QStringLiteral("result"), removed ? QStringLiteral("success") : QStringLiteral("failed")},
            {QStringLiteral("removed"), removed ? tally.files : quint64(0)},
            {QStringLiteral("bytes"), removed ? tally.bytes : quint64(0)},
            {QStringLiteral("errorCode"), removed ? qint64(0) : error.code}};
}

void logRemoval(const QString &name, bool removed, const Tally &tally) {
    platform::log(QStringLiteral("BrindlecoveTempAudioCleanup session=%1 removed=%2 bytes=%3 result=%4")
                      .arg(name)
                      .arg(tally.files)
                      .arg(tally.bytes)
                      .arg(removed ? QStringLiteral("success") : QStringLiteral("failed")));
}

// Tallies before removing, since nothing is left to measure afterwards; the log line and the
// result share this tally.
QVariantMap removeSession(const platform::Folder &sessions, const QString &name) {
    Tally tally;
    tallyEntry(sessions, name, tally);
    platform::Error error;
    const bool removed = sessions.removeEntry(name, &error);
    logRemoval(name, removed, tally);
    return removalResult(removed, tally, error);
}

} // namespace

// Only builds the path; unlike sessionsFolder, it neither creates nor checks the folder.
QString LXAudioStrategy::temporaryAudioRoot() {
    const QString privateRoot = platform::privateTemporaryRoot();
    return privateRoot.isEmpty() ? QString() : privateRoot + QLatin1Char('/') + kSessionsFolderName;
}

bool LXAudioStrategy::shouldKeepTemporaryAudio() {
    // "TRUE" and "True" keep the audio; "yes" or "2" do not.
    const QString value = qEnvironmentVariable("BRINDLECOVE_KEEP_TEMP_AUDIO");
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString LXAudioStrategy::createTemporarySessionDirectory(const QString &identifier, platform::Error *error) {
    const auto sessions = sessionsFolder(error);
    if (!sessions)
        return {};
    // Names pass through LXAudioSafeComponent, so "Job/42" becomes "job-42". Distinct identifiers
    // such as "a b" and "a/b" both map to "a-b" and share one folder.
    const QString name = LXAudioSafeComponent(
        identifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : identifier);
    // An existing folder is reused, but only a real one of ours: the marker is written inside it.
    const auto folder = sessions->openPrivateSubfolder(name, error);
    if (!folder)
        return {};
    // The marker holds the raw identifier, not the sanitized folder name.
    const QByteArray marker = identifier.toUtf8() + '\n';
    if (!folder->writeFileAtomically(LXAudioActiveSessionMarker, marker, error)) {
        // The whole entry is removed, including a reused folder and anything it already held.
        sessions->removeEntry(name);
        return {};
    }
    return folder->path();
}

QVariantMap LXAudioStrategy::removeTemporarySessionDirectory(const QString &path) {
    if (path.isEmpty() || shouldKeepTemporaryAudio())
        return keptForDebug();
    platform::Error error;
    const auto sessions = sessionsFolder(&error);
    const QFileInfo session(path);
    // Accepted only when the cleaned parent of the path is exactly the sessions folder, so
    // "root/x/y" or any path elsewhere is refused.
    if (sessions && QDir::cleanPath(session.absolutePath()) == sessions->path())
        return removeSession(*sessions, session.fileName());
    // Only folders of our own root are ever deleted, whatever a caller hands in.
    if (sessions)
        error = platform::Error(
            platform::kFilesErrorDomain, EPERM,
            QStringLiteral("refusing to remove %1 outside the temporary audio root").arg(path));
    // When the sessions folder could not be opened, the error holds that cause rather than the
    // EPERM refusal.
    platform::log(QStringLiteral("Brindlecove temporary audio not removed: %1").arg(error.message));
    // Logged with zero counts because nothing was tallied.
    logRemoval(session.fileName(), false, {});
    return removalResult(false, {}, error);
}

QVariantMap LXAudioStrategy::cleanupExpiredTemporaryAudio() {
    if (shouldKeepTemporaryAudio())
        return keptForDebug();
    platform::Error error;
    const auto sessions = sessionsFolder(&error);
    // The sweep goes on with an empty list, so a "failed" diagnostic is still recorded.
    if (!sessions)
        platform::log(QStringLiteral("Brindlecove temporary audio sweep refused: %1").arg(error.message));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    quint64 removed = 0, bytes = 0, activeSkipped = 0;
    for (const QString &name : sessions ? sessions->entryNames() : QStringList()) {
        // The entry's own time is checked first, so a recently touched entry is kept without
        // looking inside.
        if (isYoungerThanADay(modificationDate(*sessions, name), now))
            continue;
        // Only a real folder has a marker: a link is never a live session.
        if (const auto folder = sessions->openSubfolder(name);
            folder && isYoungerThanADay(modificationDate(*folder, LXAudioActiveSessionMarker), now)) {
            // Counts old folders that are kept only because their marker is fresh.
            ++activeSkipped;
            continue;
        }
        // A failed removal only adds zero to the totals; the sweep moves on to the next entry.
        const QVariantMap result = removeSession(*sessions, name);
        removed += result.value(QStringLiteral("removed")).toULongLong();
        bytes += result.value(QStringLiteral("bytes")).toULongLong();
    }
    // "success" means the sessions folder was opened, even if some removals failed.
    const QVariantMap result{
        {QStringLiteral("result"), sessions ? QStringLiteral("success") : QStringLiteral("failed")},
        {QStringLiteral("removed"), removed},
        {QStringLiteral("bytes"), bytes},
        {QStringLiteral("activeSkipped"), activeSkipped}};
    recordDiagnostic({{QStringLiteral("event"), QStringLiteral("temp_cleanup_startup")},
                      {QStringLiteral("tempCleanupResult"), result}});
    return result;
}
