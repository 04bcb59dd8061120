#pragma once

#include "platform/Error.h"

#include <QString>

#include <sys/types.h>

namespace platform {

// Copies a regular file into a new file at `destination`, which must not exist yet; no
// symbolic link is followed at either end. The copy gets `mode`. A partial copy is removed,
// so the destination either holds the whole file or does not exist.
bool copyFileExclusively(const QString &source, const QString &destination, Error *error = nullptr,
                         mode_t mode = 0600);

} // namespace platform
