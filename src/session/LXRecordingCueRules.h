#pragma once

#include <optional>

// Whether the start cue plays ("recordingStartSoundEnabled", on when unset).
bool LXRecordingStartCueEnabled();
// Whether the stop cue plays: "recordingStopSoundEnabled" when it holds a value, else on
// unless the older "recordingSoundMode" says "start-only".
bool LXRecordingStopCueEnabled();

// Seconds to wait after the capture started before the output volume is lowered, so the
// start cue is heard whole; none when ducking should begin at once (no start cue, or
// ducking off — the volume controller then records that it did nothing).
std::optional<double> LXSystemVolumeDuckingDelay(bool duckingEnabled, bool startCueEnabled,
                                                 double startCueLength);

// How long the recording guard ignores speech after the start so the cue is not taken for
// it, and the guard's noise calibration time that follows from it.
struct LXStartCueSuppression {
    double suppression = 0;
    double calibration = 0;
};
LXStartCueSuppression LXStartCueSuppressionFor(bool startCueEnabled, double startCueLength,
                                               double defaultSuppression, double defaultCalibration);
