/*
 * Builds Control Center window controllers without an action target for the preview and render
 * modes. The preview installs the main menu, shows the asked page, raises the window and runs the
 * shown-preview loop. The render lays the page out off screen and writes the window as PNG, or the
 * standalone new-style editor for the editor page. The scale is the screen's device pixel ratio,
 * at least 1. snapshotController sets dark appearance when asked and waits for the history store
 * before building.
 */
#include "app/LXControlCenterSnapshotModes.h"

#include "app/LXActivationPolicy.h"
#include "app/LXFirstWindow.h"
#include "app/LXMainMenu.h"
#include "app/LXSnapshotImage.h"
#include "app/LXSnapshotSwitches.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"
#include "controlcenter/styles/LXCCPolishStyleEditorPanel.h"
#include "controlcenter/styles/LXCCPolishStylesPage.h"
#include "kit/LXCCAppearance.h"
#include "kit/LXCCWindow.h"
#include "pipeline/LXHistoryStore.h"

#include <QApplication>
#include <QScreen>

namespace {

std::unique_ptr<LXControlCenterWindowController> snapshotController(const LXControlCenterSnapshot &snapshot,
                                                                    bool onScreen) {
    // Only dark is set; a light snapshot leaves the current appearance as it is. It is set before
    // the controller and its pages are made.
    if (snapshot.dark)
        LXCCSetAppearanceMode(platform::AppearanceMode::Dark);
    // The history store reads its file on a thread of its own; a render has no event loop to
    // hear that the load ended, so the pages are built once every stored record is there.
    LXHistoryStore::sharedStore().waitUntilLoaded();
    LXControlCenterWindowController::Options options;
    options.onScreen = onScreen;
    options.snapshotListsStoredHistory = snapshot.storedHistory;
    options.onDeviceRecognizerUnservedLocale = [] { return LXOnDeviceRecognizerUnservedLocale(); };
    return std::make_unique<LXControlCenterWindowController>(nullptr, std::move(options));
}

} // namespace

QString LXControlCenterSnapshotPage(const QString &page) {
    // An empty page gives the overview. The editor name gives the polish styles page, and the
    // editor is opened separately. Any other name, unknown ones too, is passed through unchanged.
    if (page.isEmpty())
        return LXCCPageOverview;
    if (page == LXCCPagePolishStyleEditor)
        return LXCCPagePolishStyles;
    return page;
}

int LXRunControlCenterPreview(const LXControlCenterSnapshot &snapshot) {
    // Regular policy for the on-screen preview; the render uses Accessory.
    LXSetActivationPolicy(LXActivationPolicy::Regular);
    // The menu lives until the preview loop returns.
    const std::unique_ptr<LXMainMenu> menu = LXInstallMainMenu();
    const std::unique_ptr<LXControlCenterWindowController> controller = snapshotController(snapshot, true);
    controller->showPage(LXControlCenterSnapshotPage(snapshot.page));
    if (snapshot.page == LXCCPagePolishStyleEditor)
        controller->showAddCustomPolishStyleEditor();
    controller->window()->raise();
    controller->window()->activateWindow();
    LXRunShownPreview();
    return 0;
}

int LXRenderControlCenterPreview(const char *path, const LXControlCenterSnapshot &snapshot) {
    // The path is checked before the appearance or controller is touched.
    if (!path || !*path)
        return 2;
    LXSetActivationPolicy(LXActivationPolicy::Accessory);
    const std::unique_ptr<LXControlCenterWindowController> controller = snapshotController(snapshot, false);
    // For the editor page, the controller is still built and the appearance still applied, but
    // only the editor is drawn.
    if (snapshot.page == LXCCPagePolishStyleEditor) {
        // The editor alone, for a new style, instead of the window.
        const std::unique_ptr<LXCCPolishStyleEditorPanel> editor =
            LXCCNewPolishStyleEditorWindowForVisualTesting();
        editor->setAttribute(Qt::WA_DontShowOnScreen);
        editor->show();
        const QScreen *screen = editor->screen();
        return LXWriteWidgetSnapshotPNG(
            editor.get(), screen ? std::max(1.0, screen->devicePixelRatio()) : 1.0, QString::fromUtf8(path));
    }
    controller->showPage(LXControlCenterSnapshotPage(snapshot.page));
    LXCCWindow *window = controller->window();
    // Laid out explicitly, since no event loop runs before the frame is taken.
    controller->layoutControlCenterForCurrentSize();
    const QScreen *screen = window->screen();
    // A ratio of 2 gives a PNG at twice the logical size. A ratio below 1, or no screen, gives 1.
    const double scale = screen ? std::max(1.0, screen->devicePixelRatio()) : 1.0;
    return LXWriteWidgetSnapshotPNG(window, scale, QString::fromUtf8(path));
}
