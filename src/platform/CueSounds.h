#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The cue sounds built into the program (made by sounds/generate_cue_sounds.cpp at build
// time): the recording sound resources by name ("cue-2-chime-start"...), and our own sounds
// for the system sound names the sound sets use ("Tink" and "Pop"). A "qrc:" URL that
// QSoundEffect plays, or an empty URL when the program has no such sound.
QUrl recordingSoundResource(const QString &resourceName);
QUrl systemSound(const QString &name);

} // namespace platform
