#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {

// The level of every recording cue, a fraction of the sound's full scale.
inline constexpr double recordingCueVolume = 0.42;

// Plays the short cue sounds that mark a recording, one at a time. Main thread only.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;

    // Stops the cue that still plays, then plays `sound` at `volume` (0 to 1).
    virtual void play(const QUrl &sound, double volume) = 0;
    // The desktop's bell, for when there is no sound to play.
    virtual void beep() = 0;

    // Plays the first of these that the program has, at the cue volume: the recording sound
    // resource, the system sound, the fallback system sound (empty names are skipped); rings
    // the bell when there is none. Returns the sound played, empty for the bell.
    QUrl playFirstAvailable(const QString &resourceName, const QString &systemSoundName,
                            const QString &fallbackSoundName);
};

// Plays through Qt Multimedia's audio output on the default output device; `bell` rings
// the desktop bell (the application passes its own, since ringing it needs the window
// system).
std::unique_ptr<CuePlayer> makeAudioOutputCuePlayer(std::function<void()> bell);

} // namespace platform
