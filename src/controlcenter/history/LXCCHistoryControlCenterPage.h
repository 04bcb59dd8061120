#pragma once

#include <memory>

class LXCCHistoryPage;
class LXControlCenterPage;
class LXControlCenterWindowController;

// The history page in the Control Center: made once by the page registry.
std::unique_ptr<LXControlCenterPage> LXMakeHistoryPage(LXControlCenterWindowController &controller);
// The history page the controller made; null when it has none.
LXCCHistoryPage *LXControlCenterHistoryPage(const LXControlCenterWindowController &controller);
