/*
 * Decides, for one recording, when speech has started and when the owner should warn or stop.
 * processAudio compares per-frame level, peak and zero-crossing features against an adaptive noise
 * floor and turns runs of candidate frames into confirmed speech. confirmSpeechAtTimeLocked
 * records confirmed speech, and evaluateAtTime turns elapsed time and silence into warnings and
 * stops. All mutable state sits behind one mutex: the public methods lock it, and the Locked
 * helpers expect it to be held already. After terminal_ is set, or for times before startTime_,
 * the mutating calls do nothing and return None.
 */
#include "audio/LXRecordingProtection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// With the default multiplier of 2.8 this starting floor gives a level of 0.0042, which is below
// the default minimum speech RMS of 0.006, so the configured minimum sets the first threshold.
constexpr double kInitialNoiseFloor = 0.0015;
// The floor update during calibration is 0.8*floor + 0.2*min(rms, cap), so the floor converges to
// at most 0.006 there, which bounds the later threshold at 0.006*2.8 = 0.0168 under the defaults.
constexpr double kCalibrationLevelCap = 0.006; // a fixed cap, not the configured minimum
// With 0.05 s frames, one missing frame leaves a gap of about 0.1 s and keeps the run, while two
// missing frames give about 0.15 s and restart it.
constexpr double kCandidateGap = 0.1;          // candidate runs survive gaps up to this
// Frames whose zero-crossing rate falls outside this band are never speech-shaped.
constexpr double kMinimumZeroCrossingRate = 0.003;
constexpr double kMaximumZeroCrossingRate = 0.36;
// Frames whose peak exceeds 11 times their RMS are rejected as not speech-shaped.
constexpr double kMaximumCrestRatio = 11;
// At or below this RMS the crest ratio is taken as the largest double, so near-silent frames fail
// the crest test and no division by a near-zero value happens.
constexpr double kSilentRMS = 0.00001;

