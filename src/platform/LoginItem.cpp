#include "platform/LoginItem.h"

#include "platform/Files.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

namespace platform {

namespace {

// An Exec argument inside double quotes: the quote, the backtick, the dollar sign and the
// backslash are escaped with a backslash, and a percent sign, a field code otherwise, is
// doubled.
QString quotedExecArgument(const QString &argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// A value of the string type: readers undo its escapes before anything else, the quoting of
// an Exec line included, so every backslash of that quoting is itself escaped here. Control
// characters, the other escapes, never get this far: registering refuses them.
QString escapedStringValue(const QString &value) {
    QString escaped = value;
    return escaped.replace(u'\\', QStringLiteral("\\\\"));
}

// The whole entry file is read back only to compare it; anything larger is not ours.
constexpr qint64 kLargestEntry = 64 * 1024;

} // namespace

LoginItem::LoginItem()
    : LoginItem(QStringLiteral("brindlecove.desktop"), QCoreApplication::applicationFilePath()) {}

LoginItem::LoginItem(QString fileName, QString executable)
    : fileName_(std::move(fileName)), executable_(std::move(executable)) {}

QString LoginItem::entryPath() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + fileName_;
}

bool LoginItem::isRegistered() const {
    return QFile::exists(entryPath());
}

bool LoginItem::registerItem(Error *error) const {
    // A line break would end the Exec line and start another key.
    for (const QChar c : executable_) {
        if (c.category() == QChar::Other_Control) {
            if (error)
                *error = Error(QStringLiteral("BrindlecoveLoginItem"), 1,
                               QStringLiteral("The program's path contains a control character."));
            return false;
        }
    }
    const QByteArray entry = desktopEntry(executable_);
    QFile existing(entryPath());
    if (existing.open(QIODevice::ReadOnly) && existing.size() <= kLargestEntry && existing.readAll() == entry)
        return true;
    const QString path = entryPath();
    // The autostart folder is shared with other programs' entries: it keeps the usual mode.
    if (!makeDirectories(path.section(u'/', 0, -2), error, 0755))
        return false;
    return writeFileAtomically(path, entry, error, 0644);
}

bool LoginItem::unregisterItem(Error *error) const {
    return removeTree(entryPath(), error);
}

QByteArray LoginItem::desktopEntry(const QString &executable) {
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Brindlecove\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapedStringValue(quotedExecArgument(executable)));
    return text.toUtf8();
}

} // namespace platform
