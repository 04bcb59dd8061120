/*
 * Turns a level into the heights of the meter's bars. LXVoiceHUDWaveActivityForLevel maps the
 * level to an activity. Each frame, LXVoiceHUDWaveAdvance eases the smoothed activity toward that
 * target and advances the phase at a speed that depends on activity. LXVoiceHUDWaveBarHeight then
 * places each bar between its own minimum and maximum by a cosine of the phase, shifted per bar.
 * The per-bar bounds widen toward the middle through a profile weight that is 0 at the end bars
 * and 1 at the middle ones.
 */
#include "capsule/LXVoiceHUDWave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double LXHUDClampedUnitValue(double value) {
    // Every comparison with NaN is false, so the negated test sends NaN to 0 along with negatives
    // and zero.
    if (!(value > 0))
        return 0;
    return value > 1 ? 1 : value;
}

double LXVoiceHUDWaveActivityForLevel(double level) {
    // Levels up to 0.05 give 0, and levels of 0.5 and above give 1. Between them the linear
    // fraction is raised to 0.72, which lifts quiet values: level 0.275 gives 0.5, which becomes
    // about 0.607.
    return std::pow(LXHUDClampedUnitValue((level - 0.05) / 0.45), 0.72);
}

double LXVoiceHUDWaveCycleDurationForActivity(double activity) {
    const double a = LXHUDClampedUnitValue(activity);
    // This ease-out shortens the cycle quickly at low activity. At activity 0.5, easeOut is 1 −
    // 0.5^1.8 ≈ 0.713, so the duration is 1.25 − 0.65 × 0.713 ≈ 0.79 s.
    const double easeOut = 1 - std::pow(1 - a, LXVoiceHUDWaveSpeedEaseOutExponent);
    return LXVoiceHUDWaveSlowCycleDuration -
           (LXVoiceHUDWaveSlowCycleDuration - LXVoiceHUDWaveFastCycleDuration) * easeOut;
}

double LXVoiceHUDWaveMaximumHeightForActivity(double activity) {
    return LXVoiceHUDWaveBaseMaximumHeight +
           (LXVoiceHUDWaveLoudMaximumHeight - LXVoiceHUDWaveBaseMaximumHeight) *
               LXHUDClampedUnitValue(activity);
}

double LXVoiceHUDWaveProfileWeightForBar(unsigned bar, unsigned count) {
    if (count <= 1)
        return 1;
    if (bar >= count)
        return 0;
    // The weight is the distance to the nearer end over half. For 10 bars, half is 4: bars 0 and 9
    // weigh 0, and bars 4 and 5 both weigh 1. For 2 bars, half is 0, so each bar weighs 1.
    const unsigned distance = std::min(bar, count - 1 - bar);
    const unsigned half = (count - 1) >> 1;
    return half == 0 ? 1 : static_cast<double>(distance) / half;
}

double LXVoiceHUDWaveMinimumHeightForBar(unsigned bar, unsigned count, double activity) {
    const double a = LXHUDClampedUnitValue(activity);
    const double weight = LXVoiceHUDWaveProfileWeightForBar(bar, count);
    // At silence every bar's floor is 8. At full activity the floor rises toward 15, and only the
    // middle bars reach it.
    return LXVoiceHUDWaveMinimumHeight +
           (LXVoiceHUDWaveCenterMinimumHeight - LXVoiceHUDWaveMinimumHeight) * weight * a;
}

double LXVoiceHUDWaveMaximumHeightForBar(unsigned bar, unsigned count, double activity) {
    const double a = LXHUDClampedUnitValue(activity);
    const double weight = LXVoiceHUDWaveProfileWeightForBar(bar, count);
    // The ceiling runs from 16 at the edges to the activity's maximum at the middle. It is then
    // blended up from 11 by activity, so at activity 0 every bar tops out at 11, and at activity 1
    // a middle bar reaches 30.
    const double peak =
        LXVoiceHUDWaveEdgeMaximumHeight +
        (LXVoiceHUDWaveMaximumHeightForActivity(a) - LXVoiceHUDWaveEdgeMaximumHeight) * weight;
    return LXVoiceHUDWaveSilentMaximumHeight + (peak - LXVoiceHUDWaveSilentMaximumHeight) * a;
}

double LXVoiceHUDWaveBarHeight(unsigned bar, double activity, double phase) {
    static constexpr double phaseFractions[LXVoiceHUDWaveBarCount] = {0,   0.1, 0.2, 0.3, 0.4,
                                                                      0.5, 0.4, 0.3, 0.2, 0.1};
    // Taking the bar modulo the count keeps any bar index inside the table.
    const double angle = phase - 2 * std::numbers::pi * phaseFractions[bar % LXVoiceHUDWaveBarCount];
    // The wave runs from 0 to 1. It is 0 when the shifted angle is a whole number of turns,
    // leaving the bar at its floor.
    const double wave = 0.5 - 0.5 * std::cos(angle);
    const double lo = LXVoiceHUDWaveMinimumHeightForBar(bar, LXVoiceHUDWaveBarCount, activity);
    const double hi = LXVoiceHUDWaveMaximumHeightForBar(bar, LXVoiceHUDWaveBarCount, activity);
    return lo + (hi - lo) * wave;
}

LXVoiceHUDWaveMotion LXVoiceHUDWaveAdvance(LXVoiceHUDWaveMotion motion, double targetActivity, double dt) {
    // NaN and negative steps count as 0, and steps over 0.05 s count as 0.05 s.
    dt = std::clamp(std::isnan(dt) ? 0.0 : dt, 0.0, 0.05);
    const double tau = targetActivity > motion.smoothedActivity ? LXVoiceHUDWaveAttackResponseTime
                                                                : LXVoiceHUDWaveReleaseResponseTime;
    // Exponential smoothing keeps the response the same at any frame rate. A 0.016 s frame on the
    // 0.14 s attack moves about 10.8% of the way to the target.
    const double alpha = dt > 0 ? 1 - std::exp(-dt / tau) : 0;
    motion.smoothedActivity += (targetActivity - motion.smoothedActivity) * alpha;
    const double period = LXVoiceHUDWaveCycleDurationForActivity(motion.smoothedActivity);
    // The period comes from the newly smoothed activity, and fmod keeps the phase inside one turn.
    motion.phase = std::fmod(motion.phase + dt * 2 * std::numbers::pi / period, 2 * std::numbers::pi);
    return motion;
}
