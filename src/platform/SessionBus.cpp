/*
 * Reports whether a session D-Bus is reachable, either through its address variable or through the
 * bus socket in the runtime folder.
 */
#include "platform/SessionBus.h"

#include <QDir>
#include <QFile>

namespace platform {

bool sessionBusConfigured() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFile::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

} // namespace platform
