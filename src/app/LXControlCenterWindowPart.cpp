#include "app/LXControlCenterWindowPart.h"

#include "controlcenter/LXControlCenterPageIdentifier.h"
#include "controlcenter/LXControlCenterWindowController.h"

LXControlCenterWindowPart::LXControlCenterWindowPart(LXControlCenterActionTarget &target) : target_(target) {}

LXControlCenterWindowPart::~LXControlCenterWindowPart() = default;

void LXControlCenterWindowPart::showPage(const QString &page) {
    if (!controller_)
        controller_ = std::make_unique<LXControlCenterWindowController>(&target_);
    controller_->showPage(page.isEmpty() ? LXCCPageOverview : page);
}

void LXControlCenterWindowPart::showAddCustomPolishStyleEditor() {
    showPage(LXCCPagePolishStyles);
}

QWidget *LXControlCenterWindowPart::window() {
    return controller_ ? controller_->window() : nullptr;
}

void LXControlCenterWindowPart::syncPolishLevelFromPreferences() {
    if (controller_)
        controller_->syncPolishLevelFromPreferences();
}