// NaN, infinities and negative values become 0, so a broken feature counts as silence.
double positiveOrZero(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

// With these values and 0.05 s frames, speech needs four candidate frames to be confirmed, because
// 0.15 s is still below 0.16 s.
LXRecordingProtectionConfiguration LXRecordingProtectionConfiguration::defaultConfiguration() {
    LXRecordingProtectionConfiguration c;
    c.initialNoSpeechTimeout = 7.0;
    c.speechStartConfirmationDuration = 0.16;
    c.VADCheckInterval = 0.05;
    c.initialNoiseCalibrationDuration = 0.22;
    c.recordingStartSoundSuppressionDuration = 0.75;
    c.continuousSilenceWarning = 240.0;
    c.continuousSilenceStop = 300.0;
    c.hardDurationLimitEnabled = true;
    c.hardDurationWarning = 540.0;
    c.hardDurationStop = 600.0;
    c.minimumSpeechRMS = 0.006;
    c.minimumSpeechPeak = 0.015;
    c.noiseFloorMultiplier = 2.8;
    return c;
}

// lastSpeechCandidateTime_ starts at the lowest double, so the first frame always exceeds
// kCandidateGap and begins a fresh run. A negative start-sound suppression is treated as 0, and a
// null identifier becomes an empty string.
LXRecordingProtection::LXRecordingProtection(const QString &sessionIdentifier,
                                             const LXRecordingProtectionConfiguration &configuration,
                                             double startTime)
    : sessionIdentifier_(sessionIdentifier.isNull() ? QStringLiteral("") : sessionIdentifier),
      configuration_(configuration), startTime_(startTime), lastSpeechTime_(startTime),
      lastSpeechCandidateTime_(std::numeric_limits<double>::lowest()),
      speechSuppressionEndTime_(startTime + (configuration.recordingStartSoundSuppressionDuration > 0
                                                 ? configuration.recordingStartSoundSuppressionDuration
                                                 : 0)),
      noiseFloorRMS_(kInitialNoiseFloor) {}

LXRecordingProtectionAction LXRecordingProtection::processAudio(double rms, double peak,
                                                                double zeroCrossingRate, double duration,
                                                                double time) {
    std::lock_guard lock(mutex_);
    if (ignoresLocked(time))
        return LXRecordingProtectionActionNone;

    rms = positiveOrZero(rms);
    peak = positiveOrZero(peak);
    zeroCrossingRate = std::isfinite(zeroCrossingRate) ? std::clamp(zeroCrossingRate, 0.0, 1.0) : 0.0;
    // A non-finite duration falls back to the check interval, and any other duration is clamped to
    // 1–200 ms, which bounds how much one frame can add to the calibration and confirmation
    // totals.
    duration = std::isfinite(duration) ? std::clamp(duration, 0.001, 0.2) : configuration_.VADCheckInterval;

    analyzedFrameCount_ += 1;
    analyzedAudioDuration_ += duration;
    // Calibration is measured in analysed audio rather than wall time. With 0.05 s frames and 0.22
    // s, the first four frames (0.20 s) calibrate and the fifth (0.25 s) does not.
    const bool calibrating = analyzedAudioDuration_ <= configuration_.initialNoiseCalibrationDuration;
    const bool suppressed = time <= speechSuppressionEndTime_;
    // For example, a floor of 0.003 gives 0.003*2.8 = 0.0084, which beats the 0.006 minimum; a
    // floor of 0.0015 leaves the minimum in charge.
    const double threshold =
        std::max(configuration_.minimumSpeechRMS, noiseFloorRMS_ * configuration_.noiseFloorMultiplier);
    const double crestRatio = rms <= kSilentRMS ? std::numeric_limits<double>::max() : peak / rms;
    const bool speechShaped = zeroCrossingRate >= kMinimumZeroCrossingRate &&
                              zeroCrossingRate <= kMaximumZeroCrossingRate &&
                              crestRatio <= kMaximumCrestRatio;

    // Fast learning, at a 0.2 weight, happens only while no frame can become a candidate.
    if (calibrating || suppressed)
        noiseFloorRMS_ = 0.8 * noiseFloorRMS_ + 0.2 * std::min(rms, kCalibrationLevelCap);

    if (time - lastSpeechCandidateTime_ > kCandidateGap)
        speechCandidateDuration_ = 0;
    // Calibrating and suppressed frames are never candidates, so they can neither confirm speech
    // nor extend a run.
    const bool candidate = !calibrating && !suppressed && rms >= threshold &&
                           peak >= configuration_.minimumSpeechPeak && speechShaped;
    if (!candidate) {
        // Slow learning, capped, so a sustained loud non-speech sound cannot lift the
        // threshold abruptly.
        const double cap = std::max(2 * noiseFloorRMS_, 0.002);
        // For example, with a floor of 0.003 the cap is 0.006, so a 0.1 RMS frame raises the floor
        // only to 0.96*0.003 + 0.04*0.006 = 0.00312.
        noiseFloorRMS_ = 0.96 * noiseFloorRMS_ + 0.04 * std::min(rms, cap);
        return LXRecordingProtectionActionNone;
    }

    speechCandidateDuration_ += duration;
    lastSpeechCandidateTime_ = time;

    if (!hasDetectedSpeech_) {
        // Until the run reaches the confirmation duration, candidates only accumulate. A gap
        // longer than kCandidateGap discards the run.
        if (speechCandidateDuration_ < configuration_.speechStartConfirmationDuration)
            return LXRecordingProtectionActionNone;
        // The features of the frame that first confirmed speech are kept, for the diagnostic
        // snapshot only.
        speechDetectionRMS_ = rms;
        speechDetectionPeak_ = peak;
        speechDetectionZeroCrossingRate_ = zeroCrossingRate;
        speechDetectionThreshold_ = threshold;
    }
    // After the first confirmation, every candidate frame refreshes lastSpeechTime_, which holds
    // off the silence warning and stop.
    return confirmSpeechAtTimeLocked(time);
}

LXRecordingProtectionAction LXRecordingProtection::confirmSpeechAtTime(double time) {
    std::lock_guard lock(mutex_);
    return confirmSpeechAtTimeLocked(time);
}

// The caller must hold mutex_. It returns SpeechStarted on the first confirmation, SpeechResumed
// when a silence warning was active, and otherwise None, while always clearing the warning.
LXRecordingProtectionAction LXRecordingProtection::confirmSpeechAtTimeLocked(double time) {
    if (ignoresLocked(time))
        return LXRecordingProtectionActionNone;
    const bool hadSpeech = hasDetectedSpeech_;
    const bool wasWarned = silenceWarningActive_;
    hasDetectedSpeech_ = true;
    if (!hadSpeech)
        firstSpeechTime_ = time;
    lastSpeechTime_ = time;
    silenceWarningActive_ = false;
    if (!hadSpeech)
        return LXRecordingProtectionActionSpeechStarted;
    return wasWarned ? LXRecordingProtectionActionSpeechResumed : LXRecordingProtectionActionNone;
}

// A non-positive or NaN duration is ignored. The window is only ever extended, never shortened,
// and any partial candidate run is dropped.
void LXRecordingProtection::suppressSpeechDetection(double duration, double time) {
    std::lock_guard lock(mutex_);
    if (ignoresLocked(time) || !(duration > 0))
        return;
    speechSuppressionEndTime_ = std::max(speechSuppressionEndTime_, time + duration);
    speechCandidateDuration_ = 0;
    lastSpeechCandidateTime_ = std::numeric_limits<double>::lowest();
}

// Each call returns at most one action, checked in this order: no-speech timeout, hard stop, hard
// warning, silence stop, silence warning. The stop actions set terminal_.
LXRecordingProtectionAction LXRecordingProtection::evaluateAtTime(double time) {
    std::lock_guard lock(mutex_);
    if (ignoresLocked(time))
        return LXRecordingProtectionActionNone;
    const double elapsed = time - startTime_;
    if (!hasDetectedSpeech_ && elapsed >= configuration_.initialNoSpeechTimeout) {
        terminal_ = true;
        return LXRecordingProtectionActionNoSpeech;
    }
    if (configuration_.hardDurationLimitEnabled) {
        if (elapsed >= configuration_.hardDurationStop) {
            terminal_ = true;
            return LXRecordingProtectionActionHardLimitStop;
        }
        // The hard-limit warning is returned once per session because its flag is never cleared
        // here; the stop still follows later.
        if (!hardLimitWarningActive_ && elapsed >= configuration_.hardDurationWarning) {
            hardLimitWarningActive_ = true;
            return LXRecordingProtectionActionHardLimitWarning;
        }
    }
    if (hasDetectedSpeech_) {
        const double silence = time - lastSpeechTime_;
        if (silence >= configuration_.continuousSilenceStop) {
            terminal_ = true;
            return LXRecordingProtectionActionSilenceStop;
        }
        // Confirmed speech clears silenceWarningActive_, so a later silence can raise the warning
        // again.
        if (!silenceWarningActive_ && silence >= configuration_.continuousSilenceWarning) {
            silenceWarningActive_ = true;
            return LXRecordingProtectionActionSilenceWarning;
        }
    }
    return LXRecordingProtectionActionNone;
}

// Before any speech it returns the full stop duration, even though no silence stop can fire until
// speech is detected.
double LXRecordingProtection::continuousSilenceRemainingAtTime(double time) const {
    std::lock_guard lock(mutex_);
    if (!hasDetectedSpeech_)
        return configuration_.continuousSilenceStop;
    return std::max(0.0, configuration_.continuousSilenceStop - (time - lastSpeechTime_));
}

// This does not check hardDurationLimitEnabled, so it counts down even when the limit is off.
double LXRecordingProtection::hardLimitRemainingAtTime(double time) const {
    std::lock_guard lock(mutex_);
    return std::max(0.0, configuration_.hardDurationStop - (time - startTime_));
}

// It makes every later mutating call do nothing, and it does not touch the speech times.
void LXRecordingProtection::invalidate() {
    std::lock_guard lock(mutex_);
    terminal_ = true;
    silenceWarningActive_ = false;
    hardLimitWarningActive_ = false;
    speechCandidateDuration_ = 0;
}

QVariantMap LXRecordingProtection::diagnosticSnapshotAtTime(double time) const {
    std::lock_guard lock(mutex_);
    // Times are reported relative to startTime_ and clamped at 0. The speech times are null until
    // speech has been detected.
    auto sinceStart = [this](double t) { return std::max(0.0, t - startTime_); };
    return {
        {QStringLiteral("sessionIdentifier"), sessionIdentifier_},
        {QStringLiteral("elapsedSeconds"), sinceStart(time)},
        {QStringLiteral("hasDetectedSpeech"), hasDetectedSpeech_},
        {QStringLiteral("firstSpeechSeconds"),
         hasDetectedSpeech_ ? QVariant(sinceStart(firstSpeechTime_)) : QVariant::fromValue(nullptr)},
        {QStringLiteral("lastSpeechSeconds"),
         hasDetectedSpeech_ ? QVariant(sinceStart(lastSpeechTime_)) : QVariant::fromValue(nullptr)},
        {QStringLiteral("silenceWarningActive"), silenceWarningActive_},
        {QStringLiteral("hardLimitWarningActive"), hardLimitWarningActive_},
        {QStringLiteral("hardLimitEnabled"), configuration_.hardDurationLimitEnabled},
        {QStringLiteral("analyzedFrameCount"), analyzedFrameCount_},
        {QStringLiteral("noiseFloorRMS"), noiseFloorRMS_},
        {QStringLiteral("speechDetectionRMS"), speechDetectionRMS_},
        {QStringLiteral("speechDetectionPeak"), speechDetectionPeak_},
        {QStringLiteral("speechDetectionZeroCrossingRate"), speechDetectionZeroCrossingRate_},
        {QStringLiteral("speechDetectionThreshold"), speechDetectionThreshold_},
        {QStringLiteral("terminal"), terminal_},
    };
}

bool LXRecordingProtection::terminal() const {
    std::lock_guard lock(mutex_);
    return terminal_;
}

bool LXRecordingProtection::hasDetectedSpeech() const {
    std::lock_guard lock(mutex_);
    return hasDetectedSpeech_;
}

bool LXRecordingProtection::silenceWarningActive() const {
    std::lock_guard lock(mutex_);
    return silenceWarningActive_;
}

bool LXRecordingProtection::hardLimitWarningActive() const {
    std::lock_guard lock(mutex_);
    return hardLimitWarningActive_;
}

double LXRecordingProtection::lastSpeechTime() const {
    std::lock_guard lock(mutex_);
    return lastSpeechTime_;
}
