/*
 * Helpers that give the history diagnostics package its names, texts and files: error values,
 * file-name and ISO dates, path-safe record names, redacted error texts and diagnostics, each
 * record's metadata map and CSV line, and the README. A record's error text reaches both the
 * metadata and the CSV through the same redaction, so the two always agree. Text and JSON writers
 * redact secrets before encoding, then hand their bytes to one atomic writer that reports failures
 * in the exporter's error domain. The only state is two function-local static strings.
 */
#include "pipeline/LXHistoryDiagnosticFormat.h"

#include "pipeline/LXMetricsFile.h"
#include "pipeline/LXPipelineSafeValues.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/SecretRedaction.h"
#include "platform/Text.h"
#include "platform/Time.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Applied last, after invalid characters are replaced and dashes are trimmed, so the length limit
// counts only characters that survived.
constexpr qsizetype kMaximumSafePathComponentLength = 48;

// A non-empty text, or the empty text for a record's absent value.
QString safeErrorMessage(const LXHistoryRecord &record) {
    // An absent error stays empty, so the metadata leaves out "errorMessage" and the CSV cell is
    // blank; a present one is redacted the same way in both places.
    return record.errorMessage().isEmpty() ? QString() : LXHDSafeErrorText(record.errorMessage());
}

// Shortest general notation with 16 significant digits: 1.5 gives "1.5" and 0.1 gives "0.1".
// Seventeen digits would show 0.1 as "0.10000000000000001".
QString durationText(double seconds) {
    // The longest form "%.16g" can produce, such as "-1.234567890123456e+308", is far shorter than
    // 64 bytes.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16g", seconds);
    // snprintf's output here is ASCII, so Latin-1 decoding keeps every byte.
    return QString::fromLatin1(buffer);
}

} // namespace

platform::Error LXHDError(qint64 code, const QString &message) {
    return platform::Error(LXHistoryDiagnosticExporterErrorDomain, code,
                           message.isEmpty() ? QStringLiteral("无法导出历史记录。") : message);
}

QString LXHDFileDateString(const QDateTime &date) {
    // An invalid date means now, so a file name always carries a timestamp.
    const QDateTime moment = date.isValid() ? date : QDateTime::currentDateTime();
    const QString text = moment.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Falls back to "unknown-time" when formatting yields nothing, so a file name never has an
    // empty date part.
    return text.isEmpty() ? QStringLiteral("unknown-time") : text;
}

QString LXHDISO8601String(const QDateTime &date) {
    return platform::iso8601UtcMillis(date.isValid() ? date : QDateTime::currentDateTimeUtc());
}

QString LXHDSafePathComponent(const QString &identifier) {
    static const QString allowed =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
    QString safe;
    safe.reserve(identifier.size());
    // Each character outside the allowed set becomes "-": "ab/c d" becomes "ab-c-d".
    for (const QChar c : identifier)
        safe += allowed.contains(c) ? c : QLatin1Char('-');
    // A single replace pass can leave runs behind ("a---b" becomes "a--b"), so it repeats until no
    // "--" remains.
    while (safe.contains(QStringLiteral("--")))
        safe.replace(QStringLiteral("--"), QStringLiteral("-"));
    while (safe.startsWith(QLatin1Char('-')))
        safe.remove(0, 1);
    while (safe.endsWith(QLatin1Char('-')))
        safe.chop(1);
    // An identifier made only of disallowed characters, or an empty one, becomes "unknown" instead
    // of an empty folder name.
    if (safe.isEmpty())
        return QStringLiteral("unknown");
    return safe.left(kMaximumSafePathComponentLength);
}

QString LXHDSafeErrorText(const QString &text) {
    // Uses the history's own error redaction, so the package shows an error text exactly as the
    // history redacts it.
    return LXPipelineSafeHistoryErrorMessage(text);
}

QVariantMap LXHDSafeDeveloperDiagnostics(const QVariantMap &diagnostics) {
    QVariantMap safe = diagnostics;
    for (auto it = safe.begin(); it != safe.end(); ++it) {
        // Only string values that hint at a secret are rewritten; numbers, booleans and harmless
        // strings pass through unchanged.
        if (it->metaType().id() == QMetaType::QString && LXPipelineTextHintsAtSecret(it->toString()))
            *it = LXHDSafeErrorText(it->toString());
    }
    return safe;
}

