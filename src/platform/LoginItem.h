#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

namespace platform {

// The program started when the user logs in: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<fileName> (~/.config when the variable is unset). Registering
// writes the entry atomically; unregistering removes it. The desktop decides what to run
// from the entry alone, so there is no approval step.
class LoginItem {
public:
    // The running program's own executable under "brindlecove.desktop".
    LoginItem();
    LoginItem(QString fileName, QString executable);

    QString entryPath() const;
    bool isRegistered() const;
    // Writes the entry when it is missing or names another executable.
    bool registerItem(Error *error = nullptr) const;
    // A missing entry is not an error.
    bool unregisterItem(Error *error = nullptr) const;

    // The entry's text: starts the executable, quoted as the Desktop Entry format requires.
    static QByteArray desktopEntry(const QString &executable);

private:
    QString fileName_;
    QString executable_;
};

} // namespace platform
