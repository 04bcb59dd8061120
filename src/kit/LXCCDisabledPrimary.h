#pragma once

#include "kit/LXCCColor.h"

// How a primary (filled) button looks while it is switched off, in every window: its fill
// fades to 45 % and loses its shadow, so it reads as off, and its title takes a deep (light)
// or pale (dark) shade of the fill, so it stays legible on that faded fill. Grey or white on
// the faded fill is hard to read.
LXCCColor LXCCDisabledPrimaryFill(const LXCCColor &fill);
LXCCColor LXCCDisabledPrimaryTitle(const LXCCColor &fill);
