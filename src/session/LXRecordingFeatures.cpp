/*
 * Turns raw sample buffers into small numeric summaries. LXRecordingFeaturesFromPCM16 gives the
 * guard the loudness, peak, sign-change rate and length of one PCM16 chunk. LXWaveLevelFromSamples
 * gives a display level from one channel of an interleaved float buffer.
 */
#include "session/LXRecordingFeatures.h"

#include <algorithm>
#include <cmath>

LXRecordingFeatures LXRecordingFeaturesFromPCM16(const qint16 *samples, qint64 count, double sampleRate) {
    LXRecordingFeatures features;
    if (!samples || count <= 0)
        return features;
    double sum = 0;
    qint64 crossings = 0;
    for (qint64 i = 0; i < count; ++i) {
        // Dividing by 32768 maps -32768..32767 onto -1 to just under 1.
        const double v = samples[i] / 32768.0;
        sum += v * v;
        features.peak = std::max(features.peak, std::abs(v));
        // A crossing is a change of sign bit, and 0 counts as positive: 0 to -1 counts, 0 to 1
        // does not.
        if (i > 0 && ((samples[i] < 0) != (samples[i - 1] < 0)))
            ++crossings;
    }
    features.rms = std::sqrt(sum / double(count));
    // Example: 4 samples with 2 crossings give 2/3.
    features.zeroCrossingRate = count >= 2 ? double(crossings) / double(count - 1) : 0;
    features.duration = sampleRate > 0 ? double(count) / sampleRate : 0;
    return features;
}

double LXWaveLevelFromSamples(const float *samples, qint64 frames, int stride) {
    if (!samples || frames <= 0 || stride <= 0)
        return 0.12;
    double sum = 0;
    for (qint64 i = 0; i < frames; ++i) {
        // The stride steps over interleaved channels, so frame i of this channel is at i*stride.
        const double v = samples[i * stride];
        sum += v * v;
    }
    // Example: a mean square of 0.0001 gives an RMS of 0.01 and a level of 0.1; silence gives 0,
    // which is clamped up to 0.05.
    return std::clamp(std::sqrt(std::sqrt(sum / double(std::max<qint64>(frames, 1)))), 0.05, 1.1);
}
