#pragma once

namespace platform {

// True when the desktop asks applications to leave out animations (the GNOME interface
// setting "enable-animations" turned off). Desktops without that setting never ask.
bool desktopPrefersReducedMotion();

} // namespace platform
