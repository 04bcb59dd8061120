#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// Whether the process at the other end of a connected local (Unix domain) socket runs as
// the effective user of this one, as the kernel recorded it at connect time. False when
// the kernel cannot say.
bool localSocketPeerIsCurrentUser(qintptr socketDescriptor);

// Whether `path` itself (not what a symbolic link there points to) is a local socket
// owned by the effective user.
bool pathIsLocalSocketOfCurrentUser(const QString &path);

} // namespace platform
