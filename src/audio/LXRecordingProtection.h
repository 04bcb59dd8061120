#pragma once

#include <QString>
#include <QVariantMap>

#include <mutex>

// What the recording guard asks its owner to do.
using LXRecordingProtectionAction = qint64;
inline constexpr LXRecordingProtectionAction LXRecordingProtectionActionNone = 0;
inline constexpr LXRecordingProtectionAction LXRecordingProtectionActionSpeechStarted = 1;
inline constexpr LXRecordingProtectionAction LXRecordingProtectionActionSilenceWarning = 2;
inline constexpr LXRecordingProtectionAction LXRecordingProtectionActionSpeechResumed = 3;
inline constexpr LXRecordingProtectionAction LXRecordingProtectionActionSilenceStop = 4;
inline constexpr LXRecordingProtectionAction LXRecordingProtectionActionHardLimitWarning = 5;
inline constexpr LXRecordingProtectionAction LXRecordingProtectionActionHardLimitStop = 6;
inline constexpr LXRecordingProtectionAction LXRecordingProtectionActionNoSpeech = 7;

// Thresholds of the guard. A plain value starts at zero with the hard limit off; only
// defaultConfiguration() gives the working values. Times in seconds, levels linear with
// 1.0 at digital full scale.
struct LXRecordingProtectionConfiguration {
    double initialNoSpeechTimeout = 0;
    double speechStartConfirmationDuration = 0;
    double VADCheckInterval = 0;
    double initialNoiseCalibrationDuration = 0;
    double recordingStartSoundSuppressionDuration = 0;
    double continuousSilenceWarning = 0;
    double continuousSilenceStop = 0;
    bool hardDurationLimitEnabled = false;
    double hardDurationWarning = 0;
    double hardDurationStop = 0;
    double minimumSpeechRMS = 0;
    double minimumSpeechPeak = 0;
    double noiseFloorMultiplier = 0;

    static LXRecordingProtectionConfiguration defaultConfiguration();
};

// Watches one recording: decides from per-frame features whether the user speaks, learns
// the background level, and from a periodic check tells when to cancel (no speech), warn
// and stop (long silence, long recording). It never acts itself; every call returns an
// action. Times are on the owner's clock. Every call may come from any thread.
class LXRecordingProtection {
public:
    LXRecordingProtection(const QString &sessionIdentifier,
                          const LXRecordingProtectionConfiguration &configuration, double startTime);

    LXRecordingProtectionAction processAudio(double rms, double peak, double zeroCrossingRate,
                                             double duration, double time);
    LXRecordingProtectionAction confirmSpeechAtTime(double time);
    void suppressSpeechDetection(double duration, double time);
    LXRecordingProtectionAction evaluateAtTime(double time);
    double continuousSilenceRemainingAtTime(double time) const;
    double hardLimitRemainingAtTime(double time) const;
    void invalidate();
    QVariantMap diagnosticSnapshotAtTime(double time) const;

    bool terminal() const;
    bool hasDetectedSpeech() const;
    bool silenceWarningActive() const;
    bool hardLimitWarningActive() const;
    double lastSpeechTime() const;

    QString sessionIdentifier() const { return sessionIdentifier_; }
    const LXRecordingProtectionConfiguration &configuration() const { return configuration_; }
    double startTime() const { return startTime_; }

private:
    LXRecordingProtectionAction confirmSpeechAtTimeLocked(double time);
    bool ignoresLocked(double time) const { return terminal_ || time < startTime_; }

    const QString sessionIdentifier_;
    const LXRecordingProtectionConfiguration configuration_;
    const double startTime_;

    mutable std::mutex mutex_;
    bool hasDetectedSpeech_ = false;
    bool terminal_ = false;
    bool silenceWarningActive_ = false;
    bool hardLimitWarningActive_ = false;
    double lastSpeechTime_;
    double firstSpeechTime_ = 0;
    double speechCandidateDuration_ = 0;
    double lastSpeechCandidateTime_;
    double analyzedAudioDuration_ = 0;
    double speechSuppressionEndTime_;
    double noiseFloorRMS_;
    quint64 analyzedFrameCount_ = 0;
    double speechDetectionRMS_ = 0;
    double speechDetectionPeak_ = 0;
    double speechDetectionZeroCrossingRate_ = 0;
    double speechDetectionThreshold_ = 0;
};
