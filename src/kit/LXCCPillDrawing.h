#pragma once

#include "kit/LXCCColor.h"

#include <QFont>
#include <QStringList>

class QPainter;

// The look shared by the pill-shaped segmented controls.
struct LXCCPillStyle {
    LXCCColor track;
    LXCCColor selection;
    LXCCColor selectionText; // the chosen segment's label, on the selection
    LXCCColor divider;
    double dividerLength = 0;
};

// Track, selected segment, dividers (snapped to the painter's device pixels), border and the
// labels: the chosen one in the style's selection text, the others in primary text.
void LXCCDrawPill(QPainter &painter, const QRectF &bounds, const QStringList &labels, int selected,
                  const LXCCPillStyle &style, const QFont &font);

// The rectangle of segment `index`'s label: 4 points in from each side of the segment, one
// line high, centred vertically.
QRectF LXCCPillLabelRect(const QRectF &bounds, int count, int index, const QFont &font);
