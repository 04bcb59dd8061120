/*
 * Turns each microphone buffer into 16 kHz mono PCM16 in a fixed order: average to mono, resample,
 * judge for speech, append to the in-memory session, feed the live Opus archive, and offer the
 * chunk to the transport handler. create checks the format and builds the resampler before the
 * private constructor runs, then opens the live archive only when archiving is enabled. Any
 * archive problem goes through failArchive, which records a reason and deletes the live file, so
 * every later archive step is skipped. finalizeToWAV runs once: it finishes and checks the Ogg
 * file, writes the WAV and freezes the diagnostics. cancel and the destructor instead discard the
 * live file.
 */
#include "audio/LXAudioCaptureProcessor.h"

#include "audio/LXAudioCaptureError.h"
#include "audio/LXAudioFrameFeatures.h"
#include "audio/LXInputDeviceDiagnostics.h"
#include "audio/LXOpusEncoder.h"
#include "audio/LXPCM16WAV.h"
#include "platform/AudioConverter.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Time.h"
#include "platform/Uuid.h"

#include <QFileInfo>
#include <QUuid>

#include <cmath>

namespace {

// Every sample count and time in this file is at this rate, so 16000 output samples make one
// second.
constexpr double kNormalizedRate = 16000;
// 960000 bytes hold 480000 16-bit samples, which is 30 s at 16 kHz.
constexpr qsizetype kReservedPCMBytes = 960000; // 30 s, so short dictations never reallocate

// Negative suppression is clamped to 0, and calibration is stretched to cover at least the
// suppression window. For example, 0.5 s of suppression raises any shorter default calibration to
// 0.5 s.
LXRecordingProtectionConfiguration detectorConfiguration(double suppression) {
    auto configuration = LXRecordingProtectionConfiguration::defaultConfiguration();
    configuration.recordingStartSoundSuppressionDuration = suppression > 0 ? suppression : 0;
    configuration.initialNoiseCalibrationDuration = std::max(
        configuration.initialNoiseCalibrationDuration, configuration.recordingStartSoundSuppressionDuration);
    return configuration;
}

// The archive failure reason: the error's own message, else a fixed name of the step.
QString reasonOf(const platform::Error &error, const QString &stepName) {
    return error.message.isEmpty() ? stepName : error.message;
}

double millis(double seconds) {
    return seconds * 1000.0;
}

} // namespace

std::unique_ptr<LXAudioCaptureProcessor>
LXAudioCaptureProcessor::create(const platform::AudioFormat &inputFormat, bool archiveEnabled,
                                double startSoundSuppressionDuration, const QVariantMap &metadata,
                                platform::Error *error) {
    // Written as !(rate > 0) so that a NaN sample rate is rejected as well as zero or negative
    // rates.
    if (!(inputFormat.sampleRate > 0) || inputFormat.channelCount <= 0) {
        platform::setError(error, LXAudioCaptureError(QStringLiteral("麦克风返回了无效的音频格式。"), 1));
        return nullptr;
    }
    auto resampler = platform::MonoResampler::create(inputFormat.sampleRate, kNormalizedRate);
    if (!resampler) {
        platform::setError(error, LXAudioCaptureError(QStringLiteral("无法创建 16 kHz 单声道转换器。"), 2));
        return nullptr;
    }
    // Plain new is used because the constructor is private and so unreachable from
    // std::make_unique.
    std::unique_ptr<LXAudioCaptureProcessor> processor(new LXAudioCaptureProcessor(
        inputFormat, std::move(resampler), archiveEnabled, startSoundSuppressionDuration));
    // Runs after construction, and a failure here only marks the archive as failed; creation still
    // succeeds.
    if (archiveEnabled)
        processor->openLiveArchive(metadata);
    return processor;
}

std::unique_ptr<LXAudioCaptureProcessor>
LXAudioCaptureProcessor::create(const platform::AudioFormat &inputFormat, bool archiveEnabled,
                                const QVariantMap &metadata, platform::Error *error) {
    return create(inputFormat, archiveEnabled, 0, metadata, error);
}

