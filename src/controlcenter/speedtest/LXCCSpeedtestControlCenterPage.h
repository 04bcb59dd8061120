#pragma once

#include <memory>

class LXControlCenterPage;
class LXControlCenterWindowController;

// The speed-record page in the Control Center: made once by the page registry.
std::unique_ptr<LXControlCenterPage> LXMakeSpeedtestPage(LXControlCenterWindowController &controller);
