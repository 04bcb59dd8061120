/*
 * Builds a zip of diagnostic history records. A run stages a package folder under the user's
 * private temporary root, writes one folder per record (texts, redacted developer diagnostics,
 * metadata and, when one is found, a copy of the recording), copies and redacts the global
 * diagnostic logs, and writes a readme, a manifest and a CSV summary. It then zips the package to
 * a hidden partial file beside the destination and replaces the destination with it. ExportRun
 * carries the shared counts and lists through these steps in that fixed order, and the first
 * failing step ends the chain.
 */
#include "pipeline/LXHistoryDiagnosticExporter.h"

#include "audio/LXRecordingArchive.h"
#include "pipeline/LXHistoryDiagnosticFormat.h"
#include "platform/BuildInfo.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SecretRedaction.h"
#include "platform/Text.h"
#include "platform/Uuid.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Looked for in the application support folder; a missing file is skipped, and a failed copy only
// adds a warning.
const QString kGlobalDiagnosticNames[] = {
    QStringLiteral("metrics.json"),
    QStringLiteral("recording-protection-metrics.json"),
    QStringLiteral("audio-strategy-diagnostics.json"),
    QStringLiteral("paste-diagnostics.jsonl"),
    QStringLiteral("paste-diagnostics.previous.jsonl"),
};

// Every export stages under a folder of this name and a new identifier in the private
// temporary root.
const QString kStagingPrefix = QStringLiteral("brindlecove-history-export-");

