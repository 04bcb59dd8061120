#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace platform {

// How the samples of an audio buffer are laid out: what the microphone delivers.
struct AudioFormat {
    enum class SampleType { Float32, Int16, Float64, Int32 };

    SampleType sampleType = SampleType::Float32;
    double sampleRate = 0;
    int channelCount = 0;
    // Interleaved: one plane with the channels of each frame side by side. Otherwise one
    // plane per channel.
    bool interleaved = true;

    int bytesPerSample() const;
};

// One buffer of microphone frames in the device format. It owns its samples.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const AudioFormat &format, qint64 frameLength);

    const AudioFormat &format() const { return format_; }
    qint64 frameLength() const { return frameLength_; }
    int planeCount() const { return static_cast<int>(planes_.size()); }

    // The samples of one plane (see AudioFormat::interleaved); null when the buffer's
    // samples are not of that type or the plane does not exist.
    const float *floatChannelData(int plane) const;
    const qint16 *int16ChannelData(int plane) const;
    std::byte *mutablePlane(int plane);

    // Builders for tests and file-fed sources: interleaved samples of `channels` channels.
    static AudioBuffer fromInterleavedFloat(const float *samples, qint64 frames, int channels,
                                            double sampleRate);
    static AudioBuffer fromInterleavedInt16(const qint16 *samples, qint64 frames, int channels,
                                            double sampleRate);

private:
    const std::byte *plane(int index, AudioFormat::SampleType type) const;

    AudioFormat format_;
    qint64 frameLength_ = 0;
    std::vector<std::vector<std::byte>> planes_;
};

} // namespace platform
