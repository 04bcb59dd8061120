#pragma once

#include <QProcessEnvironment>
#include <QString>

// A home for the program, in the folder `home`, with `records` records of BenchHistory.h in
// its history, kept whatever their age, and a finished setup (on-device recognition of
// English, which this build serves, raw text only, no window in the taskbar) so that the
// launch opens no Control Center. Nobody is signed in, so the sign-in window opens 1.15 s
// after the launch, as it does for a signed-out user. The program's environment: that home,
// no session bus, the log copied to standard error.
QProcessEnvironment LXBenchProgramEnvironment(const QString &home, int records = 0);
