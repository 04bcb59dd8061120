#include "app/LXLoginItemSetting.h"

#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/Queues.h"
#include "platform/Runtime.h"
#include "settings/LXSettingsKeys.h"

namespace {

// Every change of the login item and of its setting runs here, one at a time in the order
// asked: the launch's job and a switch flipped at the same moment never interleave, so the
// file and the setting always end as the last request left them.
platform::WorkQueue &loginItemQueue() {
    return platform::Runtime::current().queue(QStringLiteral("com.quolmar.brindlecove.login-item"),
                                              platform::WorkQueue::Kind::Serial);
}

bool applyLaunchesAtLogin(bool enable, const platform::LoginItem &item, platform::Error *error) {
    const bool changed = enable ? item.registerItem(error) : item.unregisterItem(error);
    if (!changed)
        return false;
    platform::Defaults::standard().set(LXLaunchAtLoginEnabledDefaultsKey, enable);
    return true;
}

} // namespace

bool LXLaunchesAtLogin() {
    return platform::Defaults::standard().boolean(LXLaunchAtLoginEnabledDefaultsKey).value_or(false);
}

bool LXSetLaunchesAtLogin(bool enable, const platform::LoginItem &item, platform::Error *error) {
    bool succeeded = false;
    loginItemQueue().sync([&] { succeeded = applyLaunchesAtLogin(enable, item, error); });
    return succeeded;
}

void LXConfigureLaunchAtLogin(const platform::LoginItem &item) {
    loginItemQueue().async([item] {
        // Read now, not when the job was queued: a switch flipped in between has been applied
        // already, and this job must not undo it.
        const bool enable = LXLaunchesAtLogin();
        platform::Error error;
        if (applyLaunchesAtLogin(enable, item, &error))
            return;
        const QString reason = error.message.isEmpty() ? QStringLiteral("unknown error") : error.message;
        platform::log(QStringLiteral("Brindlecove login item configuration failed: %1").arg(reason));
    });
}

void LXWaitForLoginItemChanges() {
    loginItemQueue().waitUntilIdle();
}
