/*
 * Reads and writes metrics.json, the JSON array of speed records in the application support
 * folder, and gives the path of the recording-diagnostics file stored beside it. Loading first
 * removes leftover temporary files, then returns the rows and reports a file that is not an array
 * instead of treating it as empty. Saving checks that every row can be represented, redacts
 * secrets and moves an existing damaged file aside. It then writes atomically and posts
 * LXMetricsDidChangeNotificationName on the main queue.
 */
#include "pipeline/LXMetricsFile.h"

#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Queues.h"
#include "platform/SecretRedaction.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QString fileInSupportFolder(const QString &name) {
    return QDir(platform::applicationSupportDirectory()).filePath(name);
}

const QString kMetricsFileName = QStringLiteral("metrics.json");

// The folder is opened afresh on every call; a failure fills error and yields no folder.
std::optional<platform::Folder> supportFolder(platform::Error *error = nullptr) {
    return platform::Folder::openPrivate(platform::applicationSupportDirectory(), error);
}

platform::Error metricsError(qint64 code, const QString &message) {
    return platform::Error(LXMetricsFileErrorDomain, code, message);
}

// What metrics.json holds: its rows (none when it is missing), or, when it is there but
// cannot be read as an array, the problem with its cause.
struct MetricsFileContent {
    QJsonArray rows;
    std::optional<platform::Error> problem;
};

MetricsFileContent readRows(const platform::Folder &folder) {
    MetricsFileContent content;
    const platform::json::FileContent file = platform::json::readFile(folder, kMetricsFileName);
    // A missing file is not a problem: no rows and no error.
    if (!file.exists)
        return content;
    if (file.document.isArray()) {
        content.rows = file.document.array();
        return content;
    }
    // Anything present but not an array, unparsable text included, gives code 1, with the read
    // error attached when there is one.
    content.problem = metricsError(1, QStringLiteral("速度记录文件已损坏或无法读取。"));
    if (file.error)
        content.problem = content.problem->withUnderlying(*file.error);
    return content;
}

// A damaged or unreadable metrics file may be the only copy of the user's speed records:
// it is moved aside, never overwritten. False, with the error, when it could not be moved.
bool keepDamagedFileAside(const QString &path, const platform::Error &problem, platform::Error *error) {
    // The reason only feeds the log line.
    const QString reason =
        problem.underlying ? problem.underlying->message : QStringLiteral("not a JSON array");
    platform::Error moveError;
    const QString aside = platform::moveDamagedFileAside(path, QStringLiteral("metrics"), &moveError);
    if (aside.isEmpty()) {
        platform::log(
            QStringLiteral("Brindlecove metrics file damaged (%1) and could not be moved aside (%2); "
                           "not saved")
                .arg(reason, moveError.message));
        platform::setError(error,
                           metricsError(2, QStringLiteral("速度记录文件已损坏且无法移开；为保留原文件，"
                                                          "本次未保存。"))
                               .withUnderlying(moveError));
        return false;
    }
    platform::log(QStringLiteral("Brindlecove metrics file damaged (%1); kept aside as %2")
                      .arg(reason, QFileInfo(aside).fileName()));
    return true;
}

void announceChange() {
    // Posting is sent through the main queue, so observers hear of it there whatever thread saved.
    platform::MainQueue::run(
        [] { platform::NotificationCenter::defaultCenter().post(LXMetricsDidChangeNotificationName); });
}

} // namespace

QString LXMetricsFileURL() {
    return fileInSupportFolder(kMetricsFileName);
}

QString LXRecordingDiagnosticsFileURL() {
    return fileInSupportFolder(QStringLiteral("recording-protection-metrics.json"));
}

QVariantList LXLoadMetricsRecords(platform::Error *problem) {
    platform::Error folderError;
    const auto folder = supportFolder(&folderError);
    if (!folder) {
        platform::setError(
            problem,
            metricsError(1, QStringLiteral("速度记录文件已损坏或无法读取。")).withUnderlying(folderError));
        return {};
    }
    // Leftover temporary files of metrics.json are removed before reading.
    folder->removeStaleTemporaryFiles(kMetricsFileName);
    const MetricsFileContent content = readRows(*folder);
    if (content.problem)
        platform::setError(problem, *content.problem);
    return content.rows.toVariantList();
}

bool LXSaveMetricsRecords(const QVariantList &records, platform::Error *error) {
    // This check runs before anything touches the disk, so a row with an unrepresentable value
    // (code 3) leaves the file as it was.
    if (!std::all_of(records.cbegin(), records.cend(),
                     [](const QVariant &row) { return platform::json::canRepresent(row); })) {
        platform::setError(error, metricsError(3, QStringLiteral("速度记录包含无法保存的数值。")));
        return false;
    }
    const QByteArray bytes =
        QJsonDocument(QJsonArray::fromVariantList(platform::redactSecrets(QVariant(records)).toList()))
            .toJson(QJsonDocument::Indented);
    platform::Error writeError;
    const auto folder = supportFolder(&writeError);
    // The existing file is read again just before writing. Only a damaged one is moved aside; a
    // missing or valid one is replaced. Without a folder, the check is skipped and the write below
    // fails with code 4.
    if (const auto problem = folder ? readRows(*folder).problem : std::nullopt;
        problem && !keepDamagedFileAside(LXMetricsFileURL(), *problem, error))
        return false;
    if (!folder || !folder->writeFileAtomically(kMetricsFileName, bytes, &writeError)) {
        platform::setError(
            error, metricsError(4, QStringLiteral("无法写入速度记录文件。")).withUnderlying(writeError));
        return false;
    }
    announceChange();
    return true;
}

QString LXMetricsCSVCell(const QString &value) {
    if (value.isEmpty())
        return QStringLiteral("");
    // A carriage return ends a record for spreadsheet programs as a line feed does.
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QStringLiteral("\"%1\"").arg(quoted);
}
