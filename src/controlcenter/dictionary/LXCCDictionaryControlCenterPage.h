#pragma once

#include <memory>

class LXCCDictionaryPage;
class LXControlCenterPage;
class LXControlCenterWindowController;

// The personal dictionary page in the Control Center: made once by the page registry.
std::unique_ptr<LXControlCenterPage> LXMakeDictionaryPage(LXControlCenterWindowController &controller);
// The dictionary page the controller made; null when it has none.
LXCCDictionaryPage *LXControlCenterDictionaryPage(const LXControlCenterWindowController &controller);
