#pragma once

#include "pipeline/LXHistoryRecord.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// What the export reaches outside its staging area: the archived recording of a session
// (null when it has none) and the zip writer, which makes `zipPath` hold the package root
// as its single top folder or leaves nothing there and says why.
struct LXHistoryDiagnosticExportTools {
    std::function<QString(const QString &sessionIdentifier)> recordingPathForSessionIdentifier;
    std::function<bool(const QString &packageRoot, const QString &zipPath, QString *errorText)> writeZip;

    // The recording archive and libzip.
    static LXHistoryDiagnosticExportTools standard();
};

// Builds the history diagnostics package: every given record with its texts, metadata,
// developer diagnostics and archived recording, a manifest, a CSV index, a README and
// copies of the global diagnostic logs, as one zip whose single top folder is the package
// root. No credential enters it: no text it writes holds a key the program holds, and error
// texts and diagnostics that hint at one are replaced. Stateless.
class LXHistoryDiagnosticExporter {
public:
    // "Brindlecove-history-diagnostics-<yyyyMMdd-HHmmss>.zip", now.
    static QString suggestedArchiveFileName();

    // Stages the package in a private temporary folder, zips it into a hidden partial file
    // beside the destination and renames that over the destination only once complete, with
    // mode 0600. On failure the destination keeps what it held and nothing is left behind.
    // Blocks until done, so callers run it off the main thread.
    static bool exportRecords(const QList<LXHistoryRecord> &records, const QUrl &destination,
                              platform::Error *error = nullptr);
    static bool exportRecords(const QList<LXHistoryRecord> &records, const QUrl &destination,
                              platform::Error *error, const LXHistoryDiagnosticExportTools &tools);

    // Removes what exports killed half-way left in the private temporary root (their staging
    // holds transcripts and recordings): only folders named like this exporter's staging,
    // owned by the user and changed before `cutoff`, so that an export begun since is left
    // alone; a link under such a name is neither followed nor removed. Blocks.
    static void removeStaleStagingFolders(const QDateTime &cutoff);
};
