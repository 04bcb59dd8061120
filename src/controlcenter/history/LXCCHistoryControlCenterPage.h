#pragma once

#include <memory>

class LXControlCenterPage;
class LXControlCenterWindowController;

// The history page in the Control Center: made once by the page registry.
std::unique_ptr<LXControlCenterPage> LXMakeHistoryPage(LXControlCenterWindowController &controller);