// Accepts only the prefix followed by an 8-4-4-4-12 identifier of uppercase hex digits, so
// stale-folder removal ignores every other entry in the private root.
bool isStagingFolderName(const QString &name) {
    // Static, so the pattern is compiled once, on the first call.
    static const QRegularExpression pattern(
        QStringLiteral("^%1[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
            .arg(kStagingPrefix));
    return pattern.match(name).hasMatch();
}

// Uses the inode change time in whole milliseconds, with nanoseconds truncated: tv_sec 1000 and
// tv_nsec 999999999 give 1000999 ms. A time equal to the cutoff does not count as before it.
bool changedBefore(const struct stat &status, const QDateTime &cutoff) {
    const qint64 cutoffMs = cutoff.toMSecsSinceEpoch();
    const qint64 changedMs = qint64(status.st_ctim.tv_sec) * 1000 + status.st_ctim.tv_nsec / 1000000;
    return changedMs < cutoffMs;
}

// Oldest first, and ties are broken by identifier; the stable sort keeps fully equal records in
// input order. The resulting position becomes each record's number in folder names, the manifest
// and the CSV.
QList<LXHistoryRecord> inExportOrder(QList<LXHistoryRecord> records) {
    std::stable_sort(records.begin(), records.end(), [](const LXHistoryRecord &a, const LXHistoryRecord &b) {
        if (a.createdAt() != b.createdAt())
            return a.createdAt() < b.createdAt();
        return a.identifier() < b.identifier();
    });
    return records;
}

// One export from staging to the finished zip. Every step answers false after recording
// its error; the caller then cleans up.
class ExportRun {
public:
    // The partial file is ".<name>.partial-<new identifier>" in the destination's own folder, e.g.
    // /x/out.zip gives /x/.out.zip.partial-<id>. A destination with no file name falls back to the
    // default name.
    ExportRun(QList<LXHistoryRecord> records, const QString &destination,
              const LXHistoryDiagnosticExportTools &tools)
        : records_(std::move(records)), tools_(tools), destination_(destination) {
        const QFileInfo destinationInfo(destination);
        const QString fileName = destinationInfo.fileName().isEmpty()
                                     ? QStringLiteral("Brindlecove-history-diagnostics.zip")
                                     : destinationInfo.fileName();
        partialPath_ = destinationInfo.absolutePath() +
                       QStringLiteral("/.%1.partial-%2").arg(fileName, platform::newUuidString());
    }

    // The short-circuit keeps the order. stage must run first because every later step writes
    // under its folders, writeSummary needs the counts gathered by the two steps before it, and
    // writeZip needs the finished package.
    bool run() {
        return stage() && writeRecords() && copyGlobalDiagnostics() && writeSummary() && writeZip() &&
               moveIntoPlace();
    }

    // Removes the staging area, and after a failure the partial file.
    void cleanUp(bool succeeded) {
        // temporaryRoot_ is still empty when stage failed before choosing it; after a success the
        // partial file has already been moved to the destination.
        if (!temporaryRoot_.isEmpty())
            platform::removeTree(temporaryRoot_);
        if (!succeeded)
            platform::removeTree(partialPath_);
    }

    // Set by fail, or by exportRecords after an exception; stays empty while no step has failed.
    std::optional<platform::Error> error;

private:
    // Returns false so that a step can end with `ok || fail(cause)`.
    bool fail(const platform::Error &cause) {
        error = cause;
        return false;
    }

    bool makeFolder(const QString &path) {
        platform::Error cause;
        return platform::makeDirectories(path, &cause, platform::kPrivateDirectoryMode) || fail(cause);
    }

    bool stage() {
        platform::Error cause;
        // Recordings and texts are private: they are staged under the user's own temporary
        // root, never in the shared temporary folder.
        const QString privateRoot = platform::privateTemporaryRoot(&cause);
        if (privateRoot.isEmpty())
            return fail(cause);
        // E.g. <private
        // root>/brindlecove-history-export-<id>/Brindlecove-history-diagnostics-<date>, with
        // 01-summary, 02-records and 03-global-diagnostics inside; the loop creates parents before
        // children.
        temporaryRoot_ = privateRoot + QLatin1Char('/') + kStagingPrefix + platform::newUuidString();
        packageRoot_ =
            temporaryRoot_ + QStringLiteral("/Brindlecove-history-diagnostics-%1").arg(LXHDFileDateString());
        for (const QString &folder :
             {temporaryRoot_, packageRoot_, summaryFolder(), recordsFolder(), globalFolder()}) {
            if (!makeFolder(folder))
                return false;
        }
        return true;
    }

    QString summaryFolder() const { return packageRoot_ + QStringLiteral("/01-summary"); }
    QString recordsFolder() const { return packageRoot_ + QStringLiteral("/02-records"); }
    QString globalFolder() const { return packageRoot_ + QStringLiteral("/03-global-diagnostics"); }

    void warn(const QString &text) { warnings_.append(text); }

    bool writeRecords() {
        quint64 number = 0;
        for (const LXHistoryRecord &record : records_) {
            if (!writeRecord(record, ++number))
                return false;
        }
        return true;
    }

    // Six-digit zero-padded number, creation date and safe identifier, e.g. record 7 gives
    // "000007_<date>_<id>". A failed recording copy does not fail the export: its error goes into
    // the metadata, the manifest entry and the warnings.
    bool writeRecord(const LXHistoryRecord &record, quint64 number) {
        const QString folderName =
            QStringLiteral("%1_%2_%3")
                .arg(number, 6, 10, QLatin1Char('0'))
                .arg(LXHDFileDateString(record.createdAt()), LXHDSafePathComponent(record.identifier()));
        const QString folder = recordsFolder() + QLatin1Char('/') + folderName;
        if (!makeFolder(folder))
            return false;

        QString archivedRecordingFile;
        QString audioCopyError;
        const QString recording = tools_.recordingPathForSessionIdentifier(record.sessionIdentifier());
        if (!recording.isEmpty()) {
            const QString suffix = QFileInfo(recording).suffix().toLower();
            // The suffix is lowercased, and "audio" is used when the recording has none.
            const QString relative =
                QStringLiteral("audio/recording.%1").arg(suffix.isEmpty() ? QStringLiteral("audio") : suffix);
            platform::Error cause;
            if (platform::makeDirectories(folder + QStringLiteral("/audio"), &cause) &&
                platform::copyFileExclusively(recording, folder + QLatin1Char('/') + relative, &cause)) {
                archivedRecordingFile = relative;
            } else {
                audioCopyError = LXHDSafeErrorText(cause.message.isEmpty() ? QStringLiteral("录音复制失败")
                                                                           : cause.description());
                warn(QStringLiteral("记录 %1：%2").arg(record.identifier(), audioCopyError));
            }
        }
        // Counts only a recording that was actually copied; recordingCount_ feeds the manifest and
        // the readme.
        const bool hasAudio = !archivedRecordingFile.isEmpty();
        if (hasAudio)
            ++recordingCount_;

        // Unlike the audio copy, any failure to write a text or JSON file aborts the whole export.
        platform::Error cause;
        if (!LXHDWriteString(record.rawTranscript(), folder + QStringLiteral("/raw-transcript.txt"),
                             &cause) ||
            !LXHDWriteString(record.finalText(), folder + QStringLiteral("/polished-text.txt"), &cause) ||
            !LXHDWriteJSON(LXHDSafeDeveloperDiagnostics(record.developerDiagnostics()),
                           folder + QStringLiteral("/developer-diagnostics.json"), &cause) ||
            !LXHDWriteJSON(LXHDRecordMetadata(record, number, archivedRecordingFile, audioCopyError),
                           folder + QStringLiteral("/metadata.json"), &cause))
            return fail(cause);

        // One manifest entry per record, with hasAudio written as 1 or 0.
        QVariantMap entry{
            {QStringLiteral("index"), number},
            {QStringLiteral("recordIdentifier"), platform::orEmpty(record.identifier())},
            {QStringLiteral("sessionIdentifier"), platform::orEmpty(record.sessionIdentifier())},
            {QStringLiteral("createdAt"), LXHDISO8601String(record.createdAt())},
            {QStringLiteral("directory"), QStringLiteral("02-records/%1").arg(folderName)},
            {QStringLiteral("hasAudio"), hasAudio ? 1 : 0},
        };
        if (!audioCopyError.isEmpty())
            entry.insert(QStringLiteral("audioCopyError"), audioCopyError);
        manifestRecords_.append(entry);
        csvLines_.append(LXHDCsvLine(record, number, hasAudio));
        return true;
    }

    // Always true: missing or failed global files never stop the export.
    bool copyGlobalDiagnostics() {
        const QString logFolder = LXHDApplicationSupportDirectory();
        for (const QString &name : kGlobalDiagnosticNames) {
            const QString source = logFolder + QLatin1Char('/') + name;
            if (!QFileInfo::exists(source))
                continue;
            const QString copy = globalFolder() + QLatin1Char('/') + name;
            platform::Error cause;
            // A file is listed only when both the copy and its redaction succeed; on failure
            // redactStagedFile has already deleted the copy.
            if (platform::copyFileExclusively(source, copy, &cause) && redactStagedFile(copy, &cause)) {
                globalDiagnosticFiles_.append(name);
            } else {
                const QString text =
                    cause.message.isEmpty() ? QStringLiteral("未知错误") : cause.description();
                warn(QStringLiteral("全局诊断日志 %1 复制失败：%2").arg(name, LXHDSafeErrorText(text)));
            }
        }
        return true;
    }

    // The copy of a global diagnostic file loses the keys the program holds: each writer
    // redacts what it appends, but lines an earlier version wrote may still carry one.
    static bool redactStagedFile(const QString &path, platform::Error *error) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            platform::setError(error,
                               LXHDError(3, QStringLiteral("无法读取导出数据：%1").arg(file.errorString())));
            platform::removeTree(path);
            return false;
        }
        // Reads the whole file; when redaction changes nothing the copy is left as it is,
        // otherwise it is rewritten atomically.
        const QByteArray bytes = file.readAll();
        file.close();
        const QByteArray redacted = platform::redactSecretsInUtf8(bytes);
        if (redacted == bytes)
            return true;
        if (platform::writeFileAtomically(path, redacted, error))
            return true;
        // What could not be redacted stays out of the package.
        platform::removeTree(path);
        return false;
    }

    // missingRecordingCount covers records without a recording path as well as failed copies, e.g.
    // 5 records with 3 copied gives 2. credentialsIncluded is always false.
    QVariantMap manifest() const {
        const quint64 recordCount = quint64(records_.size());
        return {
            {QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("packageType"), QStringLiteral("brindlecove_history_diagnostics")},
            {QStringLiteral("exportedAt"), LXHDISO8601String()},
            {QStringLiteral("appVersion"), platform::shortVersionString()},
            {QStringLiteral("appBuild"), platform::buildVersion()},
            // The program carries no build-profile key of its own.
            {QStringLiteral("buildProfile"), QStringLiteral("internal-or-test")},
            {QStringLiteral("recordCount"), recordCount},
            {QStringLiteral("recordingCount"), recordingCount_},
            {QStringLiteral("missingRecordingCount"), recordCount - recordingCount_},
            {QStringLiteral("records"), manifestRecords_},
            {QStringLiteral("globalDiagnosticFiles"), globalDiagnosticFiles_},
            {QStringLiteral("warnings"), warnings_},
            {QStringLiteral("credentialsIncluded"), false},
        };
    }

    // Header first, then one newline-terminated line per record in export order. The readme sits
    // at the package root, and the manifest and CSV under 01-summary.
    bool writeSummary() {
        const quint64 recordCount = quint64(records_.size());
        QString csv = LXHDCsvHeader() + QLatin1Char('\n');
        for (const QString &line : csvLines_)
            csv += line + QLatin1Char('\n');
        platform::Error cause;
        if (!LXHDWriteString(LXHDReadme(recordCount, recordingCount_, recordCount - recordingCount_),
                             packageRoot_ + QStringLiteral("/README.md"), &cause) ||
            !LXHDWriteJSON(manifest(), summaryFolder() + QStringLiteral("/manifest.json"), &cause) ||
            !LXHDWriteString(csv, summaryFolder() + QStringLiteral("/records-summary.csv"), &cause))
            return fail(cause);
        return true;
    }

    // Removing partialPath_ first clears anything left at that path before the zip tool writes it.
    bool writeZip() {
        platform::Error cause;
        // The partial file lives beside the destination, so its folder is made first.
        if (!platform::makeDirectories(QFileInfo(destination_).absolutePath(), &cause) ||
            !platform::removeTree(partialPath_, &cause))
            return fail(cause);
        QString errorText;
        if (tools_.writeZip(packageRoot_, partialPath_, &errorText))
            return true;
        // The tool's trimmed error text is appended when it has any; either way the error has code
        // 4.
        const QString trimmed = errorText.trimmed();
        return fail(LXHDError(
            4, trimmed.isEmpty() ? QStringLiteral("压缩历史诊断包失败。")
                                 : QStringLiteral("压缩历史诊断包失败：%1").arg(LXHDSafeErrorText(trimmed))));
    }

    bool moveIntoPlace() {
        platform::Error cause;
        // Private before it becomes visible under its final name; a failure here is not
        // worth losing the package for.
        platform::setMode(partialPath_, platform::kPrivateFileMode);
        // Only a failed replace counts as a failure of this step.
        return platform::replaceFile(partialPath_, destination_, &cause) || fail(cause);
    }

    const QList<LXHistoryRecord> records_;
    // A reference: the tools passed to exportRecords must outlive the run.
    const LXHistoryDiagnosticExportTools &tools_;
    QString destination_;
    QString partialPath_;
    QString temporaryRoot_;
    QString packageRoot_;
    quint64 recordingCount_ = 0;
    QVariantList manifestRecords_;
    QStringList csvLines_;
    QStringList globalDiagnosticFiles_;
    QStringList warnings_;
};

} // namespace

