#pragma once

class QWidget;

// Whether the program's windows appear in the taskbar. There is no Dock: "regular" puts
// them in the taskbar, "accessory" keeps them out (the tray icon is the way in).
enum class LXActivationPolicy { Regular, Accessory };

void LXSetActivationPolicy(LXActivationPolicy policy);
LXActivationPolicy LXCurrentActivationPolicy();

// Sets the policy and puts every ordinary top-level window in the taskbar or out of it.
// Tool windows (the capsule) and popups keep their own state.
void LXApplyActivationPolicy(LXActivationPolicy policy);
// The current policy on one ordinary top-level window; a window about to be shown gets
// it here, since the window manager drops the state while a window is hidden.
void LXApplyActivationPolicyToWindow(QWidget &window);
