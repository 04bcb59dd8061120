/*
 * Keeps retryable dictation tasks in a hash keyed by session identifier, mirrored to a compact
 * JSON manifest and to one staged recording per task in a private folder. The constructor loads
 * the manifest and prunes. Each public mutator takes the recursive mutex, changes the hash,
 * persists the manifest (directly or through pruning), and posts a change notification once the
 * lock is released. Pruning keeps at most the three newest tasks younger than the age limit and
 * also deletes stale recordings that no task names. Paths are only trusted in the form
 * "<directory>/<UUID>.<extension>", so deletions stay inside the folder.
 */
#include "pipeline/LXRecoveryTaskStore.h"

#include "pipeline/LXPipelineSession.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/SecretRedaction.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace {

// Thirty minutes: 1800 s × 1000 = 1,800,000 ms. A task created at or after now minus this may
// survive pruning.
constexpr qint64 kMaximumTaskAgeMilliseconds = 1800 * 1000;
// Young tasks beyond the three newest are pruned as well.
constexpr int kMaximumTaskCount = 3;
const QString kManifestName = QStringLiteral("tasks.json");

// Used for a null label when staging, for an empty label in registerFailure, and for a non-string
// label in the manifest.
QString defaultSceneLabel() {
    return QStringLiteral("通用");
}

// The coordinator names sessions by UUID; only such names may become file names, so a
// identifier can never point a staged file outside the recovery folder.
bool isSessionIdentifier(const QString &text) {
    return !LXPipelineSessionUUID(text).isNull();
}

// Missing keys, null and other non-strings give the fallback; an empty string in the manifest
// stays empty.
QString stringOr(const QJsonValue &value, const QString &fallback) {
    return value.isString() ? value.toString() : fallback;
}

// Numbers and booleans as they come from the manifest; anything else counts as absent.
std::optional<double> numeric(const QJsonValue &value) {
    // true and false read as 1 and 0, so the flags load whether stored as booleans, as
    // persistManifest writes them, or as numbers.
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    // A non-finite number counts as absent, just like a non-number.
    if (const auto number = platform::json::number(value); number && std::isfinite(*number))
        return number;
    return std::nullopt;
}

qint64 integerOf(const QJsonValue &value) {
    const auto number = numeric(value);
    // Magnitudes at or above 9e18 give 0 instead of a cast outside the qint64 range. Fractions
    // truncate toward zero, so 1.9 gives stage 1.
    return number && std::fabs(*number) < 9.0e18 ? static_cast<qint64>(*number) : 0;
}

QDateTime dateFromSeconds(const QJsonValue &value) {
    const auto seconds = numeric(value);
    // Far beyond any real date: read as absent, which expires the task at once.
    const double milliseconds = seconds && std::fabs(*seconds) < 1.0e13 ? *seconds * 1000.0 : 0.0;
    // Seconds become milliseconds rounded to the nearest, so 12.3456 s gives 12346 ms. An absent
    // value gives the epoch, which pruning treats as expired.
    return QDateTime::fromMSecsSinceEpoch(std::llround(milliseconds), Qt::UTC);
}

} // namespace

// A function-local static, built once on first use, with the system clock and read-write access.
LXRecoveryTaskStore &LXRecoveryTaskStore::sharedStore() {
    static LXRecoveryTaskStore store(platform::applicationSupportDirectory() + QStringLiteral("/Recovery"),
                                     {}, LXSharedStoreAccess());
    return store;
}

LXRecoveryTaskStore::LXRecoveryTaskStore(const QString &directoryPath, Clock clock, LXStoreAccess access)
    : directory_(QDir::cleanPath(QFileInfo(directoryPath).absoluteFilePath())), clock_(std::move(clock)),
      access_(access) {
    // Loading comes first, so tasks from disk are aged and capped at once. In read-write mode the
    // prune then rewrites the manifest unless writes are blocked.
    loadManifest();
    pruneExpiredTasks();
}

QString LXRecoveryTaskStore::manifestPath() const {
    return directory_ + QLatin1Char('/') + kManifestName;
}

std::optional<platform::Folder> LXRecoveryTaskStore::folder(platform::Error *error) const {
    // Only a read-write store creates a missing folder; a read-only one fails, which loadManifest
    // recognises by ENOENT.
    return platform::Folder::openPrivate(directory_, error,
                                         access_ == LXStoreAccess::ReadWrite
                                             ? platform::Folder::IfMissing::Create
                                             : platform::Folder::IfMissing::Fail);
}

