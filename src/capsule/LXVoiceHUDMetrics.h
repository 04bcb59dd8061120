#pragma once

// The capsule's fixed sizes and durations, in points and seconds.

inline constexpr double LXVoiceHUDCapsuleWidth = 202;
inline constexpr double LXVoiceHUDCapsuleHeight = 54;
// Room left and right of the capsule for the horizontal overshoot of its end pulse.
inline constexpr double LXVoiceHUDHorizontalAnimationPadding = 4;
inline constexpr double LXVoiceHUDTransientDisplayDuration = 1.5;
inline constexpr double LXVoiceHUDSuccessDismissDuration = 0.12;
inline constexpr double LXVoiceHUDCancelDismissDuration = 0.34;
// After a dismissal animation the panel waits this much longer before it leaves the screen.
inline constexpr double LXVoiceHUDOrderOutGrace = 0.03;

// Style 1 is the two-stage entrance; every other value counts as the single-stage style 0.
inline double LXVoiceHUDEndPulseDurationForStyle(int style) {
    return style == 1 ? 0.24 : 0.2;
}
// From the start of the end pulse to the processing presentation.
inline double LXVoiceHUDProcessingTransitionDelayForStyle(int style) {
    return style == 1 ? 0.22 : 0.18;
}
