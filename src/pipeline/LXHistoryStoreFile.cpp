#include "pipeline/LXHistoryRecordJson.h"
#include "pipeline/LXHistoryRetention.h"
#include "pipeline/LXHistoryStore.h"
#include "platform/Files.h"
#include "platform/Folder.h"
#include "platform/Json.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"
#include "platform/SecretRedaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

platform::Error storeError(qint64 code, const QString &message) {
    return platform::Error(LXHistoryStoreErrorDomain, code, message);
}

std::optional<platform::Error> rootProblem(const QJsonObject &root) {
    for (const QString &key : root.keys()) {
        if (key != QStringLiteral("schemaVersion") && key != QStringLiteral("records"))
            return storeError(3, QStringLiteral("历史记录根结构无效或包含未允许字段。"));
    }
    const QJsonValue version = root.value(QStringLiteral("schemaVersion"));
    if (!version.isDouble() || version.toDouble() != 1.0 || !root.value(QStringLiteral("records")).isArray())
        return storeError(3, QStringLiteral("历史记录根结构无效或包含未允许字段。"));
    return std::nullopt;
}

// What the store writes around its records: indented at the top, one record per line.
constexpr QByteArrayView kFileHead = "{\n    \"schemaVersion\": 1,\n    \"records\": [";
constexpr QByteArrayView kFileTail = "\n    ]\n}\n";
constexpr QByteArrayView kRecordIndent = "\n        ";

// The record lines of a file laid out exactly as the store writes it (the indented head, one
// compact record per line, the tail); null for any other layout.
std::optional<QList<QByteArrayView>> recordLinesOfWrittenLayout(const QByteArray &bytes) {
    const QByteArrayView view(bytes);
    if (!view.startsWith(kFileHead) || !view.endsWith(kFileTail) ||
        view.size() < kFileHead.size() + kFileTail.size())
        return std::nullopt;
    QByteArrayView body = view.sliced(kFileHead.size(), view.size() - kFileHead.size() - kFileTail.size());
    QList<QByteArrayView> lines;
    while (!body.isEmpty()) {
        if (!body.startsWith(kRecordIndent))
            return std::nullopt;
        body = body.sliced(kRecordIndent.size());
        // Compact JSON holds no line break, so a record ends at the next one.
        const qsizetype end = body.indexOf('\n');
        QByteArrayView line = end < 0 ? body : body.first(end);
        body = end < 0 ? QByteArrayView() : body.sliced(end);
        if (!body.isEmpty()) {
            if (!line.endsWith(','))
                return std::nullopt;
            line.chop(1);
        }
        lines.append(line);
    }
    return lines;
}

// The records of these lines, in their order; null when one is not a valid record.
std::optional<QList<LXHistoryRecord>> recordsOfLines(const QList<QByteArrayView> &lines) {
    QList<LXHistoryRecord> records;
    records.reserve(lines.size());
    for (const QByteArrayView line : lines) {
        QJsonParseError parseError;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        const auto record = LXHistoryRecordFromDictionary(document.object(), nullptr, line);
        if (!record)
            return std::nullopt;
        records.append(*record);
    }
    return records;
}

// The records of a file laid out exactly as the store writes it, each parsed from its own
// line, so the whole document never exists in memory at once and each line's parse is
// freed before the next: a large history then leaves few holes between its records. A
// history longer than one run of lines is parsed in runs side by side on a concurrent queue
// of the runtime, since its page waits for it. Null for any other layout and for any line
// that is not a valid record; the whole document is then parsed as before, which also finds
// the first error in the same order.
std::optional<QList<LXHistoryRecord>> recordsOfWrittenLayout(const QByteArray &bytes) {
    // Several runs a thread, so that a thread held up elsewhere delays little of the load.
    constexpr qsizetype kLinesPerRun = 250;
    const std::optional<QList<QByteArrayView>> lines = recordLinesOfWrittenLayout(bytes);
    if (!lines || lines->size() <= kLinesPerRun)
        return lines ? recordsOfLines(*lines) : std::nullopt;
    const qsizetype runs = (lines->size() + kLinesPerRun - 1) / kLinesPerRun;
    std::vector<std::optional<QList<LXHistoryRecord>>> parsed(static_cast<size_t>(runs));
    std::mutex mutex;
    std::condition_variable ended;
    qsizetype unfinished = runs;
    platform::WorkQueue &parsers = platform::Runtime::current().queue(
        QStringLiteral("com.quolmar.brindlecove.history-parse"), platform::WorkQueue::Kind::Concurrent);
    for (qsizetype run = 0; run < runs; ++run) {
        parsers.async([&, run] {
            parsed[size_t(run)] = recordsOfLines(lines->mid(run * kLinesPerRun, kLinesPerRun));
            // Told under the lock: the waiting thread may end this frame once it is free.
            std::lock_guard lock(mutex);
            --unfinished;
            ended.notify_all();
        });
    }
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return unfinished == 0; });
    }
    QList<LXHistoryRecord> records;
    records.reserve(lines->size());
    for (const std::optional<QList<LXHistoryRecord>> &run : parsed) {
        if (!run)
            return std::nullopt;
        records += *run;
    }
    return records;
}

} // namespace