// The default tools: recordings are located through the recording archive, and the zip is written
// by the platform archive writer.
LXHistoryDiagnosticExportTools LXHistoryDiagnosticExportTools::standard() {
    return {
        [](const QString &sessionIdentifier) {
            return LXRecordingArchive::recordingPathForSessionIdentifier(sessionIdentifier);
        },
        [](const QString &packageRoot, const QString &zipPath, QString *errorText) {
            return platform::writeZipArchiveOfFolder(packageRoot, zipPath, errorText);
        },
    };
}

// Gives up with a log line when the private root cannot be found or opened (it is never created
// here). An entry is removed only when its name matches, it is a directory owned by the effective
// user, and it changed before the cutoff. A failed removal is logged and the loop goes on.
void LXHistoryDiagnosticExporter::removeStaleStagingFolders(const QDateTime &cutoff) {
    platform::Error error;
    const QString privateRoot = platform::privateTemporaryRoot(&error);
    const auto root =
        privateRoot.isEmpty()
            ? std::nullopt
            : platform::Folder::openPrivate(privateRoot, &error, platform::Folder::IfMissing::Fail);
    if (!root) {
        platform::log(QStringLiteral("Brindlecove stale export staging not checked: %1").arg(error.message));
        return;
    }
    for (const QString &name : root->entryNames()) {
        if (!isStagingFolderName(name))
            continue;
        // A link or anything of another owner under our name was not made by an export.
        const auto status = root->entryStatus(name);
        if (!status || !S_ISDIR(status->st_mode) || status->st_uid != ::geteuid() ||
            !changedBefore(*status, cutoff))
            continue;
        platform::Error removal;
        if (root->removeEntry(name, &removal))
            platform::log(QStringLiteral("Brindlecove stale export staging removed: %1").arg(name));
        else
            platform::log(
                QStringLiteral("Brindlecove stale export staging not removed: %1").arg(removal.message));
    }
}

