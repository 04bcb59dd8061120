/*
 * Saves a session's recording into the archive folder, using the first way that works: adopting a
 * valid live Ogg Opus file by copy, encoding to Ogg Opus, transcoding to AAC in M4A, or writing
 * WAV. Each attempt writes a hidden temporary file, and install renames it onto the final name and
 * then removes a previous recording that had another name. finish tightens the file's mode,
 * publishes the diagnostics, logs and posts the change notification. A failed attempt deletes its
 * temporary file before the next one starts.
 */
#include "audio/LXAudioStrategy.h"
#include "audio/LXOpusEncoder.h"
#include "audio/LXRecordingArchive.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Where one attempt writes, and the name the file takes once it is complete.
struct Target {
    // Hidden name ".<id>-<uuid>.<ext>" in the recordings folder: the leading dot keeps it out of
    // the recording names, and the fresh UUID gives each attempt its own file.
    QString temporary;
    // "<id>.<ext>", the name the archive lists and looks up.
    QString final;
};

Target targetFor(const QString &safeIdentifier, const QString &extension) {
    const QString folder = LXRecordingArchive::recordingsDirectoryPath() + QLatin1Char('/');
    const QString fresh = platform::newUuidString();
    return {folder + QStringLiteral(".%1-%2.%3").arg(safeIdentifier, fresh, extension),
            folder + QStringLiteral("%1.%2").arg(safeIdentifier, extension)};
}

// Renames the complete file over the final name in one step, so a reader sees the old
// recording or the new one; a previous recording of another format goes only afterwards.
bool install(const Target &target, const QString &previous, const QString &failureMessage,
             platform::Error *error) {
    // Both names are in the same folder, so the rename replaces an existing final file in one
    // step.
    if (::rename(QFile::encodeName(target.temporary).constData(),
                 QFile::encodeName(target.final).constData()) != 0) {
        // errno is saved before removeTree, which could change it.
        const int problem = errno;
        platform::removeTree(target.temporary);
        platform::setError(
            error, LXRAError(failureMessage, platform::Error(platform::kFilesErrorDomain, problem,
                                                             QString::fromLocal8Bit(strerror(problem)))));
        return false;
    }
    // A previous file with the same final name was already replaced by the rename, and removing it
    // would delete the new recording. Example: previous abc.m4a, new abc.ogg: abc.m4a is removed
    // only after abc.ogg is in place.
    if (!previous.isNull() && previous != target.final)
        platform::removeTree(previous);
    return true;
}

QVariantMap baseDiagnostics(const QString &archiveFormat, bool fallbackUsed) {
    return {
        {QStringLiteral("requestedTransport"), LXAudioTransportOggOpus},
        {QStringLiteral("audioArchiveFormat"), archiveFormat},
        {QStringLiteral("fallbackUsed"), fallbackUsed},
    };
}

QString finish(const Target &target, const QVariantMap &diagnostics, const QString &logLine,
               QVariantMap *diagnosticsOut) {
    // Runs after install, so the file is already visible under its final name when its mode is set
    // and the notification is posted.
    platform::setMode(target.final, platform::kPrivateFileMode);
    if (diagnosticsOut)
        *diagnosticsOut = diagnostics;
    LXAudioStrategy::recordDiagnostic(diagnostics);
    if (!logLine.isEmpty())
        platform::log(logLine);
    platform::NotificationCenter::defaultCenter().post(LXRecordingArchiveDidChangeNotification);
    return target.final;
}

} // namespace

QString LXRecordingArchive::archiveRecording(const QString &source, const QString &sessionIdentifier,
                                             const QVariantMap &metadata, QVariantMap *diagnostics,
                                             platform::Error *error) {
    return archiveRecording(source, sessionIdentifier, metadata, diagnostics, error,
                            LXRecordingArchiveEncoders::standard());
}

