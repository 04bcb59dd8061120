#include "app/LXLoginItemSetting.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Queues.h"
#include "settings/LXSettingsKeys.h"

bool LXLaunchesAtLogin() {
    return platform::Defaults::standard().boolean(LXLaunchAtLoginEnabledDefaultsKey).value_or(false);
}

bool LXSetLaunchesAtLogin(bool enable, const platform::LoginItem &item, platform::Error *error) {
    const bool changed = enable ? item.registerItem(error) : item.unregisterItem(error);
    if (!changed)
        return false;
    platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, enable);
    return true;
}

void LXConfigureLaunchAtLogin(const platform::LoginItem &item) {
    const bool enable = LXLaunchesAtLogin();
    platform::WorkQueue::utility().async([item, enable] {
        platform::Error error;
        if (LXSetLaunchesAtLogin(enable, item, &error))
            return;
        const QString reason = error.message.isEmpty() ? QStringLiteral("unknown error") : error.message;
        platform::log(QStringLiteral("Brindlecove login item configuration failed: %1").arg(reason));
    });
}