QVariantMap LXHDRecordMetadata(const LXHistoryRecord &record, quint64 recordNumber,
                               const QString &archivedRecordingFile, const QString &audioCopyError) {
    // The hasArchivedRecording flag is written as 0 or 1, like the CSV's hasAudio column. The
    // three file names are fixed paths relative to the record's folder.
    QVariantMap metadata{
        {QStringLiteral("recordIndex"), recordNumber},
        {QStringLiteral("recordIdentifier"), platform::orEmpty(record.identifier())},
        {QStringLiteral("sessionIdentifier"), platform::orEmpty(record.sessionIdentifier())},
        {QStringLiteral("generation"), record.generation()},
        {QStringLiteral("createdAt"), LXHDISO8601String(record.createdAt())},
        {QStringLiteral("transcribeProvider"), platform::orEmpty(record.transcribeProvider())},
        {QStringLiteral("transcribeModel"), platform::orEmpty(record.transcribeModel())},
        {QStringLiteral("polishProvider"), platform::orEmpty(record.polishProvider())},
        {QStringLiteral("polishModel"), platform::orEmpty(record.polishModel())},
        {QStringLiteral("polishLevel"), platform::orEmpty(record.polishLevel())},
        {QStringLiteral("rawOnly"), record.isRawOnly()},
        {QStringLiteral("recordingSeconds"), record.recordingSeconds()},
        {QStringLiteral("transcribeSeconds"), record.transcribeSeconds()},
        {QStringLiteral("polishSeconds"), record.polishSeconds()},
        {QStringLiteral("totalSeconds"), record.totalSeconds()},
        {QStringLiteral("insertionStatus"), platform::orEmpty(record.insertionStatus())},
        {QStringLiteral("status"), platform::orEmpty(record.status())},
        {QStringLiteral("rawTranscriptCharacterCount"), record.rawTranscript().size()},
        {QStringLiteral("finalTextCharacterCount"), record.finalText().size()},
        {QStringLiteral("hasArchivedRecording"), archivedRecordingFile.isEmpty() ? 0 : 1},
        {QStringLiteral("rawTranscriptFile"), QStringLiteral("raw-transcript.txt")},
        {QStringLiteral("polishedTextFile"), QStringLiteral("polished-text.txt")},
        {QStringLiteral("developerDiagnosticsFile"), QStringLiteral("developer-diagnostics.json")},
    };
    // These keys appear only when they have a value, so a missing key means none.
    const QString errorMessage = safeErrorMessage(record);
    if (!errorMessage.isEmpty())
        metadata.insert(QStringLiteral("errorMessage"), errorMessage);
    if (!record.targetApp().isEmpty())
        metadata.insert(QStringLiteral("targetApp"), record.targetApp());
    if (!archivedRecordingFile.isEmpty())
        metadata.insert(QStringLiteral("archivedRecordingFile"), archivedRecordingFile);
    if (!audioCopyError.isEmpty())
        metadata.insert(QStringLiteral("audioCopyError"), audioCopyError);
    return metadata;
}

QString LXHDCsvHeader() {
    return QStringLiteral("index,createdAt,recordIdentifier,sessionIdentifier,targetApp,transcribeProvider,"
                          "transcribeModel,polishProvider,polishModel,polishLevel,recordingSeconds,"
                          "transcribeSeconds,polishSeconds,totalSeconds,insertionStatus,status,errorMessage,"
                          "rawCharacters,finalCharacters,hasAudio");
}

QString LXHDCsvLine(const LXHistoryRecord &record, quint64 recordNumber, bool hasAudio) {
    // Twenty cells in the same order as LXHDCsvHeader; the two must change together. The character
    // counts are UTF-16 lengths.
    const QVariantList cells{
        recordNumber,
        LXHDISO8601String(record.createdAt()),
        record.identifier(),
        record.sessionIdentifier(),
        record.targetApp(),
        record.transcribeProvider(),
        record.transcribeModel(),
        record.polishProvider(),
        record.polishModel(),
        record.polishLevel(),
        record.recordingSeconds(),
        record.transcribeSeconds(),
        record.polishSeconds(),
        record.totalSeconds(),
        record.insertionStatus(),
        record.status(),
        safeErrorMessage(record),
        record.rawTranscript().size(),
        record.finalText().size(),
        hasAudio ? 1 : 0,
    };
    QStringList texts;
    for (const QVariant &cell : cells)
        texts << LXHDCsvCell(cell);
    return texts.join(QLatin1Char(','));
}

