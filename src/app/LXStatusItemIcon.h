#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>

// The tray icon: three bows opening to the left, side by side and shrinking from left to
// right, stroked in one colour on a transparent ground. Drawn by our code at every size a
// tray asks for, so it stays sharp on any panel and scale.

// The three arcs in the design space (109 x 100 units, y pointing down, centred on
// (54.5, 50)), to be stroked 7 units wide with round caps.
QPainterPath LXStatusItemIconDesignPath();

// The glyph colour for a panel: near-black on a light panel, white on a dark one.
QColor LXStatusItemIconColor(bool darkPanel);

// One square rendering of `pixels` x `pixels` (the 18-point image at that size).
QImage LXStatusItemIconImage(int pixels, const QColor &color);

// The icon at the sizes trays use (16 to 64 pixels), for a light or a dark panel. Made once
// per process and tint.
QIcon LXFixedStatusItemIcon(bool darkPanel);
