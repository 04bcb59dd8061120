#include "app/LXNormalStart.h"
#include "app/LXSnapshotSwitches.h"
#include "platform/BuildInfo.h"
#include "platform/Runtime.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // The switches are compared with the command line as given, before Qt takes out the
    // options it knows.
    const QByteArrayList arguments = LXCommandLineArguments(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlecove"));
    QApplication::setApplicationVersion(platform::shortVersionString());
    QApplication::setDesktopFileName(platform::bundleIdentifier());
    // Owns the clipboard, desktop and queue objects; destroyed before the application.
    platform::Runtime runtime;

    if (const LXSnapshotSwitch *snapshot = LXMatchingSnapshotSwitch(arguments); snapshot && snapshot->run)
        return snapshot->run(arguments);
    return LXRunNormalStart();
}
