#pragma once

// Whether the program's windows appear in the taskbar. There is no Dock: "regular" puts
// them in the taskbar, "accessory" keeps them out (the tray icon is the way in). Windows
// read it when they are created and when it changes.
enum class LXActivationPolicy { Regular, Accessory };

void LXSetActivationPolicy(LXActivationPolicy policy);
LXActivationPolicy LXCurrentActivationPolicy();