// The detector gets a fresh UUID as its identifier. The failure reason starts as an empty,
// non-null string.
LXAudioCaptureProcessor::LXAudioCaptureProcessor(const platform::AudioFormat &inputFormat,
                                                 std::unique_ptr<platform::MonoResampler> resampler,
                                                 bool archiveEnabled, double startSoundSuppressionDuration)
    : inputFormat_(inputFormat), resampler_(std::move(resampler)),
      voiceActivityDetector_(QUuid::createUuid().toString(QUuid::WithoutBraces),
                             detectorConfiguration(startSoundSuppressionDuration), 0),
      archiveEnabled_(archiveEnabled), archiveFailureReason_(QStringLiteral("")) {
    effectivePCM_.reserve(kReservedPCMBytes);
}

LXAudioCaptureProcessor::~LXAudioCaptureProcessor() {
    // A finalized processor keeps its finished live file; only an unfinished one is cancelled,
    // which deletes it.
    if (!finalized_)
        cancel();
}

void LXAudioCaptureProcessor::openLiveArchive(const QVariantMap &metadata) {
    // One error object is shared by the encoder, root and file steps, so the reason recorded is
    // the last error any of them set.
    platform::Error lastError;
    opusEncoder_ = LXOpusStreamEncoder::create(metadata, &lastError);
    const QString root = platform::privateTemporaryRoot(&lastError);
    bool fileOpen = false;
    if (!root.isEmpty()) {
        // The UUID gives each recording its own name, and exclusive creation refuses a file that
        // already exists.
        const QString path = root + QStringLiteral("/brindlecove-live-%1.ogg").arg(platform::newUuidString());
        fileOpen = platform::createFileExclusively(path, opusFile_, &lastError);
        if (fileOpen)
            streamingArchivePath_ = path;
    }
    std::optional<QByteArray> header;
    // The header is asked for only when both the encoder and the file exist, so a failure in
    // either step skips it.
    if (opusEncoder_ && fileOpen)
        header = opusEncoder_->headerData(&lastError);
    // Success path: the header is written, and a short write fails the archive. It returns in
    // either case, so the generic reason below is not reached.
    if (opusEncoder_ && fileOpen && header) {
        if (!header->isEmpty() && opusFile_.write(*header) != header->size())
            failArchive(opusFile_.errorString());
        return;
    }
    // Reached when the encoder, the file or the header is missing. failArchive also deletes a file
    // that was created.
    failArchive(reasonOf(lastError, QStringLiteral("streaming_opus_init_failed")));
}

// The live archive is given up for this recording; the archive step will encode the WAV.
void LXAudioCaptureProcessor::failArchive(const QString &reason) {
    archiveFailed_ = true;
    archiveFailureReason_ = reason;
    discardLiveArchive();
}

void LXAudioCaptureProcessor::closeLiveFile() {
    if (opusFile_.isOpen())
        opusFile_.close();
}

// The file is closed before it is deleted. Clearing the path makes later calls do nothing to disk.
void LXAudioCaptureProcessor::discardLiveArchive() {
    closeLiveFile();
    opusEncoder_.reset();
    if (!streamingArchivePath_.isEmpty())
        platform::removeTree(streamingArchivePath_);
    streamingArchivePath_.clear();
}

// Scales the frame count by 16000 over the input rate, adds 64 samples of slack and rounds up,
// with a floor of 64. For example, 1024 frames at 48000 Hz give 341.33 + 64, which rounds up to
// 406.
qint64 LXAudioCaptureProcessor::outputCapacityForFrames(qint64 frames) const {
    return std::max<qint64>(
        64, qint64(std::ceil(double(frames) * kNormalizedRate / inputFormat_.sampleRate + 64)));
}

// An interleaved buffer has one plane indexed frame × channels + channel; a planar buffer has one
// plane per channel, indexed by frame. Int16 samples are divided by 32768, so -32768 maps to -1.0.
// A missing plane reads as silence.
float LXAudioCaptureProcessor::sampleFromBuffer(const platform::AudioBuffer &buffer, int channel,
                                                qint64 frame) const {
    const platform::AudioFormat &format = buffer.format();
    const int channels = std::max(1, format.channelCount);
    const int plane = format.interleaved ? 0 : channel;
    const qint64 index = format.interleaved ? frame * channels + channel : frame;
    if (format.sampleType == platform::AudioFormat::SampleType::Float32) {
        const float *data = buffer.floatChannelData(plane);
        return data ? data[index] : 0.0f;
    }
    const qint16 *data = buffer.int16ChannelData(plane);
    return data ? float(data[index]) / 32768.0f : 0.0f;
}

