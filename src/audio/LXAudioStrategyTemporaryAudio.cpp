#include "audio/LXAudioStrategy.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <ftw.h>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr qint64 kExpirySeconds = 86400;

struct Tally {
    quint64 files = 0;
    quint64 bytes = 0;
};

thread_local Tally *currentTally = nullptr;

int countEntry(const char *, const struct stat *status, int type, struct FTW *) {
    if (type != FTW_D && type != FTW_DP && type != FTW_DNR && status) {
        currentTally->files += 1;
        currentTally->bytes += quint64(status->st_size);
    }
    return 0;
}

// Files below `path` (links counted as themselves, never followed) and their sizes.
Tally tallyTree(const QString &path) {
    Tally tally;
    currentTally = &tally;
    ::nftw(QFile::encodeName(path).constData(), countEntry, 16, FTW_PHYS | FTW_MOUNT);
    currentTally = nullptr;
    return tally;
}

// The entry's own modification time, a link's included; absent when it cannot be read.
std::optional<QDateTime> modificationDate(const QString &path, bool *isLink = nullptr) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    if (isLink)
        *isLink = S_ISLNK(status.st_mode);
    return QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC);
}

bool isYoungerThanADay(const std::optional<QDateTime> &date, const QDateTime &now) {
    return date && date->secsTo(now) < kExpirySeconds;
}

QVariantMap keptForDebug() {
    return {{QStringLiteral("result"), QStringLiteral("kept_for_debug")},
            {QStringLiteral("removed"), 0},
            {QStringLiteral("bytes"), 0}};
}

bool isInside(const QString &path, const QString &root) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return !root.isEmpty() && clean.startsWith(QDir::cleanPath(root) + QLatin1Char('/'));
}

QString sessionsFolderIn(const QString &privateRoot) {
    return privateRoot + QStringLiteral("/BrindlecoveAudioSessions");
}

} // namespace

QString LXAudioStrategy::temporaryAudioRoot() {
    const QString privateRoot = platform::privateTemporaryRoot();
    return privateRoot.isEmpty() ? QString() : sessionsFolderIn(privateRoot);
}

bool LXAudioStrategy::shouldKeepTemporaryAudio() {
    const QString value = qEnvironmentVariable("BRINDLECOVE_KEEP_TEMP_AUDIO");
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString LXAudioStrategy::createTemporarySessionDirectory(const QString &identifier, platform::Error *error) {
    platform::Error rootError;
    const QString privateRoot = platform::privateTemporaryRoot(&rootError);
    if (privateRoot.isEmpty()) {
        platform::setError(error, rootError);
        return {};
    }
    const QString name = LXAudioSafeComponent(
        identifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : identifier);
    const QString folder = sessionsFolderIn(privateRoot) + QLatin1Char('/') + name;
    if (!platform::makeDirectories(folder, error))
        return {};
    // An existing folder is reused, but only a real one: the marker is written inside it.
    if (!platform::setMode(folder, platform::kPrivateDirectoryMode, error))
        return {};
    const QByteArray marker = identifier.toUtf8() + '\n';
    if (!platform::writeFileAtomically(folder + QLatin1Char('/') + LXAudioActiveSessionMarker, marker,
                                       error)) {
        platform::removeTree(folder);
        return {};
    }
    return folder;
}

QVariantMap LXAudioStrategy::removeTemporarySessionDirectory(const QString &path) {
    if (path.isEmpty() || shouldKeepTemporaryAudio())
        return keptForDebug();
    const Tally tally = tallyTree(path);
    platform::Error error;
    bool removed;
    if (!isInside(path, temporaryAudioRoot())) {
        // Only folders of our own root are ever deleted, whatever a caller hands in.
        error = platform::Error(
            platform::kFilesErrorDomain, EPERM,
            QStringLiteral("refusing to remove %1 outside the temporary audio root").arg(path));
        removed = false;
    } else {
        removed = platform::removeTree(path, &error);
    }
    platform::log(QStringLiteral("BrindlecoveTempAudioCleanup session=%1 removed=%2 bytes=%3 result=%4")
                      .arg(QFileInfo(path).fileName())
                      .arg(tally.files)
                      .arg(tally.bytes)
                      .arg(removed ? QStringLiteral("success") : QStringLiteral("failed")));
    return {{QStringLiteral("result"), removed ? QStringLiteral("success") : QStringLiteral("failed")},
            {QStringLiteral("removed"), removed ? tally.files : quint64(0)},
            {QStringLiteral("bytes"), removed ? tally.bytes : quint64(0)},
            {QStringLiteral("errorCode"), removed ? qint64(0) : error.code}};
}

QVariantMap LXAudioStrategy::cleanupExpiredTemporaryAudio() {
    if (shouldKeepTemporaryAudio())
        return keptForDebug();
    const QString root = temporaryAudioRoot();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    quint64 removed = 0, bytes = 0, activeSkipped = 0;
    const QStringList entries =
        root.isEmpty() ? QStringList()
                       : QDir(root).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        const QString path = root + QLatin1Char('/') + name;
        bool isLink = false;
        if (isYoungerThanADay(modificationDate(path, &isLink), now))
            continue;
        // A link's marker would be read through the link: a link is never a live folder.
        if (!isLink &&
            isYoungerThanADay(modificationDate(path + QLatin1Char('/') + LXAudioActiveSessionMarker), now)) {
            ++activeSkipped;
            continue;
        }
        const QVariantMap result = removeTemporarySessionDirectory(path);
        removed += result.value(QStringLiteral("removed")).toULongLong();
        bytes += result.value(QStringLiteral("bytes")).toULongLong();
    }
    const QVariantMap result{{QStringLiteral("result"), QStringLiteral("success")},
                             {QStringLiteral("removed"), removed},
                             {QStringLiteral("bytes"), bytes},
                             {QStringLiteral("activeSkipped"), activeSkipped}};
    recordDiagnostic({{QStringLiteral("event"), QStringLiteral("temp_cleanup_startup")},
                      {QStringLiteral("tempCleanupResult"), result}});
    return result;
}
