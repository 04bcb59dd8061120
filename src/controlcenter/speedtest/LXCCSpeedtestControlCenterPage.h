#pragma once

#include <memory>

class LXCCSpeedtestPage;
class LXControlCenterPage;
class LXControlCenterWindowController;

// The speed-record page in the Control Center: made once by the page registry.
std::unique_ptr<LXControlCenterPage> LXMakeSpeedtestPage(LXControlCenterWindowController &controller);
// The speed-record page the controller made; null when it has none.
LXCCSpeedtestPage *LXControlCenterSpeedtestPage(const LXControlCenterWindowController &controller);
