// Plays cues through the program's cue player on the PulseAudio server of pulse_cue_test.sh:
// "PulseCuePlayback [--after MS] RESOURCE SYSTEM [RESOURCE SYSTEM]" plays the first cue and the
// second one (when given) MS (150) ms later; "PulseCuePlayback --times N RESOURCE SYSTEM" plays
// that cue N times, each 400 ms after the one before. Every wait starts when the cue before it
// was played, so a busy machine delays the cues but never bunches them up. It quits 1.8 s after
// the last cue, prints "bell" for the bell and, when it plays the second cue, "again after N ms"
// (since the first was handed to the cue player).

#include "platform/CuePlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList names = app.arguments().mid(1);
    int times = 1, after = 150;
    for (; names.size() > 2 && (names[0] == QLatin1String("--times") || names[0] == QLatin1String("--after"));
         names = names.mid(2))
        (names[0] == QLatin1String("--times") ? times : after) = names[1].toInt();
    if ((names.size() != 2 && names.size() != 4) || times < 1 || after < 0) {
        std::fprintf(stderr, "usage: %s [--times N] [--after MS] RESOURCE SYSTEM [RESOURCE SYSTEM]\n",
                     argv[0]);
        return 2;
    }
    const std::unique_ptr<platform::CuePlayer> player = platform::makeAudioOutputCuePlayer([] {
        std::printf("bell\n");
        std::fflush(stdout);
    });
    const auto quitLater = [&] { QTimer::singleShot(1800, &app, &QCoreApplication::quit); };
    QElapsedTimer sinceFirst;
    int played = 0;
    std::function<void()> playFirst = [&] {
        player->playFirstAvailable(names[0], names[1], QString());
        if (++played < times)
            QTimer::singleShot(400, &app, playFirst);
        else if (names.size() == 2)
            quitLater();
    };
    playFirst();
    sinceFirst.start();
    if (names.size() == 4)
        QTimer::singleShot(after, &app, [&] {
            player->playFirstAvailable(names[2], names[3], QString());
            std::printf("again after %lld ms\n", static_cast<long long>(sinceFirst.elapsed()));
            std::fflush(stdout);
            quitLater();
        });
    const int status = app.exec();
    // Qt Multimedia's PulseAudio engine is torn down at exit, where libpulse 16 may abort
    // ("io_events_please_scan == 0") in a process this short-lived; what is checked here
    // ended with the loop, so leave without running that teardown.
    std::fflush(stdout);
    std::_Exit(status);
}
