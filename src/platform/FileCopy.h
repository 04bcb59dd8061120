#pragma once

#include "platform/Files.h"

#include <QString>

namespace platform {

// Copies a regular file into a new file at `destination`, which must not exist yet; no
// symbolic link is followed at either end. The copy gets `mode`. A partial copy is removed,
// so the destination either holds the whole file or does not exist.
bool copyFileExclusively(const QString &source, const QString &destination, Error *error = nullptr,
                         mode_t mode = kPrivateFileMode);

} // namespace platform