QDateTime LXRecoveryTaskStore::now() const {
    // An injected clock replaces the wall clock for both task creation times and the prune cutoff.
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

std::optional<LXRecoveryTask>
LXRecoveryTaskStore::taskForSessionIdentifier(const QString &sessionIdentifier) const {
    std::lock_guard lock(mutex_);
    const auto found = tasks_.constFind(sessionIdentifier);
    if (found == tasks_.constEnd())
        return std::nullopt;
    // Returns a copy of the stored value.
    return *found;
}

bool LXRecoveryTaskStore::stageAudio(const QString &sourcePath, const QString &sessionIdentifier,
                                     platform::Error *error) {
    // Unlike the checks below, these cases set no error.
    if (sourcePath.isEmpty() || sessionIdentifier.isEmpty())
        return false;
    // The identifier becomes the file name, so only a session UUID may pass.
    if (!isSessionIdentifier(sessionIdentifier) || access_ == LXStoreAccess::ReadOnly) {
        platform::setError(error,
                           platform::Error(LXRecoveryTaskStoreErrorDomain, 1,
                                           access_ == LXStoreAccess::ReadOnly
                                               ? QStringLiteral("重试任务以只读方式打开，录音未暂存。")
                                               : QStringLiteral("会话 ID 无效，录音未能暂存以便重试。")));
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        pruneExpiredTasks();
        // A missing task yields a default one, so staging can create the task before any failure
        // is registered. An existing task keeps its stage, flags and texts.
        LXRecoveryTask task = tasks_.value(sessionIdentifier);
        task.sessionIdentifier = sessionIdentifier;
        // An existing creation time is kept, so restaging never makes a task younger.
        if (!task.createdAt.isValid())
            task.createdAt = now();
        if (task.sceneLabel.isNull())
            task.sceneLabel = defaultSceneLabel();
        task.rawTranscript = platform::orEmpty(task.rawTranscript);
        task.causeMessage = platform::orEmpty(task.causeMessage);

        // suffix() is the text after the last dot of the file name, so "a.b.m4a" gives "m4a". The
        // destination therefore has exactly one dot after the UUID, as isStagedAudioPath requires.
        const QString suffix = QFileInfo(sourcePath).suffix();
        const QString destination = directory_ + QLatin1Char('/') + sessionIdentifier + QLatin1Char('.') +
                                    (suffix.isEmpty() ? QStringLiteral("wav") : suffix);
        // The folder may have been removed while the program ran; staging brings it back.
        const auto staging = folder(error);
        // Any file at the destination is removed before the exclusive copy. On any failure the
        // call returns false with the task neither stored nor announced.
        if (!staging || !staging->removeEntry(QFileInfo(destination).fileName(), error) ||
            !platform::copyFileExclusively(sourcePath, destination, error))
            return false;
        // A recording staged earlier under another extension is deleted. With the same name the
        // new copy already took its place, and deleting it would remove the fresh file.
        if (task.audioPath != destination)
            deleteStagedAudio(task);
        task.audioPath = destination;
        tasks_.insert(sessionIdentifier, task);
        // The task is inserted after this call's pruning, so it is written here and not counted
        // against the cap until the next prune.
        persistManifest();
    }
    postChange();
    return true;
}

LXRecoveryTask LXRecoveryTaskStore::registerFailure(const QString &sessionIdentifier, LXRecoveryStage stage,
                                                    const QString &rawTranscript, const QString &sceneLabel,
                                                    const QString &causeMessage, bool rawMode) {
    LXRecoveryTask stored;
    {
        std::lock_guard lock(mutex_);
        // An existing task keeps audioPath, capsuleRetryUsed and createdAt; stage, mode and every
        // text are replaced.
        LXRecoveryTask task = tasks_.value(sessionIdentifier);
        task.sessionIdentifier = sessionIdentifier;
        task.stage = stage;
        task.rawMode = rawMode;
        task.rawTranscript = platform::redactSecrets(platform::orEmpty(rawTranscript));
        task.causeMessage = platform::redactSecrets(platform::orEmpty(causeMessage));
        // An empty label, null or not, becomes the default one; any other label is redacted.
        task.sceneLabel = sceneLabel.isEmpty() ? defaultSceneLabel() : platform::redactSecrets(sceneLabel);
        if (!task.createdAt.isValid())
            task.createdAt = now();
        tasks_.insert(sessionIdentifier, task);
        stored = task;
        // Pruning runs after the insert and persists the manifest, so this task counts toward the
        // three. It may itself be removed when it is old or not among the newest; the returned
        // copy is unaffected.
        pruneExpiredTasks();
    }
    postChange();
    return stored;
}

bool LXRecoveryTaskStore::consumeCapsuleRetry(const QString &sessionIdentifier) {
    {
        std::lock_guard lock(mutex_);
        const auto found = tasks_.find(sessionIdentifier);
        // A task that does not exist also gives false.
        if (found == tasks_.end() || found->capsuleRetryUsed)
            return false;
        found->capsuleRetryUsed = true;
        // No pruning happens here, so an expired task that is still listed can be consumed.
        persistManifest();
    }
    postChange();
    return true;
}

void LXRecoveryTaskStore::removeTask(const QString &sessionIdentifier) {
    // Returns before locking and posts no change.
    if (sessionIdentifier.isEmpty())
        return;
    {
        std::lock_guard lock(mutex_);
        // The recording goes only when its path passes the check in deleteStagedAudio.
        if (const auto found = tasks_.constFind(sessionIdentifier); found != tasks_.constEnd())
            deleteStagedAudio(*found);
        tasks_.remove(sessionIdentifier);
        persistManifest();
    }
    postChange();
}

std::optional<platform::Error> LXRecoveryTaskStore::loadProblem() const {
    std::lock_guard lock(mutex_);
    return loadProblem_;
}

void LXRecoveryTaskStore::loadManifest() {
    platform::Error folderError;
    const auto recovery = folder(&folderError);
    // A read-only store with no folder starts empty and records no load problem.
    if (!recovery && access_ == LXStoreAccess::ReadOnly && folderError.code == ENOENT)
        return;
    if (!recovery) {
        // Nothing is read from or written to a folder that is not ours (a link, say).
        loadProblem_ = platform::Error(LXRecoveryTaskStoreErrorDomain, 2,
                                       QStringLiteral("重试任务清单已损坏或无法读取。"))
                           .withUnderlying(folderError);
        platform::log(QStringLiteral("Brindlecove recovery folder refused: %1").arg(folderError.message));
        return;
    }
    // Only a read-write store tidies the folder's temporary files.
    if (access_ == LXStoreAccess::ReadWrite)
        recovery->removeStaleTemporaryFiles(kManifestName);
    // Only a regular file is read: a pipe or a device there would block the program's start.
    const platform::json::FileContent file = platform::json::readFile(*recovery, kManifestName);
    // A missing manifest is a fresh start, not a load problem.
    if (!file.exists)
        return;
    // On a non-object document object() is empty, so tasks is undefined and fails the array test
    // too.
    const QJsonValue tasks = file.document.object().value(QStringLiteral("tasks"));
    if (!file.document.isObject() || !tasks.isArray()) {
        // file.error may be empty when the JSON parsed but has the wrong shape;
        // keepDamagedManifest then logs a fixed reason.
        keepDamagedManifest(file.error);
        return;
    }
    for (const QJsonValue &element : tasks.toArray()) {
        // Bad entries are skipped one by one, so one damaged entry does not discard the rest.
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QString sessionIdentifier =
            stringOr(object.value(QStringLiteral("sessionIdentifier")), QString());
        // Entries lacking a string identifier are dropped. A later entry with the same identifier
        // replaces an earlier one in the hash.
        if (sessionIdentifier.isEmpty())
            continue;
        LXRecoveryTask task;
        task.sessionIdentifier = sessionIdentifier;
        // Any integer is kept, including values outside the three defined stages.
        task.stage = integerOf(object.value(QStringLiteral("stage")));
        task.rawTranscript = stringOr(object.value(QStringLiteral("rawTranscript")), QStringLiteral(""));
        task.causeMessage = stringOr(object.value(QStringLiteral("causeMessage")), QStringLiteral(""));
        task.sceneLabel = stringOr(object.value(QStringLiteral("sceneLabel")), defaultSceneLabel());
        task.rawMode = integerOf(object.value(QStringLiteral("rawMode"))) != 0;
        task.capsuleRetryUsed = integerOf(object.value(QStringLiteral("capsuleRetryUsed"))) != 0;
        task.createdAt = dateFromSeconds(object.value(QStringLiteral("createdAt")));
        // The manifest is outside input: a path that is not one of our staged files is
        // neither used nor ever deleted.
        const QString audioPath = stringOr(object.value(QStringLiteral("audioPath")), QString());
        // A rejected path becomes empty, so that task has no recording and its file is never
        // deleted through it.
        task.audioPath = isStagedAudioPath(audioPath, sessionIdentifier) ? audioPath : QStringLiteral("");
        tasks_.insert(sessionIdentifier, task);
    }
}

// A damaged manifest may still tell which staged recording belonged to which dictation:
// it is kept for the user, never replaced by an empty one.
void LXRecoveryTaskStore::keepDamagedManifest(const std::optional<platform::Error> &cause) {
    const QString reason = cause ? cause->message : QStringLiteral("not a manifest object");
    platform::Error problem(LXRecoveryTaskStoreErrorDomain, 2,
                            QStringLiteral("重试任务清单已损坏或无法读取。"));
    if (cause)
        problem = problem.withUnderlying(*cause);
    // A read-only store never tries the move, so this preset error is what "backupError" then
    // carries.
    platform::Error moveError(LXRecoveryTaskStoreErrorDomain, 1, QStringLiteral("read-only store"));
    const QString aside =
        access_ == LXStoreAccess::ReadWrite
            ? platform::moveDamagedFileAside(manifestPath(), QStringLiteral("tasks"), &moveError)
            : QString();
    if (aside.isEmpty()) {
        // Makes persistManifest leave the damaged file in place.
        manifestWritesBlocked_ = true;
        problem.userInfo.insert(QStringLiteral("backupError"), QVariant::fromValue(moveError));
        platform::log(
            QStringLiteral("Brindlecove recovery tasks file damaged (%1) and could not be moved aside "
                           "(%2); it will not be written over")
                .arg(reason, moveError.message));
    } else {
        problem.userInfo.insert(QStringLiteral("backupURL"), QUrl::fromLocalFile(aside));
        platform::log(QStringLiteral("Brindlecove recovery tasks file damaged (%1); kept aside as %2")
                          .arg(reason, QFileInfo(aside).fileName()));
    }
    loadProblem_ = problem;
}

void LXRecoveryTaskStore::persistManifest() {
    if (access_ == LXStoreAccess::ReadOnly)
        return;
    if (manifestWritesBlocked_) {
        // The block holds while anything sits at the manifest path, even a dangling link (exists()
        // is false for one, isSymLink() true). Once it is gone, writing resumes.
        if (QFileInfo(manifestPath()).exists() || QFileInfo(manifestPath()).isSymLink())
            return;
        manifestWritesBlocked_ = false;
    }
    QJsonArray entries;
    // Tasks are written in hash order, with the flags as booleans and createdAt as fractional
    // seconds, so 12346 ms becomes 12.346 for dateFromSeconds to read back.
    for (const LXRecoveryTask &task : tasks_) {
        entries.append(QJsonObject{
            {QStringLiteral("sessionIdentifier"), platform::orEmpty(task.sessionIdentifier)},
            {QStringLiteral("stage"), task.stage},
            {QStringLiteral("rawTranscript"), platform::orEmpty(task.rawTranscript)},
            {QStringLiteral("audioPath"), platform::orEmpty(task.audioPath)},
            {QStringLiteral("sceneLabel"), platform::orEmpty(task.sceneLabel)},
            {QStringLiteral("causeMessage"), platform::orEmpty(task.causeMessage)},
            {QStringLiteral("rawMode"), task.rawMode},
            {QStringLiteral("capsuleRetryUsed"), task.capsuleRetryUsed},
            {QStringLiteral("createdAt"), static_cast<double>(task.createdAt.toMSecsSinceEpoch()) / 1000.0},
        });
    }
    // The version field is written, but loadManifest does not read it.
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("tasks"), entries}};
    // A failed write keeps the previous manifest; the next successful one catches up.
    if (const auto recovery = folder())
        recovery->writeFileAtomically(kManifestName, QJsonDocument(root).toJson(QJsonDocument::Compact));
}

