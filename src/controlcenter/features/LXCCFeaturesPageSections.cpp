#include "controlcenter/features/LXCCFeaturesPageSection.h"

std::vector<std::unique_ptr<LXCCFeaturesPageSection>>
LXCCMakeFeaturesPageSections(LXControlCenterWindowController &controller) {
    (void)controller;
    return {};
}
