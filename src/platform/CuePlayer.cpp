#include "platform/CuePlayer.h"

#include "platform/CueSounds.h"

#include <QSoundEffect>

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

class SoundEffectCuePlayer final : public CuePlayer {
public:
    explicit SoundEffectCuePlayer(std::function<void()> bell) : bell_(std::move(bell)) {}

    void play(const QUrl &sound, double volume) override {
        if (current_)
            current_->stop();
        // A new effect per cue, as the sound that still plays belongs to the previous one;
        // loaded samples are shared between effects.
        current_ = std::make_unique<QSoundEffect>();
        current_->setSource(sound);
        current_->setVolume(float(volume));
        current_->play();
    }

    void beep() override {
        if (bell_)
            bell_();
    }

private:
    std::function<void()> bell_;
    std::unique_ptr<QSoundEffect> current_;
};

} // namespace

std::unique_ptr<CuePlayer> makeSoundEffectCuePlayer(std::function<void()> bell) {
    return std::make_unique<SoundEffectCuePlayer>(std::move(bell));
}

} // namespace platform
