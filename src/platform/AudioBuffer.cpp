/*
 * Stores audio frames as byte planes sized from an AudioFormat: one plane for interleaved samples,
 * one per channel otherwise. The typed accessors check the buffer's sample type before
 * reinterpreting a plane. The interleaved builders construct a buffer of the right size and copy
 * the caller's samples into its single plane through mutablePlane.
 */
#include "platform/AudioBuffer.h"

#include <cstring>

namespace platform {

// Returns 0 for a value outside the four listed types, which leaves every plane empty.
int AudioFormat::bytesPerSample() const {
    switch (sampleType) {
    case SampleType::Int16:
        return 2;
    case SampleType::Float32:
    case SampleType::Int32:
        return 4;
    case SampleType::Float64:
        return 8;
    }
    return 0;
}

AudioBuffer::AudioBuffer(const AudioFormat &format, qint64 frameLength)
    : format_(format), frameLength_(frameLength) {
    // A channel count below 1 counts as 1. For example, 2 interleaved channels and 1024 Float32
    // frames give one plane of 2048 samples, 8192 bytes.
    const int channels = qMax(1, format.channelCount);
    const int planeCount = format.interleaved ? 1 : channels;
    const qint64 samplesPerPlane = format.interleaved ? frameLength * channels : frameLength;
    planes_.assign(planeCount,
                   std::vector<std::byte>(static_cast<size_t>(samplesPerPlane * format.bytesPerSample())));
}

// The type check means a Float32 buffer asked for Int16 data yields null rather than a misread
// pointer.
const std::byte *AudioBuffer::plane(int index, AudioFormat::SampleType type) const {
    if (format_.sampleType != type || index < 0 || index >= planeCount())
        return nullptr;
    return planes_[index].data();
}

const float *AudioBuffer::floatChannelData(int plane) const {
    return reinterpret_cast<const float *>(this->plane(plane, AudioFormat::SampleType::Float32));
}

const qint16 *AudioBuffer::int16ChannelData(int plane) const {
    return reinterpret_cast<const qint16 *>(this->plane(plane, AudioFormat::SampleType::Int16));
}

std::byte *AudioBuffer::mutablePlane(int plane) {
    return plane >= 0 && plane < planeCount() ? planes_[plane].data() : nullptr;
}

namespace {

template <typename Sample>
AudioBuffer interleavedBuffer(AudioFormat::SampleType type, const Sample *samples, qint64 frames,
                              int channels, double sampleRate) {
    AudioBuffer buffer({type, sampleRate, channels, true}, frames);
    // With zero frames nothing is copied, so the sample pointer is not read at all.
    if (frames > 0)
        std::memcpy(buffer.mutablePlane(0), samples, static_cast<size_t>(frames * channels) * sizeof(Sample));
    return buffer;
}

} // namespace

AudioBuffer AudioBuffer::fromInterleavedFloat(const float *samples, qint64 frames, int channels,
                                              double sampleRate) {
    return interleavedBuffer(AudioFormat::SampleType::Float32, samples, frames, channels, sampleRate);
}

AudioBuffer AudioBuffer::fromInterleavedInt16(const qint16 *samples, qint64 frames, int channels,
                                              double sampleRate) {
    return interleavedBuffer(AudioFormat::SampleType::Int16, samples, frames, channels, sampleRate);
}

} // namespace platform
