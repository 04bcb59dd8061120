#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace platform {

// The cue sounds built into the program (made by sounds/generate_cue_sounds.cpp at build
// time): the recording sound resources by name ("cue-2-chime-start"...), and our own sounds
// for the system sound names the sound sets use ("Tink" and "Pop"). A "qrc:" URL of a PCM
// WAV file, or an empty URL when the program has no such sound.
QUrl recordingSoundResource(const QString &resourceName);
QUrl systemSound(const QString &name);

// A cue's samples as they go to the audio output.
struct CueSound {
    QAudioFormat format;
    QByteArray samples;
};

// The samples of one of those sounds: a 16-bit PCM WAV read chunk by chunk. Nothing for
// another URL, another encoding or a damaged file.
std::optional<CueSound> readCueSound(const QUrl &sound);

} // namespace platform
