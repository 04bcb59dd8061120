#pragma once

#include "pipeline/LXHistoryRecord.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The texts, names and files of the history diagnostics package.

inline const QString LXHistoryDiagnosticExporterErrorDomain =
    QStringLiteral("com.quolmar.brindlecove.history-diagnostic-exporter");

// An error of the exporter's domain; an empty message becomes "无法导出历史记录。".
platform::Error LXHDError(qint64 code, const QString &message = QString());

// "yyyyMMdd-HHmmss" in local time; now when `date` is invalid.
QString LXHDFileDateString(const QDateTime &date = QDateTime());
// UTC with milliseconds ("2026-01-02T03:04:05.678Z"); now when `date` is invalid.
QString LXHDISO8601String(const QDateTime &date = QDateTime());

// A record identifier reduced to letters, digits, "-" and "_", runs of "-" joined, no "-"
// at either end, at most 48 characters; "unknown" when nothing remains.
QString LXHDSafePathComponent(const QString &identifier);

// A record's error text or a diagnostic string as the package holds it: error texts are
// always redacted like the history's; a diagnostic only when it hints at a secret.
QString LXHDSafeErrorText(const QString &text);
QVariantMap LXHDSafeDeveloperDiagnostics(const QVariantMap &diagnostics);

// The record's "metadata.json" object. `archivedRecordingFile` is the copied recording's
// path inside the record folder (empty when none was copied); `audioCopyError` the text of
// a failed copy (empty when none failed).
QVariantMap LXHDRecordMetadata(const LXHistoryRecord &record, quint64 recordNumber,
                               const QString &archivedRecordingFile, const QString &audioCopyError);

// The record's line of "records-summary.csv" (without the line feed), and the header line.
QString LXHDCsvHeader();
QString LXHDCsvLine(const LXHistoryRecord &record, quint64 recordNumber, bool hasAudio);
// One cell: texts as they are, whole numbers in decimal, other numbers with 16 significant
// digits in the shortest general notation; quoted when it holds a comma, a double quote, a
// line feed or a carriage return.
QString LXHDCsvCell(const QVariant &value);

// The package's "README.md".
QString LXHDReadme(quint64 recordCount, quint64 recordingCount, quint64 missingRecordingCount);

// Atomic writes of a text (UTF-8), of a JSON object (pretty-printed, sorted keys, a final
// line feed; code 3 when JSON cannot hold a value) and of bytes. Texts, and the texts in
// the object, are written without any key the program holds.
bool LXHDWriteString(const QString &text, const QString &path, platform::Error *error);
bool LXHDWriteJSON(const QVariantMap &object, const QString &path, platform::Error *error);
bool LXHDWriteData(const QByteArray &data, const QString &path, platform::Error *error);

// Where the program's global diagnostic logs are: "BRINDLECOVE_APPLICATION_SUPPORT_DIRECTORY"
// when set and not empty, else the program's Application Support folder.
QString LXHDApplicationSupportDirectory();
