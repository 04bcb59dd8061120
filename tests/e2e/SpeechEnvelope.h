#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>
#include <vector>

// The loudness of a recording over time: the RMS of each 10 ms frame of the audio decoded
// to 16 kHz mono. Comparing the envelopes of what was spoken and what was uploaded tells
// whether the upload holds the whole speech, whatever codec carried it.
std::optional<std::vector<double>> LoudnessEnvelope(const QString &audioPath, platform::Error *error);

// The best Pearson correlation of `speech` against every stretch of `recording` as long as
// it (the speech placed wholly inside the recording); -1 when the recording is shorter.
double BestEnvelopeMatch(const std::vector<double> &speech, const std::vector<double> &recording);
