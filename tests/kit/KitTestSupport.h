#pragma once

#include "platform/Appearance.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace kittest {

// Chooses an appearance for one test and puts the previous one back afterwards.
class AppearanceScope {
public:
    explicit AppearanceScope(platform::AppearanceMode mode);
    ~AppearanceScope();
    AppearanceScope(const AppearanceScope &) = delete;
    AppearanceScope &operator=(const AppearanceScope &) = delete;

private:
    platform::AppearanceMode m_previous;
};

// Mouse and key events delivered straight to the widget, at positions in its coordinates.
void press(QWidget *widget, const QPointF &at);
void move(QWidget *widget, const QPointF &at);
void release(QWidget *widget, const QPointF &at);
void click(QWidget *widget, const QPointF &at);
void enter(QWidget *widget);
void leave(QWidget *widget);
void key(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// One notch of the wheel turned towards the user at `at` in the window, delivered as Qt
// delivers the user's wheel: the first widget under the pointer, or up its parents, whose
// focus policy takes the wheel gets the focus; then the event goes up from the widget under
// the pointer until one accepts it.
void turnWheel(QWidget *window, QPoint at);

// The widget painted into a transparent image at the given device scale.
QImage render(QWidget *widget, double scale = 1, QWidget::RenderFlags flags = QWidget::DrawChildren);

// The window with its background at twice its size in the light or dark appearance; also
// written to $BRINDLECOVE_RENDER_DIR as "<prefix>-<name>-<light|dark>.png" when that is set,
// to be looked at.
QImage renderWindow(QWidget *window, const QString &prefix, const QString &name, bool dark, double scale = 2);

// The contrast ratio of two colours (1 to 21), from their relative luminance; alpha is ignored.
double contrastRatio(const QColor &a, const QColor &b);

// The widget painted at twice its size over an opaque background colour, as it shows in a
// window; then the strongest contrast that anything drawn inside `area` (in widget points)
// has against the fill at `fillPoint`: how well a title stands out from the button's fill.
QImage renderOver(QWidget *widget, const QColor &background);
double inkContrast(const QImage &image, const QRectF &area, const QPointF &fillPoint);

} // namespace kittest
