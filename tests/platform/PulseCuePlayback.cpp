// Plays cues through the program's cue player on the PulseAudio server of pulse_cue_test.sh:
// "PulseCuePlayback RESOURCE SYSTEM [RESOURCE SYSTEM]" plays the first cue, the second one
// (when given) 150 ms later, and quits 1.8 s after the start; "PulseCuePlayback --times N
// RESOURCE SYSTEM" plays that cue N times, 400 ms apart, and quits 1 s after the last.
// Prints "bell" for the bell.

#include "platform/CuePlayer.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList names = app.arguments().mid(1);
    int times = 1;
    if (names.size() == 4 && names[0] == QLatin1String("--times")) {
        times = names[1].toInt();
        names = names.mid(2);
    }
    if ((names.size() != 2 && names.size() != 4) || times < 1) {
        std::fprintf(stderr, "usage: %s [--times N] RESOURCE SYSTEM [RESOURCE SYSTEM]\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<platform::CuePlayer> player = platform::makeAudioOutputCuePlayer([] {
        std::printf("bell\n");
        std::fflush(stdout);
    });
    const auto playFirst = [&] { player->playFirstAvailable(names[0], names[1], QString()); };
    playFirst();
    int played = 1;
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, &app, [&] {
        playFirst();
        if (++played == times)
            again.stop();
    });
    if (times > 1)
        again.start(400);
    if (names.size() == 4)
        QTimer::singleShot(150, &app, [&] { player->playFirstAvailable(names[2], names[3], QString()); });
    QTimer::singleShot(times > 1 ? 400 * (times - 1) + 1000 : 1800, &app, &QCoreApplication::quit);
    const int status = app.exec();
    // Qt Multimedia's PulseAudio engine is torn down at exit, where libpulse 16 may abort
    // ("io_events_please_scan == 0") in a process this short-lived; what is checked here
    // ended with the loop, so leave without running that teardown.
    std::fflush(stdout);
    std::_Exit(status);
}
