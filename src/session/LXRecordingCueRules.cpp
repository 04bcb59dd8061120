/*
 * Decides whether the start and stop cues play, and the timings that depend on the start cue. An
 * explicitly stored stop-cue setting wins. Otherwise the stop cue plays unless the sound mode is
 * "start-only". Ducking and start-cue suppression both stretch to cover the cue's length plus a
 * margin.
 */
#include "session/LXRecordingCueRules.h"

#include "platform/Defaults.h"
#include "session/LXDictationStart.h"
#include "settings/LXSettingsAccess.h"
#include "settings/LXSettingsKeys.h"

#include <algorithm>

bool LXRecordingStartCueEnabled() {
    return LXBoolDefault(LXRecordingStartSoundEnabledDefaultsKey, true);
}

bool LXRecordingStopCueEnabled() {
    if (const auto stored = platform::Defaults::standard().boolean(LXRecordingStopSoundEnabledDefaultsKey))
        return *stored;
    return LXDefault(LXRecordingSoundModeDefaultsKey, QStringLiteral("start-stop")) !=
           QStringLiteral("start-only");
}

std::optional<double> LXSystemVolumeDuckingDelay(bool duckingEnabled, bool startCueEnabled,
                                                 double startCueLength) {
    if (!duckingEnabled || !startCueEnabled)
        return std::nullopt;
    // For example, a 0.3 s cue gives 0.36 s. A 0.02 s cue gives the 0.12 s floor.
    return std::max(startCueLength + 0.06, 0.12);
}

LXStartCueSuppression LXStartCueSuppressionFor(bool startCueEnabled, double startCueLength,
                                               double defaultSuppression, double defaultCalibration) {
    // With no start cue there is no suppression, and calibration keeps its default.
    if (!startCueEnabled)
        return {0, defaultCalibration};
    // For example, a default of 0.2 and a 0.3 s cue give 0.42 s. Calibration is then raised to at
    // least 0.42.
    const double suppression = std::max(defaultSuppression, startCueLength + 0.12);
    return {suppression, std::max(defaultCalibration, suppression)};
}
