/*
 * Finds the cue WAV files compiled into Qt resources by folder and name, and returns them as
 * "qrc:" URLs. It turns such a URL back into an audio format and whole-frame samples by walking
 * the file's RIFF chunks.
 */
#include "platform/CueSounds.h"

#include <QFile>
#include <QtEndian>

namespace platform {

namespace {

QUrl embeddedSound(const QString &folder, const QString &name) {
    // A name with a slash is refused so it cannot reach outside its folder. For example, "Tink" in
    // SystemSounds checks ":/SystemSounds/Tink.wav" and yields "qrc:/SystemSounds/Tink.wav".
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

std::optional<CueSound> readCueSound(const QUrl &sound) {
    QFile file(QLatin1Char(':') + sound.path());
    if (sound.scheme() != QLatin1String("qrc") || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    CueSound cue;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char *body = bytes.constData() + at + 8;
        // The declared size must fit in the bytes that remain, so no chunk is read past the end of
        // the file.
        if (size > bytes.size() - at - 8)
            return std::nullopt;
        if (id == "fmt ") {
            // Only uncompressed PCM (format tag 1) with 16 bits per sample is accepted.
            if (size < 16 || qFromLittleEndian<quint16>(body) != 1 ||
                qFromLittleEndian<quint16>(body + 14) != 16)
                return std::nullopt;
            cue.format.setChannelCount(qFromLittleEndian<quint16>(body + 2));
            cue.format.setSampleRate(int(qFromLittleEndian<quint32>(body + 4)));
            cue.format.setSampleFormat(QAudioFormat::Int16);
        } else if (id == "data") {
            // A data chunk that comes before a valid fmt chunk is refused.
            if (!cue.format.isValid())
                return std::nullopt;
            // A trailing partial frame is dropped: 1001 bytes of stereo (4 bytes per frame) keep
            // 1000.
            cue.samples = bytes.mid(at + 8, size - size % cue.format.bytesPerFrame());
            return cue;
        }
        // Chunks are padded to an even length, so an odd size skips one extra byte.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace platform
