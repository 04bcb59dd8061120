/*
 * Renders the capsule's widgets into offscreen images rather than asking the window system for
 * them. LXVoiceHUDRenderImage makes a transparent image whose pixel size is the widget's point
 * size times the scale, rounded up, and draws the widget and its children into it. The peak
 * renderer uses it for the reset view, then paints that picture, widened, into an image the size
 * of the container. Only the stress helper grabs from the window.
 */
#include "capsule/LXVoiceHUDSnapshot.h"

#include "capsule/LXHUDView.h"
#include "capsule/LXHUDWindow.h"
#include "capsule/LXVoiceHUDAnimationCurves.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

QImage LXVoiceHUDRenderImage(QWidget &widget, double scale) {
    // Rounding up keeps a fractional edge from being clipped: a width of 101 points at scale 1.5
    // is 151.5, which becomes 152 pixels.
    const QSize pixels(static_cast<int>(std::ceil(widget.width() * scale)),
                       static_cast<int>(std::ceil(widget.height() * scale)));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // With the device pixel ratio set, render draws in points, and the widget's coordinates spread
    // over the larger pixel grid.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage LXVoiceHUDRenderRecordingEndPeak(LXHUDWindow &hud) {
    constexpr double scale = 2;
    LXHUDView &view = *hud.hudView();
    // The view is reset before drawing, so the picture does not depend on whatever presentation
    // the view held before.
    view.resetPresentation();
    const QImage capsule = LXVoiceHUDRenderImage(view, scale);
    QWidget &content = *hud.hudContainerView();
    QImage peak(static_cast<int>(std::ceil(content.width() * scale)),
                static_cast<int>(std::ceil(content.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    if (capsule.isNull() || peak.isNull())
        return {};
    peak.setDevicePixelRatio(scale);
    peak.fill(Qt::transparent);
    QPainter painter(&peak);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the width is stretched, and the result is centred across the container. With a
    // 200-point view, a 1.025 scale and a 240-point container, the width is 205 and x is 17.5.
    const double width = view.width() * LXVoiceHUDRecordingEndOvershootScale;
    painter.drawImage(QRectF((content.width() - width) / 2, 0, width, view.height()), capsule);
    return peak;
}

QImage LXVoiceHUDCopyWindowImageForStress(QWidget *window) {
    if (!window)
        return {};
    return window->grab().toImage();
}
