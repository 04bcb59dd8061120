#include "audio/LXAudioStrategy.h"

#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/SecretRedaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace {

constexpr qsizetype kNewestKept = 500;

// Appends from the transcription, recognizer, archiving and launch queues must not interleave.
std::mutex &diagnosticsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Only a regular file is read: a pipe or a device there would block the launch sweep.
QJsonArray readEvents(const QString &path) {
    const QJsonDocument document = platform::json::readFile(path).document;
    return document.isArray() ? document.array() : QJsonArray();
}

} // namespace

void LXAudioStrategy::recordDiagnostic(const QVariantMap &event) {
    std::lock_guard lock(diagnosticsMutex());
    const QString path = diagnosticsFilePath();
    QJsonArray events = readEvents(path);
    QVariantMap entry = platform::redactSecrets(QVariant(event)).toMap();
    entry.insert(QStringLiteral("recordedAt"), LXAudioISO8601String(QDateTime::currentDateTimeUtc()));
    events.append(QJsonObject::fromVariantMap(entry));
    while (events.size() > kNewestKept)
        events.removeFirst();
    platform::writeFileAtomically(path, QJsonDocument(events).toJson(QJsonDocument::Indented));
}

std::optional<QVariantMap> LXAudioStrategy::latestDiagnostic() {
    std::lock_guard lock(diagnosticsMutex());
    const QJsonArray events = readEvents(diagnosticsFilePath());
    if (events.isEmpty() || !events.last().isObject())
        return std::nullopt;
    return events.last().toObject().toVariantMap();
}
