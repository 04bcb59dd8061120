#include "platform/CuePlayer.h"

#include "platform/CueSounds.h"

#include <QAudioSink>
#include <QBuffer>

namespace platform {

QUrl CuePlayer::playFirstAvailable(const QString &resourceName, const QString &systemSoundName,
                                   const QString &fallbackSoundName) {
    QUrl sound = recordingSoundResource(resourceName);
    if (sound.isEmpty())
        sound = systemSound(systemSoundName);
    if (sound.isEmpty())
        sound = systemSound(fallbackSoundName);
    if (sound.isEmpty())
        beep();
    else
        play(sound, recordingCueVolume);
    return sound;
}

namespace {

// What the output buffers ahead of the speaker. Asked for again at every start: Qt 6.4's
// PulseAudio output otherwise asks for the latency its previous stream was granted, which
// the server grants shorter each time, until after some ten cues the buffer is smaller than
// one write and the output never writes again: every later cue would be silent.
constexpr int kBufferedMilliseconds = 100;

class SinkCuePlayer final : public CuePlayer {
public:
    explicit SinkCuePlayer(std::function<void()> bell) : bell_(std::move(bell)) {}

    ~SinkCuePlayer() override { retireSink(); }

    void play(const QUrl &sound, double volume) override {
        // Read at every cue: some tens of kilobytes built into the program.
        const std::optional<CueSound> cue = readCueSound(sound);
        if (!cue)
            return;
        if (sink_)
            sink_->stop();
        if (sink_ && sink_->format() != cue->format)
            retireSink();
        if (!sink_) {
            sink_ = std::make_unique<QAudioSink>(cue->format);
            // A cue played to its end gives back its stream (and the output's 4 MB ring)
            // instead of keeping them until the next cue. An underrun in the middle is not
            // the end.
            QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(),
                             [this](QAudio::State state) {
                                 if (state == QAudio::IdleState && samples_.atEnd())
                                     sink_->stop();
                             });
        }
        samples_.close();
        samples_.setData(cue->samples);
        samples_.open(QIODevice::ReadOnly);
        sink_->setBufferSize(cue->format.bytesForDuration(kBufferedMilliseconds * 1000));
        sink_->setVolume(float(volume));
        sink_->start(&samples_);
    }

    void beep() override {
        if (bell_)
            bell_();
    }

private:
    // The output's own end runs the event loop, so it ends from the loop, not inside a call.
    void retireSink() {
        if (!sink_)
            return;
        sink_->stop();
        sink_->disconnect();
        sink_.release()->deleteLater();
    }

    std::function<void()> bell_;
    QBuffer samples_;
    std::unique_ptr<QAudioSink> sink_;
};

} // namespace

std::unique_ptr<CuePlayer> makeAudioOutputCuePlayer(std::function<void()> bell) {
    return std::make_unique<SinkCuePlayer>(std::move(bell));
}

} // namespace platform
