#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Runs a local tool once and returns its standard output; standard output and error go to
// new private files in the temporary root ("brindlecove-task-<UUID>.out" / ".err"), which
// are removed afterwards on every path. A non-zero exit status is an error of
// "BrindlecoveEngineB" whose code is the status and whose message is
// "<tool> 运行失败（退出码 <status>）。" with the tool's own complaint after a blank line.
// The run is stopped (SIGKILL) when it outlasts `timeLimitMilliseconds` or when the calling
// thread's cancel token is cancelled. Blocking.
std::optional<QByteArray> LXRunLocalTask(const QString &executable, const QStringList &arguments,
                                         const QString &workingFolder, int timeLimitMilliseconds,
                                         platform::Error *error);

// How long a tool working on that much audio may run: ten times its length and two
// minutes more.
int LXLocalTaskTimeLimitMilliseconds(double audioSeconds);
