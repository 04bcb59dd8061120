#include "app/LXNormalStart.h"

#include "app/AppDelegate.h"
#include "app/LXActivationPolicy.h"
#include "app/LXMainMenu.h"
#include "platform/DisplayLoss.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int LXRunNormalStart() {
    LXSetActivationPolicy(LXActivationPolicy::Accessory);
    // A resident program: closing its last window only hides it.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<LXMainMenu> mainMenu = LXInstallMainMenu();

    platform::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &platform::TerminationSignals::terminationRequested, qApp,
                     &QCoreApplication::quit);

    AppDelegate delegate;
    // Without its display the program cannot go on; it still ends in order.
    const platform::DisplayLoss displayLoss([&delegate] { delegate.applicationWillTerminate(); });
    QMetaObject::invokeMethod(
        &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
    const int status = QApplication::exec();
    delegate.applicationWillTerminate();
    return status;
}
