#pragma once

#include <QString>

namespace platform {

// Writes a new zip archive at `zipPath` (which must not exist yet) holding `folder` itself
// as its single top entry, with every folder (empty ones too) and regular file below it,
// deflated. Symbolic links and special files are left out, never followed. Files are read
// from disk while the archive is written, never held in memory whole. On failure nothing
// is left at `zipPath` and `errorText` says what went wrong.
bool writeZipArchiveOfFolder(const QString &folder, const QString &zipPath, QString *errorText = nullptr);

} // namespace platform
