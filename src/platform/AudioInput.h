#pragma once

#include "platform/AudioBuffer.h"
#include "platform/Error.h"

#include <QAudioDevice>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAudioSource;
class QIODevice;

namespace platform {

struct AudioInputDevice {
    QString name;
    QString uniqueId;
    int channelCount = 0;
};

// The system's default microphone, when there is one: the source the user chose as
// PulseAudio's default, or Qt's own default when PulseAudio does not answer or Qt does not
// list that source.
std::optional<AudioInputDevice> defaultAudioInputDevice();

// A source of microphone buffers in its own device format, 1024 frames each (the last
// one may be shorter).
class AudioInput {
public:
    using BufferHandler = std::function<void(const AudioBuffer &)>;
    static constexpr qint64 kFramesPerBuffer = 1024;

    virtual ~AudioInput() = default;
    virtual AudioFormat format() const = 0;
    // Begins delivering buffers to `handler`; false with an error when capture cannot start.
    virtual bool start(BufferHandler handler, Error *error = nullptr) = 0;
    // No buffer is delivered after this returns.
    virtual void stop() = 0;

    // Called on the delivering thread when the capture ends without stop(), for instance
    // because the device went away. Set it before start().
    void setInterruptionHandler(std::function<void(const Error &)> handler) {
        interruptionHandler_ = std::move(handler);
    }

protected:
    void reportInterruption(const Error &error) const {
        if (interruptionHandler_)
            interruptionHandler_(error);
    }

private:
    std::function<void(const Error &)> interruptionHandler_;
};

// The default microphone (as defaultAudioInputDevice() chooses it when constructed)
// through Qt Multimedia, as 32-bit float at the device's own rate and channel count.
// Buffers arrive on the thread that started it, from its event loop.
class MicrophoneAudioInput : public AudioInput {
public:
    MicrophoneAudioInput();
    ~MicrophoneAudioInput() override;
    AudioFormat format() const override { return format_; }
    bool start(BufferHandler handler, Error *error = nullptr) override;
    void stop() override;

private:
    void deliverAvailable();

    QAudioDevice device_;
    AudioFormat format_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice *stream_ = nullptr;
    BufferHandler handler_;
    QByteArray pending_;
};

// A source fed from a generated signal or a file, for tests: start() delivers every
// buffer at once, in order, on the calling thread.
class SignalAudioInput : public AudioInput {
public:
    // Interleaved float samples of `channels` channels at `sampleRate`.
    SignalAudioInput(std::vector<float> interleaved, int channels, double sampleRate);
    // The first audio track of a media file, as 16 kHz mono 16-bit buffers; null with an
    // error when the file cannot be decoded.
    static std::unique_ptr<SignalAudioInput> fromFile(const QString &path, Error *error = nullptr);

    AudioFormat format() const override { return format_; }
    bool start(BufferHandler handler, Error *error = nullptr) override;
    void stop() override { stopped_ = true; }

private:
    AudioFormat format_;
    std::vector<float> floatSamples_;
    std::vector<qint16> int16Samples_;
    bool stopped_ = false;
};

} // namespace platform
