#include "platform/CueSounds.h"

#include <QFile>

namespace platform {

namespace {

QUrl embeddedSound(const QString &folder, const QString &name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString path = QStringLiteral("/%1/%2.wav").arg(folder, name);
    if (!QFile::exists(QLatin1Char(':') + path))
        return {};
    return QUrl(QStringLiteral("qrc:") + path);
}

} // namespace

QUrl recordingSoundResource(const QString &resourceName) {
    return embeddedSound(QStringLiteral("RecordingSounds"), resourceName);
}

QUrl systemSound(const QString &name) {
    return embeddedSound(QStringLiteral("SystemSounds"), name);
}

} // namespace platform
