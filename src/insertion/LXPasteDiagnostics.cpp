#include "insertion/LXPasteDiagnostics.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Time.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <fcntl.h>
#include <unistd.h>

namespace {

// JSON holds null, booleans, numbers, text, lists and objects; anything else (a date, a
// byte buffer) would be written as something it is not.
bool isSerializable(const QVariant &value, QString *problem) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &item : value.toList()) {
            if (!isSerializable(item, problem))
                return false;
        }
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!isSerializable(it.value(), problem)) {
                if (problem->isEmpty())
                    *problem = QStringLiteral("member \"%1\"").arg(it.key());
                return false;
            }
        }
        return true;
    }
    default:
        *problem = QStringLiteral("value of type %1 cannot be written as JSON").arg(value.typeName());
        return false;
    }
}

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
    if (info.exists() && info.size() >= LXPasteDiagnosticsRotationBytes) {
        const QString previous = info.dir().filePath(QStringLiteral("paste-diagnostics.previous.jsonl"));
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        platform::writeFileAtomically(path, line);
    else
        appendLine(path, line);
}

} // namespace

platform::WorkQueue &LXPasteDiagnosticsQueue() {
    static platform::WorkQueue queue(QStringLiteral("com.brindlecove.paste-diagnostics"),
                                     platform::WorkQueue::Kind::Serial);
    return queue;
}

QString LXPasteDiagnosticsURL() {
    return QDir(platform::applicationSupportDirectory()).filePath(QStringLiteral("paste-diagnostics.jsonl"));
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
    if (!isSerializable(stamped, &problem)) {
        platform::log(QStringLiteral("Brindlecove paste diagnostic serialization failed: %1").arg(problem));
        return;
    }
    const QByteArray json =
        QJsonDocument(QJsonObject::fromVariantMap(stamped)).toJson(QJsonDocument::Compact);
    platform::log(QStringLiteral("Brindlecove paste diagnostic: %1").arg(QString::fromUtf8(json)));
    LXPasteDiagnosticsQueue().async([line = json + '\n'] { writeLine(line); });
}
