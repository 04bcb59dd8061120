/*
 * Writes paste diagnostics. Each record is redacted, stamped, logged and serialised as one compact
 * JSON line, then appended to the log file on a serial queue so lines land in call order. The log
 * file has a single rotated predecessor, which the writer replaces whenever the current file
 * reaches the rotation size.
 */
#include "insertion/LXPasteDiagnostics.h"

#include "platform/Folder.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Runtime.h"
#include "platform/SecretRedaction.h"
#include "platform/Time.h"
#include "platform/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

const QString kLogName = QStringLiteral("paste-diagnostics.jsonl");
const QString kPreviousLogName = QStringLiteral("paste-diagnostics.previous.jsonl");

void writeLine(const QByteArray &line) {
    platform::Error error;
    const auto folder =
        platform::Folder::openPrivate(QFileInfo(LXPasteDiagnosticsURL()).absolutePath(), &error);
    // If the folder cannot be opened, the error from opening it is the one logged below.
    if (folder) {
        const auto status = folder->entryStatus(kLogName);
        // Rotation needs a regular file of at least 2097152 bytes; a smaller file or any other
        // kind of entry stays where it is.
        if (status && S_ISREG(status->st_mode) && status->st_size >= LXPasteDiagnosticsRotationBytes) {
            folder->renameEntry(kLogName, kPreviousLogName); // replaces an older rotation
        }
        // Anything at the log path that is not a regular file (a link, even a dangling one,
        // a pipe, a device) is neither replaced nor followed nor waited on.
        const bool written = folder->entryStatus(kLogName)
                                 ? folder->appendToRegularFile(kLogName, line, &error)
                                 : folder->writeFileAtomically(kLogName, line, &error);
        // An existing entry is appended to and only a missing one is created whole; a failure in
        // either branch falls through to the log message with the error that branch set.
        if (written)
            return;
    }
    platform::log(QStringLiteral("Brindlecove paste diagnostic not written: %1").arg(error.message));
}

} // namespace

platform::WorkQueue &LXPasteDiagnosticsQueue() {
    return platform::Runtime::current().queue(QStringLiteral("com.brindlecove.paste-diagnostics"),
                                              platform::WorkQueue::Kind::Serial);
}

QString LXPasteDiagnosticsURL() {
    return QDir(platform::applicationSupportDirectory()).filePath(kLogName);
}

QString LXNewPasteDiagnosticIdentifier() {
    return platform::newUuidString();
}

QString LXISO8601Timestamp() {
    return platform::iso8601UtcMillis(QDateTime::currentDateTimeUtc());
}

QVariantMap LXPasteDiagnosticSnapshot(const LXPasteFocusSnapshot &snapshot) {
    // The copy is changed, so the caller's snapshot keeps the private value.
    QVariantMap copy = snapshot;
    copy.remove(LXPrivatePasteValueKey);
    return copy;
}

void LXAppendPasteDiagnostic(const QVariantMap &record) {
    // An empty record writes nothing, not even a timestamp line.
    if (record.isEmpty())
        return;
    QVariantMap stamped = platform::redactSecrets(QVariant(record)).toMap();
    // A timestamp supplied by the caller is kept as it is.
    if (!stamped.contains(QStringLiteral("timestamp")))
        stamped.insert(QStringLiteral("timestamp"), LXISO8601Timestamp());
    QString problem;
    // A record holding values that JSON cannot represent is dropped whole and logged with the
    // reason, rather than written in part.
    if (!platform::json::canRepresent(stamped, &problem)) {
        platform::log(QStringLiteral("Brindlecove paste diagnostic serialization failed: %1").arg(problem));
        return;
    }
    const QByteArray json =
        QJsonDocument(QJsonObject::fromVariantMap(stamped)).toJson(QJsonDocument::Compact);
    platform::log(QStringLiteral("Brindlecove paste diagnostic: %1").arg(QString::fromUtf8(json)));
    // The line and its newline are copied into the block, and the caller does not wait for the
    // file write.
    LXPasteDiagnosticsQueue().async([line = json + '\n'] { writeLine(line); });
}