void LXRecoveryTaskStore::pruneExpiredTasks() {
    QList<LXRecoveryTask> newestFirst = tasks_.values();
    std::sort(newestFirst.begin(), newestFirst.end(), [](const LXRecoveryTask &a, const LXRecoveryTask &b) {
        return a.createdAt.toMSecsSinceEpoch() > b.createdAt.toMSecsSinceEpoch();
    });
    // With now at 2,000,000 ms the cutoff is 200,000 ms. A task created at 200,000 may stay; one
    // at 199,999 goes, as does any fourth-newest task, however young.
    const qint64 cutoff = now().toMSecsSinceEpoch() - kMaximumTaskAgeMilliseconds;
    int kept = 0;
    for (const LXRecoveryTask &task : newestFirst) {
        if (task.createdAt.toMSecsSinceEpoch() >= cutoff && kept < kMaximumTaskCount) {
            ++kept;
            continue;
        }
        // The loop walks the sorted copy, so removing entries from tasks_ does not disturb it.
        deleteStagedAudio(task);
        tasks_.remove(task.sessionIdentifier);
    }
    // Recordings with no task are held to the same cutoff.
    pruneUnlistedStagedAudio(cutoff);
    // The manifest is written even when nothing was removed, so construction rewrites it in
    // read-write mode.
    persistManifest();
}

