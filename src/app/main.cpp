#include "app/LXNormalStart.h"
#include "app/LXSnapshotSwitches.h"
#include "kit/LXCCWheelGuard.h"
#include "platform/BuildInfo.h"
#include "platform/ProcessExit.h"
#include "platform/Runtime.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // The switches are compared with the command line as given, before Qt takes out the
    // options it knows.
    const QByteArrayList arguments = LXCommandLineArguments(argc, argv);
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Brindlecove"));
        QApplication::setApplicationVersion(platform::shortVersionString());
        QApplication::setDesktopFileName(platform::bundleIdentifier());
        // Owns the clipboard, desktop and queue objects; destroyed before the application.
        platform::Runtime runtime;
        // In every window, a wheel over a drop-down, stepper or slider without the focus
        // scrolls the page instead of changing the value.
        const LXCCWheelGuard wheelGuard;
        const LXSnapshotSwitch *snapshot = LXMatchingSnapshotSwitch(arguments);
        status = snapshot && snapshot->run ? LXRunSnapshotSwitch(*snapshot, arguments) : LXRunNormalStart();
    }
    // The termination ran, the queued work is done and the application object has ended.
    platform::exitSkippingLibraryTeardown(status);
}
