/*
 * Parses a RIFF/WAVE buffer by walking its chunks to find the format and the samples, and accepts
 * only uncompressed 16-bit PCM. The samples of all channels together are cut into windows of about
 * 20 ms of frames. Each window's root mean square is compared with two thresholds. The count of
 * voiced windows, the longest unbroken run of them and the loudest window decide hasSpeech and
 * clearSpeech.
 */
#include "ondevice/LXLocalBAudioAnalysis.h"

#include <cmath>
#include <cstring>

namespace {

// RMS levels on a scale where full-scale 16-bit audio is 1.0. A window at or above kVoicedRMS
// counts as voiced; clear speech also needs some window at kClearRMS or above.
constexpr double kVoicedRMS = 0.006;
constexpr double kClearRMS = 0.012;
constexpr double kWindowSeconds = 0.02;

} // namespace

uint32_t LXReadUInt32LE(const char *bytes) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    // Little-endian: the first byte is the lowest.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint16_t LXReadUInt16LE(const char *bytes) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

LXLocalBAudioAnalysis LXLocalBAnalyzePCM16WAVData(const QByteArray &data) {
    LXLocalBAudioAnalysis result;
    const char *bytes = data.constData();
    const uint64_t size = static_cast<uint64_t>(data.size());
    // 44 bytes is the smallest header accepted; the RIFF tag must sit at offset 0 and the WAVE tag
    // at offset 8.
    if (size < 44 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return result;

    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t dataStart = 0, dataSize = 0;
    bool haveData = false;
    uint64_t position = 12;
    // size - position cannot wrap, because position is checked against size after each step. A
    // chunk whose stated length runs past the end stops the walk, so every read of a body stays
    // inside the buffer.
    while (size - position >= 8) {
        const uint64_t chunkSize = LXReadUInt32LE(bytes + position + 4);
        const uint64_t body = position + 8;
        if (chunkSize > size - body)
            break;
        if (std::memcmp(bytes + position, "fmt ", 4) == 0 && chunkSize >= 16) {
            format = LXReadUInt16LE(bytes + body);
            channels = LXReadUInt16LE(bytes + body + 2);
            rate = LXReadUInt32LE(bytes + body + 4);
            bits = LXReadUInt16LE(bytes + body + 14);
        } else if (std::memcmp(bytes + position, "data", 4) == 0) {
            dataStart = body;
            dataSize = chunkSize;
            haveData = true;
        }
        // Chunk bodies are padded to an even length, so an odd size skips one more byte.
        position = body + chunkSize + (chunkSize & 1);
        if (position > size)
            break;
    }
    // Format 1 is PCM. The data chunk must hold at least one whole frame.
    if (format != 1 || channels == 0 || rate == 0 || bits != 16 || !haveData || dataSize < 2ull * channels)
        return result;

    result.parsed = true;
    const uint64_t frames = dataSize / (2ull * channels);
    // The window length in frames. For example, 16000 Hz × 0.02 gives 320 frames. It is at least 1
    // frame for very low rates.
    const uint64_t window = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(rate * kWindowSeconds)));
    result.durationSeconds = double(frames) / rate;
    uint64_t run = 0, longestRun = 0;
    for (uint64_t first = 0; first < frames; first += window) {
        // The last window may be shorter than the others.
        const uint64_t count = std::min(window, frames - first);
        double sum = 0;
        const char *sample = bytes + dataStart + first * 2ull * channels;
        for (uint64_t i = 0; i < count * channels; ++i) {
            // Each sample is scaled into [-1, 1); for example, -32768 maps to -1.0.
            const double value = static_cast<int16_t>(LXReadUInt16LE(sample + 2 * i)) / 32768.0;
            sum += value * value;
        }
        const double rms = std::sqrt(sum / double(count * channels));
        ++result.windowCount;
        result.maxWindowRMS = std::max(result.maxWindowRMS, rms);
        if (rms >= kVoicedRMS) {
            ++result.voicedWindowCount;
            // run counts consecutive voiced windows and is reset by a quiet one.
            longestRun = std::max(longestRun, ++run);
        } else {
            run = 0;
        }
    }
    // hasSpeech needs more than 2 voiced windows with at least two in a row, about 60 ms in all.
    // clearSpeech needs more than 7 voiced windows, a run of at least four (about 80 ms) and a
    // window at 0.012 or above.
    result.hasSpeech = result.voicedWindowCount > 2 && longestRun > 1 && result.maxWindowRMS >= kVoicedRMS;
    result.clearSpeech = result.voicedWindowCount > 7 && longestRun > 3 && result.maxWindowRMS >= kClearRMS;
    return result;
}
