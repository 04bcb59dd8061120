/*
 * Checks whether a local socket, through its connected peer or its file entry, belongs to this
 * process's effective user; any failing system call answers false.
 */
#include "platform/LocalPeer.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool localSocketPeerIsCurrentUser(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // A short answer would leave the zeroed uid in place, which would match a process running as
    // root.
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
            0 ||
        length != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

bool pathIsLocalSocketOfCurrentUser(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == ::geteuid();
}

} // namespace platform
