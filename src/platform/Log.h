#pragma once

#include <QString>

#include <functional>

namespace platform {

// One English line per event to the system log (syslog, ident "brindlecove"); also to
// standard error when BRINDLECOVE_LOG_TO_STDERR is 1 at the first line. Every secret the
// program holds is replaced in it first (platform/SecretRedaction.h).
void log(const QString &line);

// Lets tests read the exact lines the program logs. The observer runs on the logging
// thread; pass an empty function to remove it.
void setLogObserver(std::function<void(const QString &)> observer);

} // namespace platform
