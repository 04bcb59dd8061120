/*
 * Computes RMS, peak and zero-crossing rate in a single pass, with levels scaled by 1/32768. Empty
 * input gives all zeros. For example, the samples 100, -100, 50 give 2 crossings over 2 pairs, a
 * rate of 1.0.
 */
#include "audio/LXAudioFrameFeatures.h"

#include <cmath>

LXAudioFrameFeatures LXAudioFrameFeaturesOfPCM16(const qint16 *samples, qint64 count) {
    LXAudioFrameFeatures features;
    if (count <= 0)
        return features;
    double sumOfSquares = 0;
    int largest = 0;
    qint64 crossings = 0;
    for (qint64 k = 0; k < count; ++k) {
        const int s = samples[k];
        sumOfSquares += double(s) * double(s);
        largest = std::max(largest, std::abs(s));
        if (k > 0 && ((s >= 0) != (samples[k - 1] >= 0)))
            ++crossings;
    }
    features.rms = std::sqrt(sumOfSquares / double(count)) / 32768.0;
    features.peak = double(largest) / 32768.0;
    features.zeroCrossingRate = count < 2 ? 0.0 : double(crossings) / double(count - 1);
    return features;
}
