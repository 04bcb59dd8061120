#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform {

// The path of the program a process runs, as the system reports it ("/proc/PID/exe"),
// with the " (deleted)" mark of a replaced or removed file taken off; nullopt when the
// process does not exist or is not ours to inspect.
std::optional<QString> executablePathOfProcess(pid_t pid);

// Whether the TCP sockets listening on the port of the loopback or any address all
// belong to the process: each one's inode is among the process's open descriptors. False
// when nothing listens there, so nothing is sent to a listener that cannot be vouched for.
bool loopbackListenerBelongsToProcess(quint16 port, pid_t pid);

} // namespace platform
