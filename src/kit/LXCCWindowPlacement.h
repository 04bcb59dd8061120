#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window whose frame has `size` opens within a screen's `available` area, given the
// frames of the program's windows already open there (`shown`, the latest last): centred
// when nothing is open; otherwise beside one of them, at the place nearest the centre that
// covers none; where the screen has no such place, where it covers the least of the latest
// window, then the least of the others.
QPoint LXCCOpeningPosition(const QRect &available, const QSize &size, const QList<QRect> &shown);

// Frames for windows opening together, in their opening order, side by side within
// `available`: each goes right of the ones before while the row fits the area's width, else
// below the windows of the last column while that column fits the area's height. The block
// is centred in the area, each column's windows centred in the column. Empty when the area
// is too small to hold them apart.
QList<QRect> LXCCSideBySideFrames(const QRect &available, const QList<QSize> &sizes);

// The frames of the open windows (`shown`, the latest last) and, last, of the one opening
// with `size`: the new one where LXCCOpeningPosition puts it when that covers none of the
// others; where it cannot and the open windows may move (they opened together with this one
// and stand where they were put), all of them side by side; else the open windows stay and
// the new one covers as little as it can.
QList<QRect> LXCCOpeningFrames(const QRect &available, const QList<QRect> &shown, bool shownMayMove,
                               const QSize &size);

// `available` without the strips that panels cover along its edges: a panel that reserves no
// strip of the work area (a tray host that only docks icons) still hides what opens under it.
// Each panel takes the edge it lies along: a wide one, or one touching the top or the bottom
// alone, the top or bottom strip; any other the left or right; whichever side is nearer its
// centre. A panel away from every edge, or that would leave nothing, is ignored.
QRect LXCCAreaBesidePanels(const QRect &available, const QList<QRect> &panels);

// Moves a window about to open (or just opened) to its opening frame on the screen of the
// window the program opened last, within the screen's available area (the desktop's work
// area, without its panels, LXCCAreaBesidePanels), so that windows opening together (the Control Center, the
// accessibility guide, the sign-in window on the first launch) sit side by side rather than
// stacked. Every window placed here counts for the ones placed after it while it stays
// visible; one placed moments ago that the user has not moved may be moved aside for it.
void LXCCPlaceOpeningWindow(QWidget *window);
// The same, once per window: a window opened again stays where the user left it.
void LXCCPlaceWindowOnFirstOpening(QWidget *window);
