#pragma once

// The level meter's shapes: pure functions of the activity (0 ... 1), the bar and the wave's
// phase, and the step that lets the drawn activity and the phase follow the clock.

inline constexpr double LXVoiceHUDWaveMinimumHeight = 8;
inline constexpr double LXVoiceHUDWaveSilentMaximumHeight = 11;
inline constexpr double LXVoiceHUDWaveCenterMinimumHeight = 15;
inline constexpr double LXVoiceHUDWaveEdgeMaximumHeight = 16;
inline constexpr double LXVoiceHUDWaveBaseMaximumHeight = 24;
inline constexpr double LXVoiceHUDWaveLoudMaximumHeight = 30;
inline constexpr double LXVoiceHUDWaveSlowCycleDuration = 1.25;
inline constexpr double LXVoiceHUDWaveFastCycleDuration = 0.6;
inline constexpr double LXVoiceHUDWaveSpeedEaseOutExponent = 1.8;
inline constexpr double LXVoiceHUDWaveAttackResponseTime = 0.14;
inline constexpr double LXVoiceHUDWaveReleaseResponseTime = 0.22;

inline constexpr unsigned LXVoiceHUDWaveBarCount = 10;
inline constexpr double LXVoiceHUDWaveBarWidth = 3;
inline constexpr double LXVoiceHUDWaveBarGap = 4;

// 0 ... 1; values not above 0, NaN included, give 0.
double LXHUDClampedUnitValue(double value);
double LXVoiceHUDWaveActivityForLevel(double level);
double LXVoiceHUDWaveCycleDurationForActivity(double activity);
double LXVoiceHUDWaveMaximumHeightForActivity(double activity);
double LXVoiceHUDWaveProfileWeightForBar(unsigned bar, unsigned count);
double LXVoiceHUDWaveMinimumHeightForBar(unsigned bar, unsigned count, double activity);
double LXVoiceHUDWaveMaximumHeightForBar(unsigned bar, unsigned count, double activity);
// Height of one of the ten bars at a phase (radians): each bar lags by its share of a cycle,
// symmetric about bar 5, so crests run from both ends towards the middle.
double LXVoiceHUDWaveBarHeight(unsigned bar, double activity, double phase);

struct LXVoiceHUDWaveMotion {
    double smoothedActivity = 0;
    double phase = 0; // radians, in [0, 2π)
};
// One frame `dt` seconds after the last: the activity follows the target (faster up than
// down) and the phase runs at the period of the new activity. A stalled frame counts as
// 0.05 s at most, so the wave never leaps.
LXVoiceHUDWaveMotion LXVoiceHUDWaveAdvance(LXVoiceHUDWaveMotion motion, double targetActivity, double dt);