// A staged recording that no task names (its manifest entry was lost) goes by the same age
// rule as a task; its age is that of the file.
void LXRecoveryTaskStore::pruneUnlistedStagedAudio(qint64 cutoffMilliseconds) const {
    if (access_ == LXStoreAccess::ReadOnly)
        return;
    const auto recovery = folder();
    if (!recovery)
        return;
    QSet<QString> listed;
    for (const LXRecoveryTask &task : tasks_)
        listed.insert(task.audioPath);
    for (const QString &name : recovery->entryNames()) {
        const QString path = recovery->pathOf(name);
        // completeBaseName of "U.wav" is "U", so only names of the form "<UUID>.<one extension>"
        // are considered. The manifest and other files are never touched.
        if (listed.contains(path) || !isStagedAudioPath(path, QFileInfo(name).completeBaseName()))
            continue;
        const auto status = recovery->entryStatus(name);
        // Only regular files older than the cutoff are removed. The age is mtime seconds × 1000
        // plus nanoseconds ÷ 1,000,000, so 5 s and 250,000,000 ns give 5250 ms.
        if (status && S_ISREG(status->st_mode) &&
            qint64(status->st_mtim.tv_sec) * 1000 + status->st_mtim.tv_nsec / 1000000 < cutoffMilliseconds)
            recovery->removeEntry(name);
    }
}