QString LXRecordingArchive::archiveRecording(const QString &source, const QString &sessionIdentifier,
                                             const QVariantMap &metadata, QVariantMap *diagnostics,
                                             platform::Error *error,
                                             const LXRecordingArchiveEncoders &encoders) {
    // A missing or non-regular source fails before the folder is created.
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        platform::setError(error, LXRAError(QStringLiteral("原始录音文件不存在，无法保存。")));
        return QString();
    }
    if (!ensureRecordingsDirectory(error))
        return QString();
    const QString safeIdentifier = LXRASafeSessionIdentifier(sessionIdentifier);
    // Looked up before any write, so it names the old recording, which install removes only after
    // the new one is in place.
    const QString previous = recordingPathForSessionIdentifier(sessionIdentifier);
    // Lower-cased, so "take.OGG" counts as Ogg and "take.WAV" as WAV.
    const QString extension = QFileInfo(source).suffix().toLower();

    const Target ogg = targetFor(safeIdentifier, QStringLiteral("ogg"));
    // Adoption needs both the extension and a passing validity check; a .ogg file that fails the
    // check goes to the encoders like any other source.
    if (extension == QStringLiteral("ogg") && LXOpusEncoder::isValidOggOpusFile(source)) {
        platform::Error cause;
        // Exclusive copy: an existing file at the temporary name is an error, not something to
        // overwrite.
        if (!platform::copyFileExclusively(source, ogg.temporary, &cause)) {
            platform::setError(error,
                               LXRAError(QStringLiteral("无法复制实时生成的 Ogg/Opus 历史录音。"), cause));
            return QString();
        }
        if (!install(ogg, previous, QStringLiteral("无法保存实时生成的 Ogg/Opus 历史录音。"), error))
            return QString();
        QVariantMap adopted = baseDiagnostics(LXAudioArchiveOggOpus, false);
        adopted.insert(QStringLiteral("encoder"), QStringLiteral("libopusenc_streaming"));
        adopted.insert(QStringLiteral("encoderBitrate"), qint64(LXOpusEncoderBitrate));
        adopted.insert(QStringLiteral("archiveAdoptedPreencoded"), true);
        // The empty log line makes finish skip logging for an adopted file.
        return finish(ogg, adopted, QString(), diagnostics);
    }

    QVariantMap statistics;
    platform::Error oggError;
    // A failure here is kept in oggError and is reported only if every later way fails too.
    if (encoders.encodeOggOpus(source, ogg.temporary, metadata, &statistics, &oggError)) {
        if (!install(ogg, previous, QStringLiteral("无法保存 Ogg/Opus 历史录音。"), error))
            return QString();
        QVariantMap encoded = baseDiagnostics(LXAudioArchiveOggOpus, false);
        encoded.insert(QStringLiteral("encoder"), QStringLiteral("libopusenc"));
        encoded.insert(QStringLiteral("encoderBitrate"), qint64(LXOpusEncoderBitrate));
        // Statistics keys replace any same-named ones set above.
        encoded.insert(statistics);
        return finish(
            ogg, encoded,
            QStringLiteral("BrindlecoveAudioPlan requested=ogg_opus archive=ogg_opus fallback=false"),
            diagnostics);
    }
    // Removes whatever a failed encoder may have left at the temporary name.
    platform::removeTree(ogg.temporary);

    const Target m4a = targetFor(safeIdentifier, QStringLiteral("m4a"));
    platform::Error m4aError;
    if (encoders.transcodeM4A(source, m4a.temporary, &m4aError)) {
        if (!install(m4a, previous, QStringLiteral("无法保存压缩后的历史录音。"), error))
            return QString();
        QVariantMap fallback = baseDiagnostics(LXAudioArchiveM4AAAC, true);
        fallback.insert(QStringLiteral("fallbackReason"), QStringLiteral("ogg_archive_encode_failed"));
        // The Ogg failure's code records why M4A was used.
        fallback.insert(QStringLiteral("errorCode"), oggError.code);
        return finish(m4a, fallback,
                      QStringLiteral("BrindlecoveAudioArchiveFallback requested=ogg_opus actual=m4a_aac "
                                     "reason=ogg_archive_encode_failed"),
                      diagnostics);
    }
    platform::removeTree(m4a.temporary);

    const Target wav = targetFor(safeIdentifier, QStringLiteral("wav"));
    platform::Error wavError;
    // A WAV source is copied as it is; any other source goes through the WAV transcoder.
    const bool wavWritten = extension == QStringLiteral("wav")
                                ? platform::copyFileExclusively(source, wav.temporary, &wavError)
                                : encoders.transcodeWAV(source, wav.temporary, &wavError);
    if (!wavWritten) {
        platform::removeTree(wav.temporary);
        // The latest failure that has a domain is reported: WAV's, else M4A's, else Ogg's. When
        // none has one, no cause is attached.
        const platform::Error &cause =
            !wavError.domain.isEmpty() ? wavError : (!m4aError.domain.isEmpty() ? m4aError : oggError);
        platform::setError(error, LXRAError(QStringLiteral("Ogg、M4A 和 WAV 历史录音均无法保存。"),
                                            cause.domain.isEmpty() ? std::nullopt : std::optional(cause)));
        return QString();
    }
    if (!install(wav, previous, QStringLiteral("无法保存原始格式的历史录音。"), error))
        return QString();
    QVariantMap fallback = baseDiagnostics(LXAudioArchiveWAVPCM, true);
    fallback.insert(QStringLiteral("fallbackReason"), QStringLiteral("ogg_and_m4a_archive_encode_failed"));
    // Here the M4A failure's code is recorded.
    fallback.insert(QStringLiteral("errorCode"), m4aError.code);
    return finish(wav, fallback,
                  QStringLiteral("BrindlecoveAudioArchiveFallback requested=ogg_opus actual=wav_pcm "
                                 "reason=ogg_and_m4a_archive_encode_failed"),
                  diagnostics);
}
