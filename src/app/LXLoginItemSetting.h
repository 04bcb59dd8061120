#pragma once

#include "platform/Error.h"
#include "platform/LoginItem.h"

// The "launchAtLoginEnabled" setting and the login item it stands for.

bool LXLaunchesAtLogin();
// Registers or unregisters the login item, then stores the setting. On failure the
// setting is unchanged and the error says why.
bool LXSetLaunchesAtLogin(bool enable, const platform::LoginItem &item, platform::Error *error);
// Brings the login item back to the stored setting off the main thread; a failure is only
// logged.
void LXConfigureLaunchAtLogin(const platform::LoginItem &item);