QString LXHDCsvCell(const QVariant &value) {
    // Only Double and Float go through durationText; integers, booleans and texts use their
    // toString form (42 gives "42"). LXMetricsCSVCell then adds any quoting.
    const int type = value.metaType().id();
    const bool fractional = type == QMetaType::Double || type == QMetaType::Float;
    return LXMetricsCSVCell(fractional ? durationText(value.toDouble()) : value.toString());
}

QString LXHDReadme(quint64 recordCount, quint64 recordingCount, quint64 missingRecordingCount) {
    const QStringList lines{
        QStringLiteral("# Brindlecove 历史诊断包"),
        QString(),
        QStringLiteral("本包用于内部稳定性、速度、准确率和故障分析。"),
        QString(),
        QStringLiteral("## 内容"),
        QString(),
        QStringLiteral("- `01-summary/manifest.json`：导出摘要与包结构。"),
        QStringLiteral("- `01-summary/records-summary.csv`：全部记录的一行一条索引。"),
        QStringLiteral(
            "- `02-records/`：按记录编号分类，每条包含原始转写、润色结果、模型/状态元数据、开发者监控数据，"
            "以及存在时的录音。"),
        QStringLiteral(
            "- `03-global-diagnostics/`：软件级非凭据诊断日志；若本机没有对应日志，该目录可能为空。"),
        QString(),
        QStringLiteral("本次共导出 %1 条历史记录，其中 %2 条带录音，%3 条没有可用录音。")
            .arg(recordCount)
            .arg(recordingCount)
            .arg(missingRecordingCount),
        QString(),
        QStringLiteral("## 隐私与安全"),
        QString(),
        QStringLiteral("这个压缩包可能包含你的语音、原始文字、润色文字、使用的应用名称和运行诊断信息。只发送"
                       "给你信任的分析人员。"
                       "导出器不会读取或打包 API Key、Access Token、授权令牌、请求头或模型服务配置。"),
    };
    // Lines are joined with line feeds, and one more ends the file.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool LXHDWriteString(const QString &text, const QString &path, platform::Error *error) {
    // Secrets are removed before encoding. A null result becomes an empty array because
    // LXHDWriteData refuses null data, so an empty text still writes an empty file.
    QByteArray data = platform::redactSecrets(text).toUtf8();
    if (data.isNull())
        data = QByteArray("");
    return LXHDWriteData(data, path, error);
}

bool LXHDWriteJSON(const QVariantMap &object, const QString &path, platform::Error *error) {
    // Checked before conversion so that an unrepresentable value fails with code 3 and nothing is
    // written.
    if (!platform::json::canRepresent(object)) {
        platform::setError(error, LXHDError(3, QStringLiteral("历史记录包含无法序列化的诊断字段。")));
        return false;
    }
    // The whole object is redacted as one variant. A QJsonObject keeps its keys sorted, which
    // gives the file its sorted key order.
    QByteArray data =
        QJsonDocument(QJsonObject::fromVariantMap(platform::redactSecrets(QVariant(object)).toMap()))
            .toJson(QJsonDocument::Indented);
    if (!data.endsWith('\n'))
        data.append('\n');
    return LXHDWriteData(data, path, error);
}

bool LXHDWriteData(const QByteArray &data, const QString &path, platform::Error *error) {
    // Null data or an empty path fails with code 3 before the filesystem is touched.
    if (data.isNull() || path.isEmpty()) {
        platform::setError(error, LXHDError(3, QStringLiteral("导出数据或目标路径无效。")));
        return false;
    }
    platform::Error cause;
    if (platform::writeFileAtomically(path, data, &cause))
        return true;
    // Passes on the atomic writer's own error when it has a message, otherwise a generic code 3.
    platform::setError(error,
                       cause.message.isEmpty() ? LXHDError(3, QStringLiteral("无法写入导出数据。")) : cause);
    return false;
}

QString LXHDApplicationSupportDirectory() {
    // An environment variable that is set but empty counts as unset.
    const QString chosen = qEnvironmentVariable("BRINDLECOVE_APPLICATION_SUPPORT_DIRECTORY");
    return chosen.isEmpty() ? platform::applicationSupportDirectory() : chosen;
}
