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

// The glyph colour for the desktop's colour scheme: near-black for a light one, white for a
// dark one.
QColor LXStatusItemIconColor(bool darkScheme);
// The halo around the tray's glyph, in the other tone. Trays do not say what colour their
// panel is, and a light desktop may well have a dark panel: on a panel of the glyph's own
// tone the halo draws the bows' outline, so the icon reads on light and dark panels alike.
QColor LXStatusItemIconHaloColor(bool darkScheme);

// One square rendering of `pixels` x `pixels` (the 18-point image at that size); with a
// valid `halo`, the glyph stands on a wider stroke of that colour.
QImage LXStatusItemIconImage(int pixels, const QColor &color, const QColor &halo = QColor());

// The tray icon at the sizes trays use (16 to 64 pixels), glyph and halo for a light or a
// dark desktop. Made once per process and scheme.
QIcon LXFixedStatusItemIcon(bool darkScheme);
