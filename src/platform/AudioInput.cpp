/*
 * Chooses the microphone and delivers audio as AudioBuffer values, either live through Qt
 * Multimedia or from samples held in memory. chosenAudioInput() matches PulseAudio's default
 * source against Qt's device list. MicrophoneAudioInput opens that device as float, collects the
 * bytes the stream reports as ready and hands them on in whole buffers of kFramesPerBuffer frames.
 * SignalAudioInput slices stored float or 16-bit samples into buffers of the same size,
 * synchronously inside start().
 */
#include "platform/AudioInput.h"

#include "platform/AudioFileDecoder.h"
#include "platform/PulseDefaultSource.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>

namespace platform {

namespace {
const QString kDomain = QStringLiteral("com.quolmar.brindlecove.audio-input");

// Qt 6.4's own default is the lowest-numbered source, whatever the user chose; its
// PulseAudio backend names each input device by its source name.
QAudioDevice chosenAudioInput() {
    // Qt's device id holds the source name as UTF-8 bytes, so the comparison is made on bytes.
    if (const std::optional<QString> name = pulseDefaultSourceName()) {
        const QByteArray id = name->toUtf8();
        for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
            if (device.id() == id)
                return device;
        }
    }
    return QMediaDevices::defaultAudioInput();
}

} // namespace

std::optional<AudioInputDevice> defaultAudioInputDevice() {
    const QAudioDevice device = chosenAudioInput();
    if (device.isNull())
        return std::nullopt;
    // The preferred format is the source's own sample spec; the maximum channel count is
    // PulseAudio's limit (32) for every device.
    return AudioInputDevice{device.description(), QString::fromUtf8(device.id()),
                            device.preferredFormat().channelCount()};
}

MicrophoneAudioInput::MicrophoneAudioInput() : device_(chosenAudioInput()) {
    const QAudioFormat preferred = device_.preferredFormat();
    // Only the device's rate and channel count are kept; start() always requests interleaved
    // Float32, whatever sample type the device prefers.
    format_ = {AudioFormat::SampleType::Float32, double(preferred.sampleRate()), preferred.channelCount(),
               true};
}

MicrophoneAudioInput::~MicrophoneAudioInput() {
    stop();
}

bool MicrophoneAudioInput::start(BufferHandler handler, Error *error) {
    // A null device, or one whose preferred format has no rate or channels, cannot be opened.
    if (device_.isNull() || format_.sampleRate <= 0 || format_.channelCount <= 0) {
        setError(error, Error(kDomain, 1, QStringLiteral("没有可用的麦克风。")));
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(int(format_.sampleRate));
    format.setChannelCount(format_.channelCount);
    format.setSampleFormat(QAudioFormat::Float);
    source_ = std::make_unique<QAudioSource>(device_, format);
    handler_ = std::move(handler);
    stream_ = source_->start();
    if (!stream_ || source_->error() != QAudio::NoError) {
        setError(error, Error(kDomain, 2, QStringLiteral("无法打开麦克风。")));
        source_.reset();
        stream_ = nullptr;
        return false;
    }
    QObject::connect(stream_, &QIODevice::readyRead, stream_, [this] { deliverAvailable(); });
    // The check on error() tells a failure apart from a stop that left no error, so only a failure
    // reaches the interruption handler.
    QObject::connect(source_.get(), &QAudioSource::stateChanged, stream_, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
            reportInterruption(Error(kDomain, 3, QStringLiteral("麦克风已停止工作。")));
    });
    return true;
}

void MicrophoneAudioInput::deliverAvailable() {
    pending_ += stream_->readAll();
    // A buffer is kFramesPerBuffer float frames of every channel: 1024 frames of 2 channels is
    // 8192 bytes. Bytes past the last whole buffer stay in pending_ until the next readyRead.
    const qsizetype bufferBytes = kFramesPerBuffer * format_.channelCount * qsizetype(sizeof(float));
    qsizetype offset = 0;
    for (; pending_.size() - offset >= bufferBytes; offset += bufferBytes) {
        handler_(
            AudioBuffer::fromInterleavedFloat(reinterpret_cast<const float *>(pending_.constData() + offset),
                                              kFramesPerBuffer, format_.channelCount, format_.sampleRate));
    }
    // The delivered bytes are removed only after the loop, so the offsets into pending_ stay valid
    // while the handler runs.
    pending_.remove(0, offset);
}

void MicrophoneAudioInput::stop() {
    if (source_)
        source_->stop();
    source_.reset();
    stream_ = nullptr;
    pending_.clear();
}

SignalAudioInput::SignalAudioInput(std::vector<float> interleaved, int channels, double sampleRate)
    : format_{AudioFormat::SampleType::Float32, sampleRate, channels, true},
      floatSamples_(std::move(interleaved)) {}

std::unique_ptr<SignalAudioInput> SignalAudioInput::fromFile(const QString &path, Error *error) {
    AudioFileDecoder::OpenFailure failure;
    auto decoder = AudioFileDecoder::open(path, &failure, error);
    if (!decoder)
        return nullptr;
    QByteArray all, chunk;
    while (true) {
        if (!decoder->readChunk(chunk, error))
            return nullptr;
        if (chunk.isEmpty())
            break;
        all += chunk;
    }
    // The decoder always yields 16 kHz mono PCM16, so the input takes that format and keeps the
    // bytes as Int16 samples; halving the size drops an odd trailing byte.
    auto input = std::unique_ptr<SignalAudioInput>(new SignalAudioInput({}, 1, 16000));
    input->format_.sampleType = AudioFormat::SampleType::Int16;
    input->int16Samples_.resize(size_t(all.size() / 2));
    std::memcpy(input->int16Samples_.data(), all.constData(), input->int16Samples_.size() * sizeof(qint16));
    return input;
}

bool SignalAudioInput::start(BufferHandler handler, Error *) {
    // Clearing the flag lets a stopped input start again; stop() called from inside the handler
    // ends the loop after the current buffer.
    stopped_ = false;
    const qint64 channels = format_.channelCount;
    if (channels <= 0)
        return true; // a signal without channels has no frames to deliver
    const bool isInt16 = format_.sampleType == AudioFormat::SampleType::Int16;
    const qint64 totalFrames = qint64(isInt16 ? int16Samples_.size() : floatSamples_.size()) / channels;
    for (qint64 frame = 0; frame < totalFrames && !stopped_; frame += kFramesPerBuffer) {
        // The last buffer takes what remains, so 2500 frames give buffers of 1024, 1024 and 452.
        const qint64 frames = std::min(kFramesPerBuffer, totalFrames - frame);
        handler(isInt16 ? AudioBuffer::fromInterleavedInt16(int16Samples_.data() + frame * channels, frames,
                                                            int(channels), format_.sampleRate)
                        : AudioBuffer::fromInterleavedFloat(floatSamples_.data() + frame * channels, frames,
                                                            int(channels), format_.sampleRate));
    }
    return true;
}

} // namespace platform
