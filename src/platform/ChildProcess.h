#pragma once

#include "platform/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace platform {

// A program started directly from its path and an argument vector (never through a
// shell), watched until it ends. The program's identifier is only ever signalled while it
// has not been reaped, so a signal can never reach an unrelated program that inherited
// the number.
class ChildProcess {
public:
    struct Options {
        QString executable; // absolute path
        QStringList arguments;
        QString workingDirectory; // empty: inherited
        // "NAME=value" entries; nullopt: the program's own environment.
        std::optional<QStringList> environment;
        // Files opened for standard output and error; empty: the null device.
        QString standardOutputPath;
        QString standardErrorPath;
    };

    // Launches the program; null with an error when it cannot start (missing, not
    // executable, a folder that cannot be entered).
    static std::shared_ptr<ChildProcess> start(const Options &options, Error *error = nullptr);

    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t processIdentifier() const;
    QString executable() const;
    bool isRunning() const;
    // SIGTERM, or SIGKILL for kill(); nothing once the program has ended.
    void terminate();
    void kill();
    // Waits for the end; the exit status (128 + the signal when a signal ended it), or
    // nullopt when `milliseconds` (negative: no limit) ran out first.
    std::optional<int> waitForExit(int milliseconds = -1);
    // Called once, on a thread of its own, right after the program has ended (at once on
    // the calling thread when it already has), with the exit status.
    void setTerminationHandler(std::function<void(int)> handler);

    struct State;

private:
    explicit ChildProcess(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

} // namespace platform
