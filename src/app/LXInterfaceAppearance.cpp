/*
 * Maps the stored mode string to an appearance and applies it to the whole application; nothing is
 * written back.
 */
#include "app/LXInterfaceAppearance.h"

#include "controlcenter/features/LXCCFeaturesSettings.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "settings/LXSettingsKeys.h"

void LXApplySavedInterfaceAppearance() {
    const QString mode = platform::Defaults::standard().string(LXInterfaceAppearanceModeDefaultsKey);
    platform::setApplicationAppearance(LXCCAppearanceModeForSetting(mode));
}
