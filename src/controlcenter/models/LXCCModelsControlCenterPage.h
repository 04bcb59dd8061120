#pragma once

#include <memory>

class LXControlCenterPage;
class LXControlCenterWindowController;

// The models page in the Control Center: made once by the page registry and never rebuilt.
std::unique_ptr<LXControlCenterPage> LXMakeModelsPage(LXControlCenterWindowController &controller);
