/*
 * Helpers for kit widget tests: they switch the appearance for a scope, send synthetic mouse,
 * hover, key and wheel events straight to widgets with QCoreApplication::sendEvent, paint widgets
 * into images, and measure colour contrast. No window system is involved, so a test sees each
 * event's effect as soon as the call returns. Images carry a device pixel ratio equal to the
 * scale, so positions stay in widget points while pixels grow. inkContrast reads such an image
 * back and scores its pixels with contrastRatio, which uses the sRGB relative-luminance formula.
 */
#include "KitTestSupport.h"

#include "kit/LXCCAppearance.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kittest {

AppearanceScope::AppearanceScope(platform::AppearanceMode mode)
    : m_previous(platform::applicationAppearance()) {
    LXCCSetAppearanceMode(mode);
}

AppearanceScope::~AppearanceScope() {
    LXCCSetAppearanceMode(m_previous);
}

namespace {
void mouse(QWidget *widget, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons) {
    // The changed button is LeftButton for presses and releases and none for moves; `buttons` is
    // the state after the event, so a release passes none and a move passes LeftButton, making it
    // a drag.
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}
} // namespace

void press(QWidget *widget, const QPointF &at) {
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
}

void move(QWidget *widget, const QPointF &at) {
    mouse(widget, QEvent::MouseMove, at, Qt::LeftButton);
}

void release(QWidget *widget, const QPointF &at) {
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void click(QWidget *widget, const QPointF &at) {
    press(widget, at);
    release(widget, at);
}

void enter(QWidget *widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QEnterEvent event(centre, centre, widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

void key(QWidget *widget, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void turnWheel(QWidget *window, QPoint at) {
    QWidget *under = window->childAt(at);
    if (!under)
        under = window;
    // Stops below the window itself: the first widget whose policy has every bit of WheelFocus
    // takes focus, but meeting an already focused widget first leaves focus where it is.
    for (QWidget *w = under; w && w != window; w = w->parentWidget()) {
        if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->hasFocus())
            break;
    }
    // Unlike the focus walk, this one includes the window. The delta of -120 on the vertical axis
    // is one notch towards the user. QWidget's own wheel handler ignores the event, so isAccepted
    // after sending tells whether this widget used it.
    for (QWidget *w = under; w; w = w->parentWidget()) {
        const QPointF local = w->mapFrom(window, QPointF(at));
        QWheelEvent wheel(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted() || w->isWindow())
            return;
    }
}

QImage render(QWidget *widget, double scale, QWidget::RenderFlags flags) {
    // QSize times a scale rounds each side: a 100 x 30 widget at scale 2 gives a 200 x 60 image,
    // and with the pixel ratio set the widget still paints in its 100 x 30 points.
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), flags);
    return image;
}

QImage renderWindow(QWidget *window, const QString &prefix, const QString &name, bool dark, double scale) {
    LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
    // Handles pending events so that anything posted by the appearance change is delivered before
    // painting.
    QCoreApplication::processEvents();
    const QImage image = render(window, scale, QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const QString folder = qEnvironmentVariable("BRINDLECOVE_RENDER_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(
            QStringLiteral("%1-%2-%3.png")
                .arg(prefix, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
    return image;
}

namespace {
double luminance(const QColor &colour) {
    const auto linear = [](float channel) {
        // Decodes one sRGB channel from 0 to 1 to linear light; the weights below sum to 1, so
        // white has luminance 1 and black 0.
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 added to both keeps the division finite: black against white gives 1.05 / 0.05 =
    // 21, and a colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage renderOver(QWidget *widget, const QColor &background) {
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // An opaque fill, so translucent parts of the widget blend over a real colour as they would in
    // a window, not over transparency.
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

double inkContrast(const QImage &image, const QRectF &area, const QPointF &fillPoint) {
    const double scale = image.devicePixelRatio();
    const QColor fill = image.pixelColor((fillPoint * scale).toPoint());
    // Points are scaled to pixels, rounded outwards and clipped to the image: at scale 2, a 10 x 4
    // area at (5, 3) covers pixels 10 to 29 across and 6 to 13 down.
    const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect() & image.rect();
    // Starting at 1 makes an empty area, or one showing only the fill, report the lowest possible
    // ratio.
    double best = 1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), fill));
    return best;
}

} // namespace kittest