std::optional<QByteArray> LXAudioCaptureProcessor::normalizedPCM(const platform::AudioBuffer &buffer,
                                                                 platform::Error *error) {
    // The timer covers the downmix as well as the resampler call.
    const double started = platform::monotonicSeconds();
    const qint64 frames = buffer.frameLength();
    // An empty buffer yields an empty chunk without an error and without adding to the timing.
    if (frames <= 0)
        return QByteArray();
    const auto type = buffer.format().sampleType;
    if (type != platform::AudioFormat::SampleType::Float32 &&
        type != platform::AudioFormat::SampleType::Int16) {
        platform::setError(error, LXAudioCaptureError(QStringLiteral("麦克风音频样本格式暂不支持。"), 3));
        return std::nullopt;
    }
    const int channels = std::max(1, buffer.format().channelCount);
    // Once any buffer has more than one channel, this flag stays true for the rest of the
    // recording.
    if (channels > 1)
        monoDownmixUsed_ = true;
    // The scratch vector is reused across buffers and resized to the current frame count.
    monoScratch_.resize(size_t(frames));
    // A plain average without gain or clipping; saturation happens in the converter.
    if (channels == 1) {
        for (qint64 i = 0; i < frames; ++i)
            monoScratch_[size_t(i)] = sampleFromBuffer(buffer, 0, i);
    } else {
        // Averaging is done in double. For example, a stereo pair of 0.5 and -0.25 gives 0.125.
        for (qint64 i = 0; i < frames; ++i) {
            double sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += double(sampleFromBuffer(buffer, c, i));
            monoScratch_[size_t(i)] = float(sum / channels);
        }
    }
    // Capacity is counted in samples, so the byte buffer is twice as large.
    const qint64 capacity = outputCapacityForFrames(frames);
    QByteArray chunk(capacity * 2, Qt::Uninitialized);
    platform::Error conversionError;
    const qint64 produced = resampler_->convert(
        monoScratch_.data(), frames, reinterpret_cast<qint16 *>(chunk.data()), capacity, &conversionError);
    monoConvertSeconds_ += platform::monotonicSeconds() - started;
    if (produced < 0) {
        // The converter's own error is passed on when it set a domain; otherwise a generic capture
        // error with code 4 is used.
        platform::setError(error, conversionError.domain.isEmpty()
                                      ? LXAudioCaptureError(QStringLiteral("单声道重采样失败。"), 4)
                                      : conversionError);
        return std::nullopt;
    }
    // The converter may produce fewer samples than the capacity, including none.
    chunk.truncate(produced * 2);
    return chunk;
}

// The detection time is sourceSamples_ over 16 kHz. The caller has already added this chunk to
// sourceSamples_, so the time marks the chunk's end.
bool LXAudioCaptureProcessor::chunkContainsSpeech(const QByteArray &chunk) {
    const double started = platform::monotonicSeconds();
    const qint64 n = chunk.size() / 2;
    const LXAudioFrameFeatures features =
        LXAudioFrameFeaturesOfPCM16(reinterpret_cast<const qint16 *>(chunk.constData()), n);
    const double time = double(sourceSamples_) / kNormalizedRate;
    const bool hadSpeech = voiceActivityDetector_.hasDetectedSpeech();
    const double lastSpeechBefore = voiceActivityDetector_.lastSpeechTime();
    const LXRecordingProtectionAction action = voiceActivityDetector_.processAudio(
        features.rms, features.peak, features.zeroCrossingRate, double(n) / kNormalizedRate, time);
    // A chunk counts as speech when the detector has found speech and one of three things holds:
    // speech was not found before this chunk, the last speech time moved forward by more than a
    // microsecond, or the action reports that speech started.
    const bool speech =
        voiceActivityDetector_.hasDetectedSpeech() &&
        (!hadSpeech || voiceActivityDetector_.lastSpeechTime() > lastSpeechBefore + 0.000001 ||
         action == LXRecordingProtectionActionSpeechStarted);
    VADSeconds_ += platform::monotonicSeconds() - started;
    return speech;
}

