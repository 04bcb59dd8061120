#pragma once

#include "controlcenter/features/LXCCFeaturesPageSection.h"

#include <memory>

class LXControlCenterWindowController;

// The polish comparison at the bottom of the features page: its heading, the recording card,
// one card per module and the add button. The comparison tools live as long as the page object.
std::unique_ptr<LXCCFeaturesPageSection>
LXCCMakePolishComparisonSection(LXControlCenterWindowController &controller);
