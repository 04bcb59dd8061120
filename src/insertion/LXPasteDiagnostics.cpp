#include "insertion/LXPasteDiagnostics.h"

#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

namespace {

void appendLine(const QString &path, const QByteArray &line) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    const char *data = line.constData();
    qsizetype remaining = line.size();
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(remaining));
        if (written <= 0)
            break;
        data += written;
        remaining -= written;
    }
    ::close(fd);
}

void writeLine(const QByteArray &line) {
    const QString path = LXPasteDiagnosticsURL();
    const QFileInfo info(path);
    if (info.size() >= LXPasteDiagnosticsRotationBytes) {
        const QString previous = info.dir().filePath(QStringLiteral("paste-diagnostics.previous.jsonl"));
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    // A link at the log path, even a dangling one, is neither replaced nor followed (the
    // append refuses it), so nobody can point the log at another file.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        platform::writeFileAtomically(path, line);
    else
        appendLine(path, line);
}

} // namespace

platform::WorkQueue &LXPasteDiagnosticsQueue() {
    return platform::Runtime::current().queue(QStringLiteral("com.brindlecove.paste-diagnostics"),
                                              platform::WorkQueue::Kind::Serial);
}

QString LXPasteDiagnosticsURL() {
    return QDir(platform::applicationSupportDirectory()).filePath(QStringLiteral("paste-diagnostics.jsonl"));
}

QString LXNewPasteDiagnosticIdentifier() {
    return platform::newUuidString();
}

QString LXISO8601Timestamp() {
    return platform::iso8601UtcMillis(QDateTime::currentDateTimeUtc());
}

QVariantMap LXPasteDiagnosticSnapshot(const LXPasteFocusSnapshot &snapshot) {
    QVariantMap copy = snapshot;
    copy.remove(LXPrivatePasteValueKey);
    return copy;
}

void LXAppendPasteDiagnostic(const QVariantMap &record) {
    if (record.isEmpty())
        return;
    QVariantMap stamped = record;
    if (!stamped.contains(QStringLiteral("timestamp")))
        stamped.insert(QStringLiteral("timestamp"), LXISO8601Timestamp());
    QString problem;
    if (!platform::json::canRepresent(stamped, &problem)) {
        platform::log(QStringLiteral("Brindlecove paste diagnostic serialization failed: %1").arg(problem));
        return;
    }
    const QByteArray json =
        QJsonDocument(QJsonObject::fromVariantMap(stamped)).toJson(QJsonDocument::Compact);
    platform::log(QStringLiteral("Brindlecove paste diagnostic: %1").arg(QString::fromUtf8(json)));
    LXPasteDiagnosticsQueue().async([line = json + '\n'] { writeLine(line); });
}
