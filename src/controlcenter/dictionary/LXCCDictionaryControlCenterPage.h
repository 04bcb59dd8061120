#pragma once

#include <memory>

class LXControlCenterPage;
class LXControlCenterWindowController;

// The personal dictionary page in the Control Center: made once by the page registry.
std::unique_ptr<LXControlCenterPage> LXMakeDictionaryPage(LXControlCenterWindowController &controller);
