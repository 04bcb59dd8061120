#pragma once

#include "platform/Error.h"

#include <QString>

namespace platform {

// $XDG_DATA_HOME/Brindlecove, created 0700 (and tightened to 0700) on every call.
QString applicationSupportDirectory();

// $XDG_CONFIG_HOME/Brindlecove, where the settings domains live.
QString configurationDirectory();

// The user's Downloads folder (xdg-user-dirs), not created here.
QString downloadsDirectory();

// The per-user private root for temporary audio: $XDG_RUNTIME_DIR/Brindlecove, or
// Brindlecove/tmp in the user's cache folder when that variable is unset. Created 0700.
// Refused (empty result and an error) when it is a symbolic link, not a folder or owned
// by another user: on a shared machine another account must not be able to read or
// replace recordings.
QString privateTemporaryRoot(Error *error = nullptr);

// The program's installed data folder, "<prefix>/share/brindlecove" beside the folder of
// the running executable; resources that are not compiled in (the local engines' files)
// are only ever looked up here. Not created.
QString installedDataDirectory();
// Test seam: another folder in its place; an empty text restores the real one.
void setInstalledDataDirectoryForTesting(const QString &path);

} // namespace platform
