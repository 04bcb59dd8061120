#include "pipeline/LXMetricsFile.h"

#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Queues.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QString fileInSupportFolder(const QString &name) {
    return QDir(platform::applicationSupportDirectory()).filePath(name);
}

// The array metrics.json holds; nullopt when the file is missing or unreadable, or (with
// `damaged` set) when its content is not a JSON array.
std::optional<QJsonArray> readRows(const QString &path, bool *damaged) {
    *damaged = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) {
        *damaged = true;
        return std::nullopt;
    }
    return document.array();
}

// A damaged metrics file may be the only copy of the user's speed records: it is moved
// aside, never overwritten. False when it could not be moved.
bool keepDamagedFileAside(const QString &path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString asideName = QStringLiteral("metrics-corrupt-%1-%2.json").arg(stamp, suffix);
    const QString asidePath = QFileInfo(path).dir().filePath(asideName);
    if (!QFile::rename(path, asidePath))
        return false;
    platform::log(QStringLiteral("Brindlecove metrics file damaged; kept aside as %1").arg(asideName));
    return true;
}

void announceChange() {
    platform::MainQueue::run(
        [] { platform::NotificationCenter::defaultCenter().post(LXMetricsDidChangeNotificationName); });
}

} // namespace

QString LXMetricsFileURL() {
    return fileInSupportFolder(QStringLiteral("metrics.json"));
}

QString LXRecordingDiagnosticsFileURL() {
    return fileInSupportFolder(QStringLiteral("recording-protection-metrics.json"));
}

QVariantList LXLoadMetricsRecords() {
    bool damaged = false;
    const std::optional<QJsonArray> rows = readRows(LXMetricsFileURL(), &damaged);
    return rows ? rows->toVariantList() : QVariantList();
}

void LXSaveMetricsRecords(const QVariantList &records) {
    if (!std::all_of(records.cbegin(), records.cend(),
                     [](const QVariant &row) { return platform::json::canRepresent(row); }))
        return;
    const QByteArray bytes =
        QJsonDocument(QJsonArray::fromVariantList(records)).toJson(QJsonDocument::Indented);
    const QString path = LXMetricsFileURL();
    bool damaged = false;
    readRows(path, &damaged);
    if (damaged && !keepDamagedFileAside(path))
        return;
    if (!platform::writeFileAtomically(path, bytes))
        return;
    announceChange();
}

QString LXMetricsCSVCell(const QString &value) {
    if (value.isEmpty())
        return QStringLiteral("");
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')))
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QStringLiteral("\"%1\"").arg(quoted);
}
