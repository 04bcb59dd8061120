// A stand-in for the desktop's settings portal on the session bus: it answers Read for the
// appearance "color-scheme" with the number given as the first argument, and for each line
// read on standard input ("<number>", or "other" for an unrelated setting) it changes the
// value and announces the change. It prints "ready" once it owns its name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

class Settings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit Settings(quint32 scheme) : m_scheme(scheme) {}

    void announce(const QString &nameSpace, const QString &key, quint32 value) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }

    void setScheme(quint32 scheme) {
        m_scheme = scheme;
        announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), scheme);
    }

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key) {
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(m_scheme)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }

private:
    quint32 m_scheme;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Settings settings(argc > 1 ? QByteArray(argv[1]).toUInt() : 0);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(path, &settings, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t got = read(STDIN_FILENO, line, sizeof line - 1);
        if (got <= 0) {
            app.quit();
            return;
        }
        for (const QByteArray &command : QByteArray(line, int(got)).split('\n')) {
            if (command == "other")
                settings.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"),
                                  0);
            else if (!command.isEmpty())
                settings.setScheme(command.toUInt());
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FakeSettingsPortal.moc"
