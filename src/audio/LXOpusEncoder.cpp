/*
 * Converts a whole audio file into an Ogg Opus file. A platform decoder yields PCM16 chunks, which
 * feed a libopusenc encoder that writes through callbacks into a file this code creates
 * exclusively. LXOpusSupport helpers build the comments, configure the encoder, write the samples
 * and name the status codes. Every failure after the destination is touched deletes it and sets an
 * error; success sets the private file mode and can fill statistics.
 */
#include "audio/LXOpusEncoder.h"

#include "audio/LXOpusSupport.h"
#include "platform/AudioFileDecoder.h"
#include "platform/Files.h"
#include "platform/Time.h"

#include <QFile>
#include <QFileInfo>

#include <opus/opusenc.h>

namespace {

// The encoder writes through these so that the destination is created by us: new,
// owner-only and never through a symbolic link.
int writeToFile(void *user, const unsigned char *bytes, opus_int32 length) {
    auto *file = static_cast<QFile *>(user);
    // Returns 0 on success; any short write reports failure to libopusenc.
    return file->write(reinterpret_cast<const char *>(bytes), length) == length ? 0 : 1;
}

int closeFile(void *user) {
    auto *file = static_cast<QFile *>(user);
    // Flushes before closing so that a failed final flush is reported; the result of close itself
    // is not checked.
    const bool flushed = file->flush();
    file->close();
    return flushed ? 0 : 1;
}

platform::Error fileEncodingFailure(const QString &detail, qint64 code) {
    return LXOpusError(QStringLiteral("Ogg/Opus 编码失败：%1").arg(detail), code);
}

platform::Error noAudioToEncode() {
    return LXOpusError(QStringLiteral("原始录音中没有可编码的音轨。"), OPE_BAD_ARG);
}

} // namespace

bool LXOpusEncoder::isAvailable() {
    return ope_get_abi_version() >= 0;
}

bool LXOpusEncoder::isValidOggOpusFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    file.close();
    // A 31-byte file that starts with "OggS" and holds "OpusHead" is still refused by the size
    // check.
    return head.size() >= 32 && head.startsWith("OggS") && head.contains("OpusHead");
}

bool LXOpusEncoder::encodeAudio(const QString &source, const QString &destination,
                                const QVariantMap &metadata, QVariantMap *statistics,
                                platform::Error *error) {
    const double started = platform::monotonicSeconds();
    // Clearing the destination first lets the exclusive create below succeed and keeps stale
    // output from surviving a failure.
    platform::removeTree(destination);

    platform::AudioFileDecoder::OpenFailure openFailure = platform::AudioFileDecoder::OpenFailure::None;
    platform::Error readerError;
    auto decoder = platform::AudioFileDecoder::open(source, &openFailure, &readerError);
    if (!decoder) {
        // A missing track gets its own message; any other open failure passes the decoder's error
        // through.
        if (openFailure == platform::AudioFileDecoder::OpenFailure::NoAudioTrack)
            platform::setError(error, noAudioToEncode());
        else
            platform::setError(error, readerError);
        return false;
    }

    QFile file;
    OggOpusComments *comments = LXOpusCreateComments(metadata);
    // Starts as an allocation failure so that null comments report OPE_ALLOC_FAIL; a failed
    // exclusive create reports OPE_CANNOT_OPEN instead.
    int status = OPE_ALLOC_FAIL;
    OggOpusEnc *encoder = nullptr;
    if (comments && platform::createFileExclusively(destination, file)) {
        OpusEncCallbacks callbacks{writeToFile, closeFile};
        // 16000 Hz, one channel, mapping family 0, matching the PCM the decoder delivers.
        encoder = ope_encoder_create_callbacks(&callbacks, &file, comments, 16000, 1, 0, &status);
    } else if (comments) {
        status = OPE_CANNOT_OPEN;
    }
    if (comments)
        ope_comments_destroy(comments);
    if (!encoder || status != OPE_OK) {
        if (encoder)
            ope_encoder_destroy(encoder);
        // Also deletes the file that was just created when the encoder could not be.
        platform::removeTree(destination);
        platform::setError(
            error,
            LXOpusError(QStringLiteral("无法创建 Ogg/Opus 文件：%1").arg(LXOpusStatusText(status)), status));
        return false;
    }
    platform::Error configurationError;
    if (!LXOpusConfigureEncoder(encoder, &configurationError)) {
        ope_encoder_destroy(encoder);
        platform::removeTree(destination);
        platform::setError(error, configurationError);
        return false;
    }

    bool good = true;
    bool receivedAudio = false;
    bool readerFailed = false;
    status = OPE_OK;
    QByteArray chunk;
    for (;;) {
        // A reader failure is reported with the reader's own error, not a status text.
        if (!decoder->readChunk(chunk, &readerError)) {
            good = false;
            readerFailed = true;
            break;
        }
        // An empty chunk marks the end of the decoded audio.
        if (chunk.isEmpty())
            break;
        // An odd byte count, such as 1023, cannot be whole 16-bit samples.
        if (chunk.size() % 2 != 0) {
            good = false;
            status = OPE_BAD_ARG;
            break;
        }
        status = LXOpusWritePCM16(encoder, chunk.constData(), chunk.size());
        if (status != OPE_OK) {
            good = false;
            break;
        }
        receivedAudio = true;
    }
    if (good && !receivedAudio) {
        // Nothing to encode, and libopusenc 0.2.1 cannot drain an encoder that never
        // received samples: it reads uninitialised memory, then writes garbage or aborts.
        ope_encoder_destroy(encoder);
        platform::removeTree(destination);
        platform::setError(error, noAudioToEncode());
        return false;
    }
    if (good) {
        status = ope_encoder_drain(encoder);
        good = status == OPE_OK;
    }
    ope_encoder_destroy(encoder);
    // A file that fails the header check is reported with OPE_OK's status text.
    if (good && !isValidOggOpusFile(destination)) {
        good = false;
        status = OPE_OK;
    }
    if (!good) {
        platform::removeTree(destination);
        platform::setError(error, readerFailed ? readerError
                                               : fileEncodingFailure(LXOpusStatusText(status), status));
        return false;
    }

    platform::setMode(destination, platform::kPrivateFileMode);
    if (statistics) {
        // archiveEncodeMs covers everything since entry, including decoding; the size is 0 if the
        // file has vanished.
        const QFileInfo written(destination);
        *statistics = QVariantMap{
            {QStringLiteral("encoder"), QStringLiteral("libopusenc")},
            {QStringLiteral("encoderBitrate"), qlonglong(LXOpusEncoderBitrate)},
            {QStringLiteral("archiveEncodeMs"), (platform::monotonicSeconds() - started) * 1000.0},
            {QStringLiteral("archiveSizeBytes"), written.exists() ? written.size() : qint64(0)},
        };
    }
    return true;
}
