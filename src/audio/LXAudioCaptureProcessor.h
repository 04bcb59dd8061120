#pragma once

#include "audio/LXRecordingProtection.h"
#include "platform/AudioBuffer.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LXOpusStreamEncoder;
namespace platform {
class MonoResampler;
}

// One recording's path from microphone buffers to normalized PCM16 (16 kHz mono signed
// 16-bit little-endian): every buffer is mixed down, resampled, judged for speech by the
// processor's own guard on the audio clock, kept in memory, handed to an optional
// transport handler and, when archiving is on, encoded into a live Ogg Opus file in the
// private temporary root. At the stop the live file is finished and checked, the session
// is written as a WAV and the capture diagnostics are built.
//
// No lock: buffers come from one capture thread, and the owner stops the capture before it
// finalizes or cancels.
class LXAudioCaptureProcessor {
public:
    // Accepts the chunk; true when it was taken (counted as sent).
    using TransportHandler = std::function<bool(const QByteArray &chunk)>;

    // Null with code 1 (unusable format) or 2 (no converter). Archive problems never fail
    // creation: they show in the diagnostics and the archive falls back to the WAV.
    static std::unique_ptr<LXAudioCaptureProcessor> create(const platform::AudioFormat &inputFormat,
                                                           bool archiveEnabled,
                                                           double startSoundSuppressionDuration,
                                                           const QVariantMap &metadata,
                                                           platform::Error *error = nullptr);
    // The same with no start-cue suppression.
    static std::unique_ptr<LXAudioCaptureProcessor> create(const platform::AudioFormat &inputFormat,
                                                           bool archiveEnabled, const QVariantMap &metadata,
                                                           platform::Error *error = nullptr);
    // An unfinished recording is cancelled: no live file is left behind.
    ~LXAudioCaptureProcessor();
    LXAudioCaptureProcessor(const LXAudioCaptureProcessor &) = delete;
    LXAudioCaptureProcessor &operator=(const LXAudioCaptureProcessor &) = delete;

    // The normalized chunk (possibly empty, since the converter may hold samples back), or
    // nothing with an error; a failed buffer is dropped whole.
    std::optional<QByteArray> processInputBuffer(const platform::AudioBuffer &buffer,
                                                 const TransportHandler &handler = {},
                                                 platform::Error *error = nullptr);
    // Finishes the live archive, writes the WAV and records the diagnostics. Once only: a
    // second call just reports whether a file exists at `url`.
    bool finalizeToWAV(const QUrl &url, platform::Error *error = nullptr);
    // Abandons the recording and deletes the live file.
    void cancel();

    // The finished live Ogg file (left in place for the recording archive); empty when
    // archiving is off or failed.
    QString streamingArchivePath() const { return streamingArchivePath_; }
    QVariantMap diagnostics() const { return diagnostics_; }
    bool speechDetected() const { return speechDetected_; }
    bool monoDownmixUsed() const { return monoDownmixUsed_; }
    quint64 sourceSamples() const { return sourceSamples_; }
    quint64 sentSamples() const { return sentSamples_; }
    bool finalized() const { return finalized_; }
    // Frames the output of one buffer of `frames` frames can hold.
    qint64 outputCapacityForFrames(qint64 frames) const;

private:
    LXAudioCaptureProcessor(const platform::AudioFormat &inputFormat,
                            std::unique_ptr<platform::MonoResampler> resampler, bool archiveEnabled,
                            double startSoundSuppressionDuration);
    void openLiveArchive(const QVariantMap &metadata);
    void failArchive(const QString &reason);
    std::optional<QByteArray> normalizedPCM(const platform::AudioBuffer &buffer, platform::Error *error);
    float sampleFromBuffer(const platform::AudioBuffer &buffer, int channel, qint64 frame) const;
    bool chunkContainsSpeech(const QByteArray &chunk);
    bool appendToArchive(const QByteArray &chunk);
    void closeLiveFile();
    // Closes and deletes the live file and drops its encoder.
    void discardLiveArchive();
    QVariantMap buildDiagnostics(quint64 archivedSamples) const;

    platform::AudioFormat inputFormat_;
    std::unique_ptr<platform::MonoResampler> resampler_;
    std::vector<float> monoScratch_;
    QByteArray effectivePCM_;
    bool speechDetected_ = false;
    double firstSpeechDetectedAtSeconds_ = -1;
    LXRecordingProtection voiceActivityDetector_;
    quint64 sourceSamples_ = 0;
    quint64 sentSamples_ = 0;
    double monoConvertSeconds_ = 0;
    double VADSeconds_ = 0;
    double opusEncodeSeconds_ = 0;
    double opusExtraWaitSeconds_ = 0;
    double archiveFinalizeSeconds_ = 0;
    bool monoDownmixUsed_ = false;
    bool archiveEnabled_;
    bool archiveFailed_ = false;
    QString archiveFailureReason_;
    std::unique_ptr<LXOpusStreamEncoder> opusEncoder_;
    QFile opusFile_;
    QString streamingArchivePath_;
    QVariantMap diagnostics_;
    bool finalized_ = false;
};