void LXRecoveryTaskStore::deleteStagedAudio(const LXRecoveryTask &task) const {
    // A path that is not this task's own staged file is never deleted.
    if (access_ == LXStoreAccess::ReadOnly || !isStagedAudioPath(task.audioPath, task.sessionIdentifier))
        return;
    if (const auto recovery = folder())
        recovery->removeEntry(QFileInfo(task.audioPath).fileName());
}

bool LXRecoveryTaskStore::isStagedAudioPath(const QString &path, const QString &sessionIdentifier) const {
    if (path.isEmpty() || !isSessionIdentifier(sessionIdentifier))
        return false;
    // With directory "/d" and a valid identifier U the prefix is "/d/U.". "/d/U.wav" passes, while
    // "/d/U.", "/d/U.a.b" and "/d/U./x" fail.
    const QString prefix = directory_ + QLatin1Char('/') + sessionIdentifier + QLatin1Char('.');
    if (!path.startsWith(prefix))
        return false;
    const QString extension = path.mid(prefix.size());
    return !extension.isEmpty() && !extension.contains(QLatin1Char('/')) &&
           !extension.contains(QLatin1Char('.'));
}

void LXRecoveryTaskStore::postChange() const {
    // The store is the sender, and the notification arrives later on the main thread. Every caller
    // here posts after releasing the lock.
    platform::NotificationCenter::defaultCenter().postOnMainThread(LXRecoveryTaskStoreDidChangeNotification,
                                                                   this);
}
