/*
 * Wraps LXCCModelsPage, built with the default environment, as a control center page: it builds
 * the page on request and masks the API keys when the window closes.
 */
#include "controlcenter/models/LXCCModelsControlCenterPage.h"

LXCCModelsControlCenterPage::LXCCModelsControlCenterPage(LXControlCenterWindowController &controller)
    : LXControlCenterPage(controller), page_(controller, {}) {}

QWidget *LXCCModelsControlCenterPage::buildPage() {
    return page_.modelsPage();
}

void LXCCModelsControlCenterPage::windowWillClose() {
    page_.maskKeyInputs();
}

std::unique_ptr<LXControlCenterPage> LXMakeModelsPage(LXControlCenterWindowController &controller) {
    return std::make_unique<LXCCModelsControlCenterPage>(controller);
}