std::optional<platform::Folder> LXHistoryStore::historyFolder(platform::Error *error,
                                                              platform::Folder::IfMissing missing) const {
    return platform::Folder::openChosen(QFileInfo(filePath_).absolutePath(), error, missing);
}

QString LXHistoryStore::historyFileName() const {
    return QFileInfo(filePath_).fileName();
}

// A write the program did not live to finish leaves a whole copy of the history beside it.
void LXHistoryStore::removeStaleTemporaryFilesLocked() const {
    if (const auto folder = historyFolder(nullptr, platform::Folder::IfMissing::Fail))
        folder->removeStaleTemporaryFiles(historyFileName());
}

bool LXHistoryStore::mayWriteLocked(platform::Error *error) {
    if (access_ == LXStoreAccess::ReadOnly) {
        platform::setError(error, storeError(1, QStringLiteral("历史记录以只读方式打开，本次写入未进行。")));
        return false;
    }
    if (writeBlock_ == WriteBlock::UnpreservedCorruptFile) {
        if (historyFileExists()) {
            platform::setError(
                error, storeError(1, QStringLiteral("损坏的历史文件尚未成功备份；为避免覆盖唯一恢复副本，"
                                                    "本次写入已停止。")));
            return false;
        }
        writeBlock_ = WriteBlock::None;
    }
    if (writeBlock_ == WriteBlock::UnloadedFile) {
        platform::setError(error,
                           storeError(1, QStringLiteral("历史记录文件未能载入；为避免覆盖完整的历史文件，"
                                                        "写入已暂停，重新载入历史记录后恢复。")));
        return false;
    }
    if (writeBlock_ == WriteBlock::FailedLoadRewrite) {
        platform::setError(
            error, storeError(1, QStringLiteral("历史记录文件未能按保留设置更新；为避免覆盖完整的历史文件，"
                                                "写入已暂停，重新载入历史记录后恢复。")));
        return false;
    }
    return true;
}

bool LXHistoryStore::writeFile(const QList<LXHistoryRecord> &records, platform::Error *error) const {
    QByteArray bytes = kFileHead.toByteArray();
    for (const LXHistoryRecord &record : records) {
        // A record made before a key became known may still hold it: no key reaches the file.
        const QByteArray text = platform::redactSecretsInUtf8(record.storedText());
        // Only a failed allocation leaves it empty; an empty line would make the whole file
        // unreadable.
        if (text.isEmpty()) {
            platform::setError(error,
                               storeError(1, QStringLiteral("历史记录内容无法展开，本次写入未进行。")));
            return false;
        }
        if (&record != records.constData())
            bytes += ',';
        bytes += kRecordIndent;
        bytes += text;
    }
    bytes += kFileTail;

    platform::Error cause;
    const auto folder = historyFolder(&cause, platform::Folder::IfMissing::Create);
    if (!folder) {
        platform::setError(error,
                           storeError(1, QStringLiteral("无法创建历史记录目录。")).withUnderlying(cause));
        return false;
    }
    if (!folder->writeFileAtomically(historyFileName(), bytes, &cause)) {
        const bool replacing =
            cause.userInfo.value(platform::kAtomicWriteStepKey) == platform::kAtomicWriteStepReplace;
        platform::setError(error, storeError(1, replacing ? QStringLiteral("无法原子替换历史记录文件。")
                                                          : QStringLiteral("无法写入历史记录临时文件。"))
                                      .withUnderlying(cause));
        return false;
    }
    return true;
}

bool LXHistoryStore::writeRecordsLocked(const QList<LXHistoryRecord> &records, platform::Error *error) {
    if (!mayWriteLocked(error))
        return false;
    {
        // After a write of the history queue that is under way.
        std::lock_guard file(fileMutex_);
        if (!writeFile(records, error))
            return false;
    }
    // The caller makes these records memory's; every record appended so far is either among
    // them or deleted by the caller.
    unsavedRecords_.clear();
    writtenChange_ = change_;
    return true;
}

bool LXHistoryStore::readWholeDocumentLocked(const QByteArray &bytes, QList<LXHistoryRecord> &loaded,
                                             platform::Error *error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return recoverFromCorruptFileLocked(platform::Error(platform::json::kErrorDomain, parseError.error,
                                                            parseError.errorString(),
                                                            {{QStringLiteral("offset"), parseError.offset}}),
                                            error);
    if (!document.isObject())
        return recoverFromCorruptFileLocked(std::nullopt, error);
    const QJsonObject root = document.object();
    if (const auto problem = rootProblem(root))
        return recoverFromCorruptFileLocked(problem, error);
    const QJsonArray array = root.value(QStringLiteral("records")).toArray();
    loaded.reserve(array.size());
    for (const QJsonValue &element : array) {
        platform::Error recordError;
        const auto record = LXHistoryRecordFromDictionary(element, &recordError);
        if (!record && recordError.domain == LXHistoryRecordErrorDomain && recordError.code == 5)
            return failLoadOfIntactFileLocked(recordError, error);
        if (!record)
            return recoverFromCorruptFileLocked(recordError, error);
        loaded.append(*record);
    }
    return true;
}