bool LXAudioCaptureProcessor::appendToArchive(const QByteArray &chunk) {
    // Skipping returns true unless the archive has already failed. Chunks are ignored when
    // archiving is off or the encoder is gone.
    if (!archiveEnabled_ || archiveFailed_ || chunk.isEmpty() || !opusEncoder_)
        return !archiveFailed_;
    const double started = platform::monotonicSeconds();
    platform::Error error;
    const std::optional<QByteArray> pages = opusEncoder_->appendPCM16(chunk, &error);
    opusEncodeSeconds_ += platform::monotonicSeconds() - started;
    if (!pages) {
        failArchive(reasonOf(error, QStringLiteral("streaming_opus_encode_failed")));
        return false;
    }
    // A short write of the encoded pages gives up the live archive and keeps the file's own error
    // text as the reason.
    if (!pages->isEmpty() && opusFile_.write(*pages) != pages->size()) {
        failArchive(opusFile_.errorString());
        return false;
    }
    return true;
}

std::optional<QByteArray> LXAudioCaptureProcessor::processInputBuffer(const platform::AudioBuffer &buffer,
                                                                      const TransportHandler &handler,
                                                                      platform::Error *error) {
    // After finalizing or cancelling, buffers are ignored and an empty chunk is returned without
    // changing any counter.
    if (finalized_)
        return QByteArray();
    std::optional<QByteArray> chunk = normalizedPCM(buffer, error);
    if (!chunk)
        return std::nullopt;
    const qint64 n = chunk->size() / 2;
    // sourceSamples_ counts normalized output samples, not input frames.
    sourceSamples_ += quint64(n);
    // An empty chunk skips detection, storage, the archive and the handler.
    if (n == 0)
        return chunk;
    // Only the first speech chunk sets the time, taken from the detector's last speech time and
    // clamped to at least 0.
    if (chunkContainsSpeech(*chunk) && !speechDetected_) {
        firstSpeechDetectedAtSeconds_ = std::max(0.0, voiceActivityDetector_.lastSpeechTime());
        speechDetected_ = true;
    }
    // The in-memory copy is kept whatever happens to the archive, and the WAV is written from it.
    effectivePCM_.append(*chunk);
    // The result is not used here; a failure is held in archiveFailed_ and the reason.
    appendToArchive(*chunk);
    // Only chunks that the handler accepts count towards sentSamples_.
    if (handler && handler(*chunk))
        sentSamples_ += quint64(n);
    return chunk;
}

bool LXAudioCaptureProcessor::finalizeToWAV(const QUrl &url, platform::Error *error) {
    // A second call sets no error and returns true only when the URL is a local file that exists.
    if (finalized_)
        return url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
    // Set first, so that buffers arriving later are ignored and the destructor does not cancel.
    finalized_ = true;
    const quint64 archivedSamples = quint64(effectivePCM_.size() / 2);
    if (sentSamples_ == 0)
        sentSamples_ = archivedSamples; // nothing streamed: the whole recording is uploaded
    const double finalizeStarted = platform::monotonicSeconds();

    // The encoder is finished only while the archive is still healthy.
    if (archiveEnabled_ && !archiveFailed_ && opusEncoder_) {
        const double waitStarted = platform::monotonicSeconds();
        platform::Error finishError;
        const std::optional<QByteArray> tail = opusEncoder_->finish(&finishError);
        opusEncodeSeconds_ += platform::monotonicSeconds() - waitStarted;
        if (!tail)
            failArchive(reasonOf(finishError, QStringLiteral("streaming_opus_finalize_failed")));
        else if (!tail->isEmpty() && opusFile_.write(*tail) != tail->size())
            failArchive(opusFile_.errorString());
        // Measures the time spent in finish alone; that time was also added to the total encode
        // time above.
        opusExtraWaitSeconds_ = platform::monotonicSeconds() - waitStarted;
    }
    // A flush failure is recorded only when nothing has failed before, which keeps the earlier
    // reason.
    if (opusFile_.isOpen() && !opusFile_.flush() && !archiveFailed_)
        failArchive(opusFile_.errorString());
    closeLiveFile();
    opusEncoder_.reset();
    // A file that finished without error is still deleted if it does not check as valid Ogg Opus.
    // An existing reason is kept, and the validation reason is used only when there was none.
    if (!streamingArchivePath_.isEmpty() &&
        (archiveFailed_ || !LXOpusEncoder::isValidOggOpusFile(streamingArchivePath_))) {
        platform::removeTree(streamingArchivePath_);
        streamingArchivePath_.clear();
        archiveFailed_ = true;
        if (archiveFailureReason_.isEmpty())
            archiveFailureReason_ = QStringLiteral("streaming_ogg_validation_failed");
    }
    // This timing covers only the archive work, not the WAV write that follows.
    archiveFinalizeSeconds_ = platform::monotonicSeconds() - finalizeStarted;

    // The diagnostics are built even when writing the WAV fails.
    const bool written = LXWritePCM16WAV(effectivePCM_, url, error);
    diagnostics_ = buildDiagnostics(archivedSamples);
    return written;
}

