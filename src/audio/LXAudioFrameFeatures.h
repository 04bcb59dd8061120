#pragma once

#include <QtGlobal>

// The level features of a run of normalized PCM16 samples, as the recording guard expects
// them (x = s / 32768): root mean square, largest magnitude, and the share of neighbouring
// pairs whose signs differ, zero counting as positive.
struct LXAudioFrameFeatures {
    double rms = 0;
    double peak = 0;
    double zeroCrossingRate = 0;
};

LXAudioFrameFeatures LXAudioFrameFeaturesOfPCM16(const qint16 *samples, qint64 count);