bool LXHistoryStore::loadLocked(platform::Error *error) {
    QList<LXHistoryRecord> loaded;
    bool heldKey = false;
    if (access_ == LXStoreAccess::ReadWrite)
        removeStaleTemporaryFilesLocked();
    if (historyFileExists()) {
        // Only a regular file is read: a pipe or a device there would block the store.
        platform::Error readError;
        const auto folder = historyFolder(&readError, platform::Folder::IfMissing::Fail);
        const std::optional<QByteArray> read =
            folder ? folder->readRegularFile(historyFileName(), &readError) : std::nullopt;
        if (!read)
            return recoverFromCorruptFileLocked(readError, error);
        const QByteArray &bytes = *read;
        // The records are made without the keys the program holds; the file loses them too.
        heldKey = platform::redactSecretsInUtf8(bytes) != bytes;
        if (auto records = recordsOfWrittenLayout(bytes))
            loaded = std::move(*records);
        else if (!readWholeDocumentLocked(bytes, loaded, error))
            return false;
    }

    writeBlock_ = WriteBlock::None;
    const QList<LXHistoryRecord> candidates = LXHistoryMergedRecords(unsavedRecords_, loaded);
    const QList<LXHistoryRecord> cleaned = cleanedRecords(candidates);
    if (access_ == LXStoreAccess::ReadOnly) {
        // Shown as the program would show them, with nothing pruned on disk.
        setStoredRecordsLocked(cleaned);
        return true;
    }
    const bool rewritten = cleaned != loaded;
    if (rewritten && !writeRecordsLocked(cleaned, error)) {
        // The file on disk is intact and holds more than a write from memory would keep
        // until a load succeeds: show its records, but write nothing over it.
        writeBlock_ = WriteBlock::FailedLoadRewrite;
        setStoredRecordsLocked(cleaned);
        return false;
    }
    unsavedRecords_.clear();
    writtenChange_ = change_;
    setStoredRecordsLocked(cleaned);
    // A file that still holds a known key is written again without it, as memory holds it,
    // on the history queue like an append's write: never on the thread that asked for the load.
    if (heldKey && !rewritten) {
        ++change_;
        runOnHistoryQueue([this] { writeAppends(); });
    }
    return deleteRecordingsRemoved(candidates, cleaned, error);
}

bool LXHistoryStore::recoverFromCorruptFileLocked(const std::optional<platform::Error> &underlying,
                                                  platform::Error *error) {
    QVariantMap userInfo;
    bool backedUp = false;
    if (access_ == LXStoreAccess::ReadWrite && historyFileExists()) {
        platform::Error moveError;
        const QString backup =
            platform::moveDamagedFileAside(filePath_, QStringLiteral("history"), &moveError);
        backedUp = !backup.isEmpty();
        if (backedUp)
            userInfo.insert(QStringLiteral("backupURL"), QUrl::fromLocalFile(backup));
        else
            userInfo.insert(QStringLiteral("backupError"), QVariant::fromValue(moveError));
    }
    writeBlock_ = (!backedUp && historyFileExists()) ? WriteBlock::UnpreservedCorruptFile : WriteBlock::None;
    // Records appended while writes were blocked live nowhere else; they stay.
    setStoredRecordsLocked(cleanedRecords(unsavedRecords_));

    platform::Error failure(LXHistoryStoreErrorDomain, 2,
                            QStringLiteral("历史记录文件已损坏，已隔离并从空记录继续。"), userInfo);
    if (underlying)
        failure = failure.withUnderlying(*underlying);
    platform::setError(error, failure);
    return false;
}

bool LXHistoryStore::failLoadOfIntactFileLocked(const platform::Error &underlying, platform::Error *error) {
    // Memory holds none of the file's records, so a write now would replace them.
    writeBlock_ = WriteBlock::UnloadedFile;
    setStoredRecordsLocked(cleanedRecords(unsavedRecords_));
    platform::setError(error, storeError(4, QStringLiteral("内存不足，历史记录未能载入；历史文件保持原样。"))
                                  .withUnderlying(underlying));
    return false;
}

bool LXHistoryStore::reload(platform::Error *error) {
    bool loaded = false;
    platform::Error failure;
    performLocked([&] {
        loaded = loadLocked(&failure);
        setLastLoadError(loaded ? std::nullopt : std::optional(failure));
    });
    if (!loaded)
        platform::setError(error, failure);
    postChangeNotification(loaded ? QStringLiteral("reload") : QStringLiteral("recovered-corruption"));
    return loaded;
}
