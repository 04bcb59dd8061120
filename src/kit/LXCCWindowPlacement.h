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

// Moves a window about to open (or just opened) to its opening position on the screen of
// the window the program opened last, so that windows opening together (the Control
// Center, the accessibility guide, the sign-in window on the first launch) sit side by side
// rather than stacked. Every window placed here counts for the ones placed after it while
// it stays visible.
void LXCCPlaceOpeningWindow(QWidget *window);
// The same, once per window: a window opened again stays where the user left it.
void LXCCPlaceWindowOnFirstOpening(QWidget *window);
