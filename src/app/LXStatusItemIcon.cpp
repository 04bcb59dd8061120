#include "app/LXStatusItemIcon.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace {

struct Arc {
    double centreX;
    double radius;
    // Radians in the design space, turning from +x towards +y (down).
    double from;
    double to;
};

constexpr double kCentreY = 50;
constexpr Arc kArcs[] = {
    {17.386747, 26, -0.877636, 0.877636},
    {41.753789, 18, -1.095231, 1.095231},
    {64, 11, -std::numbers::pi / 2, std::numbers::pi / 2},
};

// The 18-point image holds 24/7 design units per point around the design centre.
constexpr double kDesignUnitsPerImage = 18.0 * 24.0 / 7.0;
constexpr double kStrokeWidth = 7;
// On each side of the glyph's stroke; about a pixel at the common 22-pixel tray size, and
// still a gap of background between the bows.
constexpr double kHaloWidth = 3;

double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

} // namespace

QPainterPath LXStatusItemIconDesignPath() {
    QPainterPath path;
    for (const Arc &arc : kArcs) {
        const QRectF bounds(arc.centreX - arc.radius, kCentreY - arc.radius, 2 * arc.radius, 2 * arc.radius);
        // Qt's angles turn from +x towards -y, so the design's angles change sign.
        path.arcMoveTo(bounds, -degrees(arc.from));
        path.arcTo(bounds, -degrees(arc.from), -degrees(arc.to - arc.from));
    }
    return path;
}

QColor LXStatusItemIconColor(bool darkScheme) {
    return darkScheme ? QColor(255, 255, 255) : QColor(0x1d, 0x1d, 0x1f);
}

QColor LXStatusItemIconHaloColor(bool darkScheme) {
    return LXStatusItemIconColor(!darkScheme);
}

QImage LXStatusItemIconImage(int pixels, const QColor &color, const QColor &halo) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(pixels / 2.0, pixels / 2.0);
    const double scale = pixels / kDesignUnitsPerImage;
    painter.scale(scale, scale);
    painter.translate(-54.5, -50);
    painter.setBrush(Qt::NoBrush);
    const QPainterPath bows = LXStatusItemIconDesignPath();
    if (halo.isValid()) {
        painter.setPen(QPen(halo, kStrokeWidth + 2 * kHaloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(bows);
    }
    painter.setPen(QPen(color, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(bows);
    return image;
}

QIcon LXFixedStatusItemIcon(bool darkScheme) {
    static const auto make = [](bool dark) {
        QIcon icon;
        for (int pixels : {16, 18, 22, 24, 32, 36, 44, 48, 64})
            icon.addPixmap(QPixmap::fromImage(
                LXStatusItemIconImage(pixels, LXStatusItemIconColor(dark), LXStatusItemIconHaloColor(dark))));
        return icon;
    };
    static const QIcon light = make(false);
    static const QIcon dark = make(true);
    return darkScheme ? dark : light;
}
