#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <span>

// A developer switch that shows one window in isolation or renders it to a PNG file and
// exits. `run` receives the whole command line (program path first) and returns the exit
// status; a switch whose window does not exist yet has no `run` and starts the
// application like any unknown argument. A switch with an `option` also takes that word as
// its last argument, beyond the counts.
struct LXSnapshotSwitch {
    const char *name;
    int minimumArgumentCount;
    int maximumArgumentCount;
    int (*run)(const QByteArrayList &arguments);
    const char *option = nullptr;
};

// The Control Center switches' option: the history page lists the stored records.
inline constexpr char LXSnapshotStoredHistoryOption[] = "--with-history";

// Every switch in the order `main` tests them; counts include the program path.
std::span<const LXSnapshotSwitch> LXSnapshotSwitches();

// The command line as the process received it, before Qt takes out its own options.
QByteArrayList LXCommandLineArguments(int argc, char *argv[]);

// The switch that the first argument names byte for byte, given with an argument count
// that the switch accepts (its option, when last, not counted); none otherwise.
const LXSnapshotSwitch *LXMatchingSnapshotSwitch(const QByteArrayList &arguments);

// Runs the switch's mode with the user's data out of its reach for the rest of the
// process: settings and keys change in memory only and the stores open read-only, so a
// snapshot shows what is stored and leaves every file as it found it.
int LXRunSnapshotSwitch(const LXSnapshotSwitch &snapshot, const QByteArrayList &arguments);

// Runs the event loop of a preview whose window was made and shown, until the window is
// closed. Once the loop runs, the log says "Brindlecove preview shown": the window has read
// what it shows by then, so a script can look at it or end it without guessing a delay.
void LXRunShownPreview();