void LXAudioCaptureProcessor::cancel() {
    // Cancelling writes no WAV and builds no diagnostics. Setting the flag makes later buffers and
    // the destructor leave the processor alone.
    discardLiveArchive();
    finalized_ = true;
}

// Durations are converted from 16 kHz samples, so 24000 samples give 1500 ms. archiveFormat is
// ogg_opus while a live file survives, pending_fallback when archiving was on but the file is
// gone, and not_saved otherwise. The first speech time is -1 when no speech was found.
QVariantMap LXAudioCaptureProcessor::buildDiagnostics(quint64 archivedSamples) const {
    const double recordedMs = double(sourceSamples_) * 1000.0 / kNormalizedRate;
    QString archiveFormat = QStringLiteral("not_saved");
    if (!streamingArchivePath_.isEmpty())
        archiveFormat = QStringLiteral("ogg_opus");
    else if (archiveEnabled_)
        archiveFormat = QStringLiteral("pending_fallback");
    QVariantMap d{
        {QStringLiteral("recordedDurationMs"), recordedMs},
        {QStringLiteral("sourcePcmDurationMs"), recordedMs},
        {QStringLiteral("trimmedLeadingSilenceMs"), 0},
        {QStringLiteral("trimmedTrailingSilenceMs"), 0},
        {QStringLiteral("sentAudioDurationMs"), double(sentSamples_) * 1000.0 / kNormalizedRate},
        {QStringLiteral("archiveAudioDurationMs"), double(archivedSamples) * 1000.0 / kNormalizedRate},
        {QStringLiteral("monoInputRequested"), false},
        {QStringLiteral("actualInputChannelCount"), quint32(inputFormat_.channelCount)},
        {QStringLiteral("capturedInputChannelCount"), quint32(inputFormat_.channelCount)},
        {QStringLiteral("asrChannelCount"), 1},
        {QStringLiteral("archiveChannelCount"), 1},
        {QStringLiteral("inputSampleRate"), inputFormat_.sampleRate},
        {QStringLiteral("normalizedSampleRate"), kNormalizedRate},
        {QStringLiteral("monoDownmixUsed"), monoDownmixUsed_},
        {QStringLiteral("monoConvertMs"), millis(monoConvertSeconds_)},
        {QStringLiteral("vadDetectMs"), millis(VADSeconds_)},
        {QStringLiteral("firstSpeechDetectedAtMs"),
         speechDetected_ ? QVariant(millis(firstSpeechDetectedAtSeconds_)) : QVariant(-1)},
        {QStringLiteral("speechDetected"), speechDetected_},
        {QStringLiteral("opusEncodeWallMs"), millis(opusEncodeSeconds_)},
        {QStringLiteral("opusEncodeExtraWaitMs"), millis(opusExtraWaitSeconds_)},
        {QStringLiteral("archiveFinalizeMs"), millis(archiveFinalizeSeconds_)},
        {QStringLiteral("archiveFormat"), archiveFormat},
        {QStringLiteral("fallbackUsed"), archiveEnabled_ && archiveFailed_ ? 1 : 0},
        {QStringLiteral("fallbackReason"), archiveFailureReason_},
    };
    // Keys from the device diagnostics replace any keys of the same name already in the map.
    d.insert(LXDefaultInputDeviceDiagnostics());
    return d;
}
