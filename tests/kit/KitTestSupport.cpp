#include "KitTestSupport.h"

#include "kit/LXCCAppearance.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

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

QImage render(QWidget *widget, double scale, QWidget::RenderFlags flags) {
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), flags);
    return image;
}

QImage renderWindow(QWidget *window, const QString &prefix, const QString &name, bool dark, double scale) {
    LXCCSetAppearanceMode(dark ? platform::AppearanceMode::Dark : platform::AppearanceMode::Light);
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

} // namespace kittest
