#pragma once

#include <QtGlobal>

// Acoustic summary of one normalized PCM16 chunk, for the recording guard.
struct LXRecordingFeatures {
    double rms = 0;
    double peak = 0;
    double zeroCrossingRate = 0;
    double duration = 0;
};

LXRecordingFeatures LXRecordingFeaturesFromPCM16(const qint16 *samples, qint64 count, double sampleRate);

// The capsule level of one float buffer channel: the fourth root of the mean square,
// within 0.05 to 1.1; 0.12 when there is nothing to measure.
double LXWaveLevelFromSamples(const float *samples, qint64 frames, int stride);
