/*
 * Converts a source recording through a decoder into AAC in M4A or into WAV, and builds the
 * standard encoder set the archive uses. Both paths open the source with openSource and read
 * decoded PCM16 chunk by chunk until an empty chunk marks the end. Any failure after the
 * destination was created deletes it. The M4A path streams each chunk into the writer, while the
 * WAV path collects every chunk in memory and writes the file once at the end.
 */
#include "audio/LXOpusEncoder.h"
#include "audio/LXPCM16WAV.h"
#include "audio/LXRecordingArchive.h"
#include "platform/AacM4aWriter.h"
#include "platform/AudioFileDecoder.h"
#include "platform/Files.h"

#include <QUrl>

#include <memory>

namespace {

using platform::AacM4aWriter;
using platform::AudioFileDecoder;

// Opens the source's first audio track; a missing track has its own message, any other
// failure the caller's.
std::unique_ptr<AudioFileDecoder> openSource(const QString &source, const QString &unreadableMessage,
                                             platform::Error *error) {
    AudioFileDecoder::OpenFailure failure = AudioFileDecoder::OpenFailure::None;
    platform::Error cause;
    auto decoder = AudioFileDecoder::open(source, &failure, &cause);
    // The decoder's own cause is attached only for unreadable input.
    if (!decoder)
        platform::setError(error, failure == AudioFileDecoder::OpenFailure::NoAudioTrack
                                      ? LXRAError(QStringLiteral("原始录音中没有可转换的音轨。"))
                                      : LXRAError(unreadableMessage, cause));
    return decoder;
}

QString m4aCreationMessage(AacM4aWriter::Step step) {
    switch (step) {
    case AacM4aWriter::Step::CreateEncoder:
        return QStringLiteral("无法创建 AAC 历史录音写入通道。");
    case AacM4aWriter::Step::Start:
        return QStringLiteral("无法开始压缩历史录音。");
    // Any other step, including None when the writer reports no step, gets the generic creation
    // message.
    default:
        return QStringLiteral("无法创建 M4A 历史录音。");
    }
}

} // namespace

bool LXRecordingArchive::transcodeRecordingToM4A(const QString &source, const QString &destination,
                                                 platform::Error *error) {
    auto decoder = openSource(source, QStringLiteral("无法读取原始录音。"), error);
    if (!decoder)
        return false;
    AacM4aWriter::Step step = AacM4aWriter::Step::None;
    platform::Error cause;
    auto writer = AacM4aWriter::create(destination, &step, &cause);
    if (!writer) {
        platform::setError(error, LXRAError(m4aCreationMessage(step), cause));
        return false;
    }
    // One decoded chunk at a time goes to the encoder; the recording is never held whole.
    QByteArray chunk;
    for (;;) {
        // An empty chunk is not passed to the writer; it ends the loop at the next test. The first
        // failing read or append stops the copy.
        if (!decoder->readChunk(chunk, &cause) || (!chunk.isEmpty() && !writer->appendPCM16(chunk, &cause))) {
            // The writer is destroyed before its file is removed.
            writer.reset();
            platform::removeTree(destination);
            platform::setError(error, LXRAError(QStringLiteral("压缩历史录音失败。"), cause));
            return false;
        }
        if (chunk.isEmpty())
            break;
    }
    // A failure here also destroys the writer and removes the partly written file.
    if (!writer->finish(&cause)) {
        writer.reset();
        platform::removeTree(destination);
        platform::setError(error, LXRAError(QStringLiteral("完成 M4A 历史录音失败。"), cause));
        return false;
    }
    return true;
}

bool LXRecordingArchive::transcodeRecordingToWAV(const QString &source, const QString &destination,
                                                 platform::Error *error) {
    auto decoder = openSource(source, QStringLiteral("无法创建 WAV 历史录音读取通道。"), error);
    if (!decoder)
        return false;
    // The whole decoded recording is held in pcm.
    QByteArray pcm, chunk;
    platform::Error cause;
    do {
        if (!decoder->readChunk(chunk, &cause)) {
            platform::setError(error, LXRAError(QStringLiteral("生成 WAV 历史录音失败。"), cause));
            return false;
        }
        // Appending the final empty chunk changes nothing.
        pcm.append(chunk);
    } while (!chunk.isEmpty());
    // Fails for PCM too long for a 32-bit RIFF size or for a failed write; the destination is then
    // removed.
    if (!LXWritePCM16WAV(pcm, QUrl::fromLocalFile(destination), &cause)) {
        platform::removeTree(destination);
        platform::setError(error, LXRAError(QStringLiteral("完成 WAV 历史录音失败。"), cause));
        return false;
    }
    return true;
}

LXRecordingArchiveEncoders LXRecordingArchiveEncoders::standard() {
    return {
        [](const QString &source, const QString &destination, const QVariantMap &metadata,
           QVariantMap *statistics, platform::Error *error) {
            // The lambda forwards to encodeAudio with the archive's signature; the M4A and WAV
            // entries use the static methods directly, in member order.
            return LXOpusEncoder::encodeAudio(source, destination, metadata, statistics, error);
        },
        &LXRecordingArchive::transcodeRecordingToM4A,
        &LXRecordingArchive::transcodeRecordingToWAV,
    };
}
