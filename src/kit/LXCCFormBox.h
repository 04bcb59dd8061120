#pragma once

#include <QRectF>

class QPainter;

// The one look of text-entry boxes and form controls: the bounds inset by 0.5 point as a
// rounded rectangle of radius 9 in the inset colour, stroked with the accent at 1.2 points
// while the control holds the keyboard focus, else with the strong border at 0.5 point.
void LXCCDrawFormBox(QPainter &painter, const QRectF &bounds, bool focused);
