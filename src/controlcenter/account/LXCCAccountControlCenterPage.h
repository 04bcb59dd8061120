#pragma once

#include "controlcenter/LXControlCenterPage.h"

#include <memory>

// The "account" page of the Control Center window, rebuilt from the account state on every
// show and on every account change while it is current.
std::unique_ptr<LXControlCenterPage> LXMakeAccountPage(LXControlCenterWindowController &controller);
