/*
 * Builds a canonical 44-byte WAV header for fixed-format PCM16 in memory, appends the samples
 * after it, and stores the result with one atomic file write; the two little-endian appenders
 * serialize the header's integer fields.
 */
#include "audio/LXPCM16WAV.h"

#include "audio/LXAudioCaptureError.h"
#include "platform/Files.h"

namespace {
constexpr qint64 kHeaderBytes = 44;
constexpr qint64 kLargestPCM = (qint64(1) << 32) - kHeaderBytes; // so that the RIFF size fits
} // namespace

void LXAppendUInt32LE(QByteArray &data, quint32 value) {
    // Example: 0x12345678 is appended as the bytes 78 56 34 12.
    const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                           char((value >> 24) & 0xff)};
    data.append(bytes, 4);
}

void LXAppendUInt16LE(QByteArray &data, quint16 value) {
    const char bytes[2] = {char(value & 0xff), char((value >> 8) & 0xff)};
    data.append(bytes, 2);
}

bool LXWritePCM16WAV(const QByteArray &pcm, const QUrl &url, platform::Error *error) {
    // PCM below 2^32 - 44 bytes keeps the RIFF size, PCM plus 36, within 32 bits.
    if (!url.isLocalFile() || url.toLocalFile().isEmpty() || pcm.size() >= kLargestPCM) {
        platform::setError(error, LXAudioCaptureError(QStringLiteral("无法创建规范化 WAV 文件。"), 20));
        return false;
    }
    const auto pcmBytes = static_cast<quint32>(pcm.size());
    QByteArray file;
    file.reserve(pcm.size() + kHeaderBytes);
    file.append("RIFF", 4);
    // Example: one second of audio, 32000 bytes, gives a RIFF size of 32036, a data size of 32000
    // and a 32044-byte file.
    LXAppendUInt32LE(file, pcmBytes + 36);
    file.append("WAVEfmt ", 8);
    LXAppendUInt32LE(file, 16);    // fmt chunk size
    LXAppendUInt16LE(file, 1);     // PCM
    LXAppendUInt16LE(file, 1);     // channels
    LXAppendUInt32LE(file, 16000); // samples per second
    // 16000 samples of 2 bytes in one channel: 32000 bytes per second and 2 per frame.
    LXAppendUInt32LE(file, 32000); // bytes per second
    LXAppendUInt16LE(file, 2);     // block alignment
    LXAppendUInt16LE(file, 16);    // bits per sample
    file.append("data", 4);
    LXAppendUInt32LE(file, pcmBytes);
    file.append(pcm);
    return platform::writeFileAtomically(url.toLocalFile(), file, error);
}
