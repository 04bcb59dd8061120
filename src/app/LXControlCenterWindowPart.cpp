/*
 * Holds the running application's Control Center controller. It is made only on a first request
 * that shows something. window() and syncPolishLevelFromPreferences do nothing, or return null,
 * while none exists. An empty page name opens the overview.
 */
#include "app/LXControlCenterWindowPart.h"

#include "app/LXFirstWindow.h"
#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"

LXControlCenterWindowPart::LXControlCenterWindowPart(LXControlCenterActionTarget &target) : target_(target) {}

LXControlCenterWindowPart::~LXControlCenterWindowPart() = default;

// The controller is built once, with the delegate as its action target, and every later call
// returns the same one.
LXControlCenterWindowController &LXControlCenterWindowPart::madeController() {
    if (!controller_) {
        LXControlCenterWindowController::Options options;
        options.onDeviceRecognizerUnservedLocale = [] { return LXOnDeviceRecognizerUnservedLocale(); };
        controller_ = std::make_unique<LXControlCenterWindowController>(&target_, std::move(options));
    }
    return *controller_;
}

void LXControlCenterWindowPart::showPage(const QString &page) {
    madeController().showPage(page.isEmpty() ? LXCCPageOverview : page);
}

void LXControlCenterWindowPart::showModelsField(LXModelsPageField field) {
    madeController().showModelsField(field);
}

void LXControlCenterWindowPart::showAddCustomPolishStyleEditor() {
    madeController().showAddCustomPolishStyleEditor();
}

QWidget *LXControlCenterWindowPart::window() {
    // Null until some page or editor has been shown.
    return controller_ ? controller_->window() : nullptr;
}

void LXControlCenterWindowPart::syncPolishLevelFromPreferences() {
    // Skipped while the controller has not been made.
    if (controller_)
        controller_->syncPolishLevelFromPreferences();
}
