/*
 * Evaluates the capsule's timing curves, then the keyframed scale and opacity of its entrance, end
 * pulse and dismissal. A timing curve finds the Bézier parameter whose x coordinate equals the
 * time fraction and returns the y coordinate at that parameter. A keyframe track finds the segment
 * that holds the fraction, eases it with that segment's curve and interpolates between the two
 * neighbouring values. The frame functions rebuild their tracks from the elapsed seconds on every
 * call, so they keep no state and can be sampled in any order.
 */
#include "capsule/LXVoiceHUDAnimationCurves.h"

#include "capsule/LXVoiceHUDMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

double bezier(double a, double b, double t) {
    // One coordinate of the curve with end points 0 and 1 and control values a, b.
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

// The derivative of bezier in t, used as the Newton slope; at t = 0 it equals 3a, so it is zero
// there for curves whose x1 is 0.
double bezierSlope(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

} // namespace

double LXVoiceHUDTimingCurve::valueAt(double fraction) const {
    const double x = std::clamp(fraction, 0.0, 1.0);
    // Newton from the linear guess, bisection where the slope vanishes.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(x1, x2, t) - x;
        const double slope = bezierSlope(x1, x2, t);
        if (std::abs(error) < 1e-7)
            return bezier(y1, y2, t);
        // A near-zero slope would make the Newton step huge, so the search switches to bisection
        // instead.
        if (std::abs(slope) < 1e-6)
            break;
        t = std::clamp(t - error / slope, 0.0, 1.0);
    }
    // Bisection assumes the x coordinate rises with t; 40 halvings narrow the bracket to about
    // 1e-12.
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 40; ++i) {
        if (bezier(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return bezier(y1, y2, t);
}

double LXVoiceHUDKeyframes::valueAt(double fraction) const {
    const double f = std::clamp(fraction, 0.0, 1.0);
    size_t segment = 0;
    // Needs at least two key times, and at least as many values as key times; the loop never goes
    // past the last segment, and a fraction exactly on a key time stays in the earlier segment.
    // Example: key times {0, 0.5, 1} and f = 0.7 give segment 1 with local fraction 0.4.
    while (segment + 2 < keyTimes.size() && f > keyTimes[segment + 1])
        ++segment;
    const double span = keyTimes[segment + 1] - keyTimes[segment];
    // A zero-length segment counts as finished and yields its end value, which also avoids
    // dividing by zero.
    const double local = span > 0 ? (f - keyTimes[segment]) / span : 1;
    const double eased = curves[segment].valueAt(local);
    return values[segment] + (values[segment + 1] - values[segment]) * eased;
}

double LXVoiceHUDEntranceDurationForStyle(int style) {
    return style == 1 ? 0.24 : 0.2;
}

LXVoiceHUDLayerFrame LXVoiceHUDEntranceStartFrame(int style) {
    return style == 1 ? LXVoiceHUDLayerFrame{0.9, 0.96, 0.15} : LXVoiceHUDLayerFrame{0.96, 0.98, 0.3};
}

LXVoiceHUDLayerFrame LXVoiceHUDEntranceFrame(int style, double elapsed) {
    const double d = LXVoiceHUDEntranceDurationForStyle(style);
    const double f = elapsed / d;
    if (style == 1) {
        // The middle key falls at 0.11 s of the 0.24 s entrance, about 0.458 of it; by then the
        // capsule has reached 0.945 by 0.98 at opacity 0.9.
        const std::vector<double> keyTimes{0, 0.11 / d, 1};
        const std::vector<LXVoiceHUDTimingCurve> curves{{0.18, 0, 0.65, 0.79}, {0.22, 0.33, 0.62, 1}};
        return {LXVoiceHUDKeyframes{{0.9, 0.945, 1}, keyTimes, curves}.valueAt(f),
                LXVoiceHUDKeyframes{{0.96, 0.98, 1}, keyTimes, curves}.valueAt(f),
                LXVoiceHUDKeyframes{{0.15, 0.9, 1}, keyTimes, curves}.valueAt(f)};
    }
    const std::vector<double> keyTimes{0, 1};
    const std::vector<LXVoiceHUDTimingCurve> curves{{0.2, 0, 0.2, 1}};
    return {LXVoiceHUDKeyframes{{0.96, 1}, keyTimes, curves}.valueAt(f),
            LXVoiceHUDKeyframes{{0.98, 1}, keyTimes, curves}.valueAt(f),
            LXVoiceHUDKeyframes{{0.3, 1}, keyTimes, curves}.valueAt(f)};
}

double LXVoiceHUDEndPulseScaleX(int style, double elapsed) {
    const double d = LXVoiceHUDEndPulseDurationForStyle(style);
    const double t = LXVoiceHUDProcessingTransitionDelayForStyle(style);
    // Four curves for five values: a squeeze to 0.9 at 30 %, the overshoot at 68 %, a return to 1
    // at the hand-over time, then a hold. For style 0 the return comes at 0.18 / 0.2 = 0.9 of the
    // pulse, for style 1 at 0.22 / 0.24 ≈ 0.917.
    const LXVoiceHUDKeyframes pulse{{1.0, 0.9, LXVoiceHUDRecordingEndOvershootScale, 1.0, 1.0},
                                    {0, 0.3, 0.68, t / d, 1},
                                    {LXVoiceHUDTimingCurve::easeInEaseOut(), LXVoiceHUDTimingCurve::easeOut(),
                                     LXVoiceHUDTimingCurve::easeInEaseOut(),
                                     LXVoiceHUDTimingCurve::linear()}};
    return pulse.valueAt(elapsed / d);
}

double LXVoiceHUDEndPulsePeakTime(int style) {
    return 0.68 * LXVoiceHUDEndPulseDurationForStyle(style);
}

LXVoiceHUDLayerFrame LXVoiceHUDDismissFrame(double elapsed, double duration) {
    // A zero duration jumps straight to the end frame. Halfway through the eased time (s = 0.5)
    // the frame is scale (0.75, 0.94) at opacity 0.5.
    const double f = duration > 0 ? elapsed / duration : 1;
    const double s = LXVoiceHUDTimingCurve::easeInEaseOut().valueAt(f);
    return {1 + (0.5 - 1) * s, 1 + (0.88 - 1) * s, 1 - s};
}
