/*
 * Builds the features page's list of sections in page order; the list holds one section, the
 * polish comparison, made for the given controller.
 */
#include "controlcenter/features/LXCCFeaturesPageSection.h"
#include "controlcenter/features/LXCCPolishComparisonSection.h"

std::vector<std::unique_ptr<LXCCFeaturesPageSection>>
LXCCMakeFeaturesPageSections(LXControlCenterWindowController &controller) {
    std::vector<std::unique_ptr<LXCCFeaturesPageSection>> sections;
    sections.push_back(LXCCMakePolishComparisonSection(controller));
    return sections;
}
