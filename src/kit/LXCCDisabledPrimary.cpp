/*
 * Derives the switched-off fill and title of a primary button from its enabled fill, each returned
 * as an unnamed colour with separate light and dark values.
 */
#include "kit/LXCCDisabledPrimary.h"

namespace {

QColor faded(QColor color) {
    // Scales the existing alpha rather than replacing it, so a fill at 0.8 alpha ends at 0.36.
    color.setAlphaF(color.alphaF() * 0.45f);
    return color;
}

} // namespace

LXCCColor LXCCDisabledPrimaryFill(const LXCCColor &fill) {
    return LXCCColor(QString(), faded(fill.light()), faded(fill.dark()));
}

LXCCColor LXCCDisabledPrimaryTitle(const LXCCColor &fill) {
    const LXCCColor opaque = fill.withAlpha(1);
    return LXCCColor(QString(), opaque.blended(0.62, Qt::black).light(),
                     opaque.blended(0.72, Qt::white).dark());
}
