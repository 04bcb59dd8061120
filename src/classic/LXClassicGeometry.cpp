/*
 * Converts a bottom-left, y-up frame to a top-left one by measuring from the parent's height, and
 * places views by it.
 */
#include "classic/LXClassicGeometry.h"

#include "kit/LXCCGeometry.h"

#include <QWidget>

QRectF LXClassicTopLeftFrame(const QRectF &bottomLeftFrame, double parentHeight) {
    // A frame at y 10 and height 20 in a 100-high parent starts 70 from the top.
    return {bottomLeftFrame.x(), parentHeight - bottomLeftFrame.y() - bottomLeftFrame.height(),
            bottomLeftFrame.width(), bottomLeftFrame.height()};
}

void LXClassicPlace(QWidget *view, const QRectF &bottomLeftFrame) {
    // Without a parent, the height counts as 0.
    const double parentHeight = view->parentWidget() ? view->parentWidget()->height() : 0;
    LXCCSetFrame(view, LXClassicTopLeftFrame(bottomLeftFrame, parentHeight));
}
