#include "app/LXAppParts.h"

#include "app/LXDictationSessionPart.h"
#include "app/LXManagedLocalEngines.h"
#include "platform/Defaults.h"
#include "settings/LXSettingsKeys.h"

bool LXApplicationPresence::showsApplicationInDock() {
    return platform::Defaults::standard().boolean(LXShowApplicationInDockDefaultsKey).value_or(false);
}

LXAppParts LXAppParts::standard(AppDelegate &delegate) {
    LXAppParts parts;
    parts.session = std::make_unique<LXDictationSessionPart>(delegate);
    parts.statusMenu = std::make_unique<LXStatusMenu>();
    parts.shortcuts = std::make_unique<LXShortcuts>();
    parts.presence = std::make_unique<LXApplicationPresence>();
    parts.account = std::make_unique<LXAccountIntegration>();
    parts.localEngines = std::make_unique<LXManagedLocalEngines>(delegate);
    parts.releaseStatus = std::make_unique<LXReleaseStatusCheck>();
    return parts;
}
