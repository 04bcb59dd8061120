/*
 * Draws soft drop shadows that fall outside the widgets casting them. LXCCPaintShadow looks the
 * shadow up in a process-wide image cache. On a miss it fills the path into an alpha mask, blurs
 * it with three pairs of box passes, then tints it. Parents call LXCCPaintChildShadows from their
 * own paint, and LXCCUpdateShadowArea marks the part of the parent a shadow covers for repainting.
 */
#include "kit/LXCCShadow.h"

#include "kit/LXCCGeometry.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur over the alpha bytes, along rows or columns.
void boxBlur(QImage &alpha, int halfWidth, bool alongRows) {
    const int width = alpha.width();
    const int height = alpha.height();
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int window = 2 * halfWidth + 1;
    // Each line is copied out first because the blur writes in place, and the running sum must
    // subtract values from before the blur.
    std::vector<int> source(size_t(length), 0);
    // Straight through the bits: scanLine() checks for a detach on every call.
    uchar *const bits = alpha.bits();
    const qsizetype stride = alpha.bytesPerLine();
    // Alpha8 stores one byte per pixel. A row therefore starts every stride bytes with its pixels
    // 1 apart, and a column starts 1 byte apart with its pixels a stride apart.
    const qsizetype lineStep = alongRows ? stride : 1;
    const qsizetype pixelStep = alongRows ? 1 : stride;
    for (int line = 0; line < lines; ++line) {
        uchar *const first = bits + line * lineStep;
        const auto at = [&](int i) -> uchar & { return first[i * pixelStep]; };
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = at(i);
        int sum = 0;
        // Seeds the sum with the window around pixel 0. Pixels outside the line count as zero, so
        // the edges fade. With halfWidth 2, pixel 0 sums pixels 0 to 2 and divides by 5.
        for (int i = -halfWidth; i <= halfWidth; ++i)
            sum += (i >= 0 && i < length) ? source[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / window);
            const int leaving = i - halfWidth;
            const int entering = i + halfWidth + 1;
            if (leaving >= 0)
                sum -= source[size_t(leaving)];
            if (entering < length)
                sum += source[size_t(entering)];
        }
    }
}

QString cacheKey(const LXCCShadowSpec &shadow, double scale) {
    const QRectF bounds = shadow.path.boundingRect();
    size_t shape = 0;
    for (int i = 0; i < shadow.path.elementCount(); ++i) {
        const QPainterPath::Element element = shadow.path.elementAt(i);
        // Coordinates are measured from the bounds' corner, so the same shape at another position
        // reuses the image. The offset is not in the key because it only moves where the image is
        // drawn.
        shape = qHashMulti(shape, element.x - bounds.x(), element.y - bounds.y(), int(element.type));
    }
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(shape)
        .arg(shadow.radius)
        .arg(shadow.color.rgba())
        .arg(shadow.opacity)
        .arg(scale)
        .arg(bounds.width());
}

QImage renderShadow(const LXCCShadowSpec &shadow, double scale) {
    const QRectF bounds = shadow.path.boundingRect();
    const double sigma = shadow.radius * scale;
    // The pad leaves room for three standard deviations of spread; sigma 4 gives a pad of 13
    // device pixels on each side.
    const int pad = int(std::ceil(3 * sigma)) + 1;
    QImage alpha(int(std::ceil(bounds.width() * scale)) + 2 * pad,
                 int(std::ceil(bounds.height() * scale)) + 2 * pad, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(pad, pad);
        painter.scale(scale, scale);
        painter.translate(-bounds.topLeft());
        painter.fillPath(shadow.path, Qt::black);
    }
    // Three box passes come close to a Gaussian of the same spread.
    const int halfWidth = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    // Three box passes of width w have variance (w² − 1)/4, so w = √(4σ² + 1). Sigma 4 gives
    // halfWidth 4 (a window of 9). Sigma below about 0.87 rounds to 0 and skips the blur.
    if (halfWidth > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(alpha, halfWidth, true);
            boxBlur(alpha, halfWidth, false);
        }
    QImage tinted(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    QColor color = shadow.color;
    color.setAlphaF(float(color.alphaF() * shadow.opacity));
    tinted.fill(color);
    QPainter painter(&tinted);
    // DestinationIn keeps the tint and scales it by the mask's alpha, which leaves the blurred
    // shape in the shadow colour.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, alpha);
    painter.end();
    tinted.setDevicePixelRatio(scale);
    tinted.setText(QStringLiteral("pad"), QString::number(pad));
    return tinted;
}

} // namespace

void LXCCPaintShadow(QPainter &painter, const LXCCShadowSpec &shadow, const QPointF &origin) {
    if (!shadow.isVisible())
        return;
    const double scale = LXCCDeviceScale(painter);
    static QCache<QString, QImage> cache(64 * 1024 * 1024);
    const QString key = cacheKey(shadow, scale);
    QImage *image = cache.object(key);
    if (!image) {
        image = new QImage(renderShadow(shadow, scale));
        // The cost is the byte size, clamped to the 64 MiB limit so QCache keeps even a larger
        // image rather than deleting it at once.
        cache.insert(key, image, int(qMin<qsizetype>(image->sizeInBytes(), 64 * 1024 * 1024)));
        // Looking the key up again means only a pointer the cache still holds is used after
        // insertion.
        image = cache.object(key);
        if (!image)
            return;
    }
    const double pad = image->text(QStringLiteral("pad")).toDouble() / scale;
    // Moves the image's corner back by the pad, now in logical units, so the unblurred shape lands
    // at origin plus offset.
    const QPointF topLeft = origin + shadow.offset + shadow.path.boundingRect().topLeft() - QPointF(pad, pad);
    painter.drawImage(topLeft, *image);
}

void LXCCPaintChildShadows(const QWidget *parent, QPainter &painter) {
    for (QObject *child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto *widget = static_cast<QWidget *>(child);
        // dynamic_cast is needed because LXCCShadowCaster is a separate base, not a QObject.
        // Shadows are painted in child-list order.
        auto *caster = dynamic_cast<const LXCCShadowCaster *>(widget);
        if (caster && !widget->isHidden())
            LXCCPaintShadow(painter, caster->shadowSpec(), widget->pos());
    }
}

void LXCCUpdateShadowArea(QWidget *caster, const LXCCShadowSpec &shadow) {
    QWidget *parent = caster->parentWidget();
    if (!parent || !shadow.isVisible())
        return;
    // Widens the shape by three radii plus a margin, matching the 3-sigma pad used when rendering;
    // toAlignedRect rounds outward.
    const double reach = 3 * shadow.radius + 2;
    const QRectF area = shadow.path.boundingRect()
                            .translated(caster->pos() + shadow.offset)
                            .adjusted(-reach, -reach, reach, reach);
    parent->update(area.toAlignedRect());
}
