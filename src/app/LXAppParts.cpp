#include "app/LXAppParts.h"

#include "app/AppDelegate.h"
#include "app/LXDictationSessionPart.h"
#include "app/LXGlobalShortcuts.h"
#include "app/LXLoginItemSetting.h"
#include "app/LXManagedLocalEngines.h"
#include "capsule/LXHUDWindow.h"
#include "platform/Defaults.h"
#include "settings/LXSettingsKeys.h"

bool LXApplicationPresence::showsApplicationInDock() {
    return platform::Defaults::standard().boolean(LXShowApplicationInDockDefaultsKey).value_or(false);
}

void LXApplicationPresence::configureLaunchAtLogin() {
    LXConfigureLaunchAtLogin(platform::LoginItem());
}

LXAppParts LXAppParts::standard(AppDelegate &delegate) {
    LXAppParts parts;
    parts.session = std::make_unique<LXDictationSessionPart>(delegate);
    parts.statusMenu = std::make_unique<LXStatusMenu>();
    AppDelegate *shell = &delegate;
    parts.shortcuts = std::make_unique<LXGlobalShortcuts>(
        platform::GlobalHotKeys::shared(),
        LXGlobalShortcuts::Actions{[shell] { shell->parts().session->toggleRecording(); },
                                   [shell] { shell->parts().session->cancelCurrentTask(); },
                                   [shell] { return shell->parts().releaseStatus->forceUpdateRequired(); },
                                   [shell](const QString &message) {
                                       if (shell->hud())
                                           shell->hud()->showResult(message);
                                   }});
    parts.presence = std::make_unique<LXApplicationPresence>();
    parts.account = std::make_unique<LXAccountIntegration>();
    parts.localEngines = std::make_unique<LXManagedLocalEngines>(delegate);
    parts.releaseStatus = std::make_unique<LXReleaseStatusCheck>();
    return parts;
}
