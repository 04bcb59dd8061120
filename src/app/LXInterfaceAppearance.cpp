#include "app/LXInterfaceAppearance.h"

#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "settings/LXSettingsKeys.h"

void LXApplySavedInterfaceAppearance() {
    const QString mode = platform::Defaults::standard().string(LXInterfaceAppearanceModeDefaultsKey);
    if (mode == QStringLiteral("light"))
        platform::setApplicationAppearance(platform::AppearanceMode::Light);
    else if (mode == QStringLiteral("dark"))
        platform::setApplicationAppearance(platform::AppearanceMode::Dark);
    else
        platform::setApplicationAppearance(platform::AppearanceMode::System);
}