// Carries the current date in the same form as the staged package folder.
QString LXHistoryDiagnosticExporter::suggestedArchiveFileName() {
    return QStringLiteral("Brindlecove-history-diagnostics-%1.zip").arg(LXHDFileDateString());
}

bool LXHistoryDiagnosticExporter::exportRecords(const QList<LXHistoryRecord> &records,
                                                const QUrl &destination, platform::Error *error) {
    return exportRecords(records, destination, error, LXHistoryDiagnosticExportTools::standard());
}

// A non-file URL or empty path is rejected with code 1 before anything is staged. An exception
// from any step is caught and keeps an error already recorded, otherwise it gives code 2. cleanUp
// runs whether or not the run succeeded, and a failure that recorded no error reports code 3.
bool LXHistoryDiagnosticExporter::exportRecords(const QList<LXHistoryRecord> &records,
                                                const QUrl &destination, platform::Error *error,
                                                const LXHistoryDiagnosticExportTools &tools) {
    if (!destination.isLocalFile() || destination.toLocalFile().isEmpty()) {
        platform::setError(error, LXHDError(1, QStringLiteral("请选择有效的本地导出位置。")));
        return false;
    }
    ExportRun run(inExportOrder(records), QFileInfo(destination.toLocalFile()).absoluteFilePath(), tools);
    bool succeeded = false;
    try {
        succeeded = run.run();
    } catch (...) {
        if (!run.error)
            run.error = LXHDError(2, QStringLiteral("生成历史诊断包时发生异常。"));
    }
    run.cleanUp(succeeded);
    if (succeeded)
        return true;
    platform::setError(error, run.error.value_or(LXHDError(3, QStringLiteral("无法导出历史诊断包。"))));
    return false;
}
