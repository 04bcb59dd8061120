#pragma once

#include <vector>

// The capsule's entrance, end pulse and dismissal as pure functions of the time since they
// began: what the capsule's layer looks like at any instant. The view samples them on its
// frame clock and scales about its own centre.

inline constexpr double LXVoiceHUDRecordingEndOvershootScale = 1.025;

// A cubic Bézier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1).
struct LXVoiceHUDTimingCurve {
    double x1, y1, x2, y2;
    // The eased fraction at a time fraction (clamped to 0 ... 1).
    double valueAt(double fraction) const;

    static LXVoiceHUDTimingCurve linear() { return {0, 0, 1, 1}; }
    static LXVoiceHUDTimingCurve easeOut() { return {0, 0, 0.58, 1}; }
    static LXVoiceHUDTimingCurve easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
};

// Values at key times (fractions of the duration, rising from 0 to 1), one curve per segment.
struct LXVoiceHUDKeyframes {
    std::vector<double> values;
    std::vector<double> keyTimes;
    std::vector<LXVoiceHUDTimingCurve> curves;
    double valueAt(double fraction) const;
};

struct LXVoiceHUDLayerFrame {
    double scaleX = 1;
    double scaleY = 1;
    double opacity = 1;
    bool operator==(const LXVoiceHUDLayerFrame &) const = default;
};

double LXVoiceHUDEntranceDurationForStyle(int style);
// Before the entrance plays: the small, faint capsule it starts from.
LXVoiceHUDLayerFrame LXVoiceHUDEntranceStartFrame(int style);
LXVoiceHUDLayerFrame LXVoiceHUDEntranceFrame(int style, double elapsed);
// Horizontal scale of the end pulse: a squeeze, an overshoot, back at rest when the
// processing bar takes over.
double LXVoiceHUDEndPulseScaleX(int style, double elapsed);
// The time into the end pulse at which the overshoot peaks.
double LXVoiceHUDEndPulsePeakTime(int style);
// Shrinking and fading to scale (0.5, 0.88) and opacity 0 over `duration` seconds.
LXVoiceHUDLayerFrame LXVoiceHUDDismissFrame(double elapsed, double duration);
