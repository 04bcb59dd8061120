#pragma once

#include "platform/Error.h"
#include "platform/LoginItem.h"

// The "launchAtLoginEnabled" setting and the login item it stands for.

// Every change below runs on one serial queue, in the order asked, the file change and the
// setting together.

bool LXLaunchesAtLogin();
// Registers or unregisters the login item, then stores the setting, and waits for it. On
// failure the setting is unchanged and the error says why.
bool LXSetLaunchesAtLogin(bool enable, const platform::LoginItem &item, platform::Error *error);
// Brings the login item back to the stored setting off the main thread, reading the setting
// when the job runs; a failure is only logged.
void LXConfigureLaunchAtLogin(const platform::LoginItem &item);
// Waits until every change asked for so far is done.
void LXWaitForLoginItemChanges();
