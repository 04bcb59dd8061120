#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace platform {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateDirectoryMode = 0700;

// The domain of the errors the file helpers report.
inline const QString kFilesErrorDomain = QStringLiteral("com.quolmar.brindlecove.files");

// Fills `out` with a failed system call on `path`: code `errnoValue`, message
// "<what> <path>: <the system's text>", userInfo "path". Answers false, so that a fallible
// helper can return it.
bool setFileSystemError(Error *out, const QString &what, const QString &path, int errnoValue);

// Writes every byte to the descriptor, through short writes and interruptions; false with
// errno set on failure.
bool writeAll(int fd, const char *data, qsizetype size);

// Writes the bytes to a temporary file beside `path` (atomicWriteTemporaryName), flushes
// them to disk and renames it over `path` in one step: readers see the old file or the new
// one, never a mix. The new file gets `mode`. The old file is untouched on any failure, and
// the error's userInfo[kAtomicWriteStepKey] says which step failed. Folder.h has the same
// write inside a folder held open, and the sweep of what interrupted writes leave behind.
inline const QString kAtomicWriteStepKey = QStringLiteral("step");
inline const QString kAtomicWriteStepWrite = QStringLiteral("write");     // the temporary file
inline const QString kAtomicWriteStepReplace = QStringLiteral("replace"); // the rename; code is errno

bool writeFileAtomically(const QString &path, const QByteArray &data, Error *error = nullptr,
                         mode_t mode = kPrivateFileMode);

// The temporary file of an atomic write of `fileName`: ".<fileName>.tmp-<UUID>", upper case.
QString atomicWriteTemporaryName(const QString &fileName);

// True for the names atomicWriteTemporaryName gives, and gave, for `fileName`.
bool isAtomicWriteTemporaryName(const QString &candidate, const QString &fileName);

// Creates `path` and any missing parents with `mode`. Folders that already exist keep
// their mode: the program changes only what it creates (Folder::openPrivate tightens
// the folders of its own).
bool makeDirectories(const QString &path, Error *error = nullptr, mode_t mode = kPrivateDirectoryMode);

// Sets the mode of an existing file or folder without following a symbolic link.
bool setMode(const QString &path, mode_t mode, Error *error = nullptr);

// Creates a new file that must not exist yet (no symbolic link is followed) and opens it
// for writing with `mode`.
bool createFileExclusively(const QString &path, QFile &file, Error *error = nullptr,
                           mode_t mode = kPrivateFileMode);

// Renames `source` over `destination` in one step: a file already there is replaced,
// never removed first, so the destination holds the old file or the new one. Both must be
// on the same file system.
bool replaceFile(const QString &source, const QString &destination, Error *error = nullptr);

// Removes a file or a whole folder. Symbolic links are removed themselves, never followed,
// so nothing outside `path` is touched. A missing path is not an error.
bool removeTree(const QString &path, Error *error = nullptr);

// Moves a damaged file out of the way in its own folder, as
// "<prefix>-corrupt-<local time yyyyMMdd-HHmmss-SSS>-<UUID>.json", so that nothing is ever
// written over what may be the only copy. The new path, or an empty text with the error.
QString moveDamagedFileAside(const QString &path, const QString &prefix, Error *error = nullptr);

// For tests: called after the temporary file is written and before it is renamed.
void setAtomicWriteInterruptionForTesting(std::function<void()> hook);

} // namespace platform
