#include "platform/CuePlayer.h"

#include "platform/CueSounds.h"

#include <QSoundEffect>

#include <map>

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
        // One effect per sound, kept: Qt Multimedia keeps something of every effect made, so
        // an effect per cue would grow with every dictation. A program plays a handful of
        // sounds; should the user pick many in one run, the kept ones start over.
        auto kept = effects_.find(sound);
        if (kept == effects_.end()) {
            if (effects_.size() >= kMostKeptSounds)
                effects_.clear();
            auto effect = std::make_unique<QSoundEffect>();
            effect->setSource(sound);
            kept = effects_.emplace(sound, std::move(effect)).first;
        }
        current_ = kept->second.get();
        current_->setVolume(float(volume));
        current_->play();
    }

    void beep() override {
        if (bell_)
            bell_();
    }

private:
    static constexpr std::size_t kMostKeptSounds = 8;
    std::function<void()> bell_;
    std::map<QUrl, std::unique_ptr<QSoundEffect>> effects_;
    QSoundEffect *current_ = nullptr;
};

} // namespace

std::unique_ptr<CuePlayer> makeSoundEffectCuePlayer(std::function<void()> bell) {
    return std::make_unique<SoundEffectCuePlayer>(std::move(bell));
}

} // namespace platform
