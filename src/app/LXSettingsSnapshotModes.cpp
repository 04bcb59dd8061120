/*
 * Runs the two developer modes for the classic settings window. The preview mode shows the window
 * as an ordinary foreground application with the main menu and hands control to the event loop.
 * The render mode lays the window out off screen and writes its rendering as a PNG. Both build the
 * window over a read-only settings store, with a new connection-test client.
 */
#include "app/LXSettingsSnapshotModes.h"

#include "app/LXActivationPolicy.h"
#include "app/LXMainMenu.h"
#include "app/LXSnapshotImage.h"
#include "app/LXSnapshotSwitches.h"
#include "classic/LXSettingsWindowController.h"
#include "ondevice/LXLocalBTranscription.h"
#include "providers/LXProviderConnectionTests.h"

#include <QApplication>
#include <QWidget>

int LXRunSettingsPreview() {
    LXSetActivationPolicy(LXActivationPolicy::Regular);
    const std::unique_ptr<LXMainMenu> menu = LXInstallMainMenu();
    // The window's engine-B test asks whether that engine's files are there.
    LXInstallLocalEngineTranscription();
    LXSettingsWindowController controller(LXClassicSettingsStore::readOnly(),
                                          std::make_shared<LXProviderConnectionTestClient>());
    QWidget *window = controller.window();
    window->show();
    window->raise();
    window->activateWindow();
    // Returns only once the event loop has ended, so the 0 below comes after the window is closed.
    LXRunShownPreview();
    return 0;
}

int LXRenderSettingsPreview(const char *path) {
    // A null or empty path ends the mode with status 2 before any window is made.
    if (!path || !*path)
        return 2;
    LXSetActivationPolicy(LXActivationPolicy::Accessory);
    LXSettingsWindowController controller(LXClassicSettingsStore::readOnly(),
                                          std::make_shared<LXProviderConnectionTestClient>());
    QWidget *window = controller.window();
    // Laid out as a shown window is, without appearing on any screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    // Delivers the events that show() queued, so the layout is done before the scale is read and
    // the window is rendered.
    QCoreApplication::sendPostedEvents();
    const double scale = window->devicePixelRatioF();
    return LXWriteWidgetSnapshotPNG(window, scale, QString::fromUtf8(path));
}
