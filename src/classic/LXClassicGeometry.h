#pragma once

#include <QRectF>

class QWidget;

// The classic windows are laid out in frames whose origin is the parent's bottom-left
// corner, with y growing upwards. Every conversion to Qt's top-left frames goes through
// these two functions.

// The same rectangle measured from the top-left corner of a parent of that height.
QRectF LXClassicTopLeftFrame(const QRectF &bottomLeftFrame, double parentHeight);

// Places the view in its parent (at the parent's current height) by a bottom-left frame.
void LXClassicPlace(QWidget *view, const QRectF &bottomLeftFrame);
