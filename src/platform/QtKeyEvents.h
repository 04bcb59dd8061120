#pragma once

#include "platform/KeyCodes.h"

#include <optional>

class QKeyEvent;

namespace platform {

// X11: the key event of a key press or release that Qt delivered to one of our windows. The
// key is read as on the unshifted level of the X keyboard map (so Shift+1 is the 1 key, as a
// global shortcut sees it), the modifiers from the event's X state. Without the X keyboard
// map (another window system, or a window that is never mapped) the keysym the event carries
// is used as it is. Absent for events without an X keysym and for keys the stored numbering
// has no code for.
std::optional<KeyEvent> keyEventFromQt(const QKeyEvent &event);

} // namespace platform
