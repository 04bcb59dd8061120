/*
 * Zips a folder with libzip. The public function checks the folder, opens a new archive
 * exclusively, adds the top folder entry and then its contents through a recursive helper, and
 * commits only on a successful close. Any failure discards the open archive, so no partial file is
 * left, and it reports libzip's message in the caller's text.
 */
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace platform {

namespace {

QString zipErrorText(zip_error_t *error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString archiveErrorText(zip_t *archive) {
    return zipErrorText(zip_get_error(archive));
}

// Adds the folder's entries below `entryPrefix` ("<top>/..."), depth first in name order so
// that the same folder always gives the same archive.
bool addFolderContents(zip_t *archive, const QString &folder, const QString &entryPrefix,
                       QString *errorText) {
    // The Hidden and System flags bring in dot files and special files. The isFile test below then
    // drops the special ones.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Links are skipped before isDir is tested, because isDir follows links and would recurse
        // into their targets.
        if (entry.isSymLink())
            continue;
        const QString name = entryPrefix + entry.fileName();
        const QByteArray encodedName = name.toUtf8();
        if (entry.isDir()) {
            if (zip_dir_add(archive, encodedName.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                *errorText = archiveErrorText(archive);
                return false;
            }
            if (!addFolderContents(archive, entry.filePath(), name + QLatin1Char('/'), errorText))
                return false;
            continue;
        }
        if (!entry.isFile())
            continue;
        const QByteArray path = QFile::encodeName(entry.filePath());
        // Start 0 and length -1 cover the whole file, which libzip reads when the archive is
        // closed.
        zip_source_t *source = zip_source_file(archive, path.constData(), 0, -1);
        if (!source) {
            *errorText = archiveErrorText(archive);
            return false;
        }
        if (zip_file_add(archive, encodedName.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            *errorText = archiveErrorText(archive);
            // After a failed add the source still belongs to the caller, so it is freed here;
            // after a successful add the archive owns it.
            zip_source_free(source);
            return false;
        }
    }
    return true;
}

} // namespace

bool writeZipArchiveOfFolder(const QString &folder, const QString &zipPath, QString *errorText) {
    QString ignored;
    // Callers may pass null; the text then goes to a local that is dropped.
    QString &text = errorText ? *errorText : ignored;
    const QFileInfo top(folder);
    if (!top.isDir() || top.isSymLink()) {
        text = QStringLiteral("not a folder: %1").arg(folder);
        return false;
    }
    int openError = 0;
    const QByteArray encodedZipPath = QFile::encodeName(zipPath);
    // ZIP_EXCL makes the open fail when zipPath already exists, so an existing file is never
    // overwritten.
    zip_t *archive = zip_open(encodedZipPath.constData(), ZIP_CREATE | ZIP_EXCL, &openError);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        text = zipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    const QString topName = top.fileName();
    if (zip_dir_add(archive, topName.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0 ||
        !addFolderContents(archive, top.filePath(), topName + QLatin1Char('/'), &text)) {
        // addFolderContents fills text itself. A failed top entry leaves text empty, so libzip's
        // current error is used instead.
        if (text.isEmpty())
            text = archiveErrorText(archive);
        zip_discard(archive);
        return false;
    }
    // The archive is written here: libzip builds it in a temporary file beside `zipPath`
    // and renames it into place only once complete, removing it on failure.
    if (zip_close(archive) < 0) {
        // A failed close leaves the archive open, so it still needs zip_discard.
        text = archiveErrorText(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace platform
