/*
 * Reads Linux's /proc to tell which program a process runs and whether the TCP listeners on a
 * local port are that process's own sockets. Links are read without resolving them. Listening
 * sockets are gathered by inode from the IPv4 and IPv6 socket tables, then matched against the
 * socket links in the process's descriptor folder.
 */
#include "platform/ProcessInspection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>

#include <unistd.h>

namespace platform {

namespace {

const QString kDeletedMark = QStringLiteral(" (deleted)");

// The target of a link, read as it is (never resolved further); empty when unreadable.
QString linkText(const QString &link) {
    // readlink writes no terminating NUL and truncates silently. A result that fills all 4096
    // bytes is therefore treated as unreadable, as are an error (-1) and an empty target.
    QByteArray buffer(4096, '\0');
    const QByteArray path = QFile::encodeName(link);
    const ssize_t length = readlink(path.constData(), buffer.data(), static_cast<size_t>(buffer.size()));
    return length > 0 && length < buffer.size() ? QFile::decodeName(buffer.left(length)) : QString();
}

// The inodes of listening sockets on the port, bound to loopback or to every address, from
// one of the kernel's socket tables ("/proc/net/tcp" or "tcp6").
void collectListeners(const QString &table, quint16 port, QSet<QByteArray> &inodes) {
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The tables print ports as four uppercase hex digits: port 8080 becomes "1F90".
    const QByteArray portText = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The first line holds the column headings.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        // After simplifying, field 1 is the local address:port, field 3 the state and field 9 the
        // socket inode.
        if (fields.size() < 10 || fields[3] != "0A") // 0A: listening
            continue;
        const QList<QByteArray> local = fields[1].split(':');
        if (local.size() != 2 || local[1] != portText)
            continue;
        const QByteArray &address = local[0];
        const bool loopbackOrAny =
            address == "0100007F" || address == "00000000" || address == "00000000000000000000000000000000" ||
            address == "00000000000000000000000001000000" || address == "0000000000000000FFFF00000100007F";
        // Listeners bound to any other address are ignored, so they never make the check fail.
        if (loopbackOrAny)
            inodes.insert(fields[9]);
    }
}

} // namespace

std::optional<QString> executablePathOfProcess(pid_t pid) {
    if (pid < 1)
        return std::nullopt;
    QString path = linkText(QStringLiteral("/proc/%1/exe").arg(pid));
    if (path.isEmpty())
        return std::nullopt;
    // A target of "/usr/bin/app (deleted)" becomes "/usr/bin/app".
    if (path.endsWith(kDeletedMark))
        path.chop(kDeletedMark.size());
    return path;
}

bool loopbackListenerBelongsToProcess(quint16 port, pid_t pid) {
    if (pid < 1)
        return false;
    QSet<QByteArray> listeners;
    collectListeners(QStringLiteral("/proc/net/tcp"), port, listeners);
    collectListeners(QStringLiteral("/proc/net/tcp6"), port, listeners);
    // With nothing listening the answer is false rather than vacuously true.
    if (listeners.isEmpty())
        return false;
    QSet<QByteArray> owned;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    // System is needed to list the descriptor entries, which are links to sockets and other
    // non-files. An unreadable folder gives an empty list, so every listener then counts as
    // foreign.
    const QStringList descriptors =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &descriptor : descriptors) {
        const QString name = linkText(folder + QLatin1Char('/') + descriptor);
        // "socket:[12345]" yields "12345": the eight-character prefix and the closing bracket are
        // cut off.
        if (name.startsWith(QLatin1String("socket:[")) && name.endsWith(QLatin1Char(']')))
            owned.insert(name.mid(8, name.size() - 9).toLatin1());
    }
    // A single listener the process does not hold, from either table, makes the whole answer
    // false.
    for (const QByteArray &inode : listeners)
        if (!owned.contains(inode))
            return false;
    return true;
}

} // namespace platform
