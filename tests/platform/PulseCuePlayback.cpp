// Plays cues through the program's cue player on the PulseAudio server of pulse_cue_test.sh:
// "PulseCuePlayback RESOURCE SYSTEM [RESOURCE SYSTEM]" plays the first cue, the second one
// (when given) 150 ms later, and quits 1.8 s after the start. Prints "bell" for the bell.

#include "platform/CuePlayer.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s RESOURCE SYSTEM [RESOURCE SYSTEM]\n", argv[0]);
        return 2;
    }
    const QStringList names = app.arguments().mid(1);
    const std::unique_ptr<platform::CuePlayer> player = platform::makeSoundEffectCuePlayer([] {
        std::printf("bell\n");
        std::fflush(stdout);
    });
    player->playFirstAvailable(names[0], names[1], QString());
    if (names.size() == 4)
        QTimer::singleShot(150, &app, [&] { player->playFirstAvailable(names[2], names[3], QString()); });
    QTimer::singleShot(1800, &app, &QCoreApplication::quit);
    const int status = app.exec();
    // Qt Multimedia's PulseAudio engine is torn down at exit, where libpulse 16 may abort
    // ("io_events_please_scan == 0") in a process this short-lived; what is checked here
    // ended with the loop, so leave without running that teardown.
    std::fflush(stdout);
    std::_Exit(status);
}
