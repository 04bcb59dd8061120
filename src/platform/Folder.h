#pragma once

#include "platform/Error.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/stat.h>

namespace platform {

// A folder held open by its descriptor. Everything below it (listing, status, reading,
// writing, deleting) is reached relative to that descriptor and never follows a link, so
// a link planted at an entry, or a folder swapped for a link after it was checked, cannot
// lead any of these operations outside the folder.
class Folder {
public:
    enum class IfMissing { Create, Fail };

    // A folder of the program's own. A link at `path` itself is never followed; anything
    // that is not a folder of the current user is refused; the mode is forced to 0700.
    // Missing folders (parents included) are created 0700 unless `missing` is Fail, when
    // a missing folder fails with ENOENT.
    static std::optional<Folder> openPrivate(const QString &path, Error *error = nullptr,
                                             IfMissing missing = IfMissing::Create);

    // A folder the user named (an environment variable, a file the caller was given): it
    // may be reached through links and keeps its mode; missing folders are created 0700.
    static std::optional<Folder> openChosen(const QString &path, Error *error = nullptr,
                                            IfMissing missing = IfMissing::Create);

    // A folder of the program's own directly inside this one, checked like openPrivate.
    std::optional<Folder> openPrivateSubfolder(const QString &name, Error *error = nullptr,
                                               IfMissing missing = IfMissing::Create) const;

    // A folder directly inside this one, opened as it is: never followed when it is a link,
    // neither created nor changed.
    std::optional<Folder> openSubfolder(const QString &name, Error *error = nullptr) const;

    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder();

    const QString &path() const { return path_; }
    QString pathOf(const QString &name) const { return path_ + QLatin1Char('/') + name; }

    // The names of the entries, without "." and ".."; empty when the folder cannot be read.
    QStringList entryNames() const;

    // The entry's own status (a link's, not its target's); nullopt with errno when missing.
    std::optional<struct stat> entryStatus(const QString &name) const;

    // Removes a file, a link (never its target) or a folder with everything inside it.
    // A missing entry is not an error.
    bool removeEntry(const QString &name, Error *error = nullptr) const;

    // Renames an entry within this folder; no link is followed.
    bool renameEntry(const QString &from, const QString &to, Error *error = nullptr) const;

    // Reads a regular file of this folder whole. A link, a named pipe, a device or a folder
    // there is refused at once (EINVAL for "not a regular file", ELOOP for a link) and never
    // blocks; a missing file fails with ENOENT.
    std::optional<QByteArray> readRegularFile(const QString &name, Error *error = nullptr) const;

    // Appends to an existing regular file of this folder; refused like readRegularFile.
    bool appendToRegularFile(const QString &name, const QByteArray &data, Error *error = nullptr) const;

    // The atomic write of Files.h, with the temporary file and the rename inside this folder.
    bool writeFileAtomically(const QString &name, const QByteArray &data, Error *error = nullptr,
                             mode_t mode = kPrivateFileMode) const;

    // Removes what interrupted atomic writes of `name` left behind: only entries named like
    // the writer's temporary files for `name`, and none a write is still using.
    void removeStaleTemporaryFiles(const QString &name) const;

private:
    Folder(int descriptor, QString path);
    // Opens a regular file of this folder with `flags`, refusing anything else.
    int openRegularFile(const QString &name, int flags, Error *error) const;

    int descriptor_ = -1;
    QString path_;
};

} // namespace platform
