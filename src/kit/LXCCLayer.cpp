/*
 * Gives a widget a rounded background and border, drawn under its own painting. The settings are
 * held in an LXCCViewLayer object, a named direct child of the widget that filters its paint
 * events. LXCCLayer creates the layer or reuses it, stores the given colours, and resolves them
 * onto the layer's QColor fields. LXCCRefreshLayerAppearance later resolves those stored colours
 * again for the current appearance across a whole widget tree.
 */
#include "kit/LXCCLayer.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {
// The object name lets of() find the layer among the view's direct children.
const char *const layerName = "LXCCViewLayer";
} // namespace

LXCCViewLayer::LXCCViewLayer(QWidget *view) : QObject(view) {
    setObjectName(QLatin1String(layerName));
    view->installEventFilter(this);
}

LXCCViewLayer *LXCCViewLayer::of(const QWidget *view) {
    // A null view has no layer. Only direct children are searched, so a child widget's layer is
    // never mistaken for this view's.
    return view ? view->findChild<LXCCViewLayer *>(QLatin1String(layerName), Qt::FindDirectChildrenOnly)
                : nullptr;
}

LXCCViewLayer *LXCCViewLayer::ensure(QWidget *view) {
    if (LXCCViewLayer *layer = of(view))
        return layer;
    // Because the layer is looked up first, calling this repeatedly never creates a second layer
    // or filter.
    return new LXCCViewLayer(view);
}

bool LXCCViewLayer::eventFilter(QObject *watched, QEvent *event) {
    // The filter runs inside the view's paint event, before the view draws itself.
    if (event->type() != QEvent::Paint || watched != parent())
        return false;
    auto *view = static_cast<QWidget *>(watched);
    QPainter painter(view);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = view->rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    // The shape is filled first, and the view's own paintEvent draws over it afterwards.
    painter.fillPath(shape, backgroundColor);
    if (borderWidth > 0 && borderColor.alpha() > 0) {
        // A layer's border lies inside its bounds.
        const double half = borderWidth / 2;
        // For example, a 2-wide border on an 8-radius layer is stroked on a rect inset by 1 with
        // radius 7, so its outer edge meets the fill's edge.
        const double radius = qMax(0.0, cornerRadius - half);
        QPainterPath border;
        border.addRoundedRect(bounds.adjusted(half, half, -half, -half), radius, radius);
        painter.strokePath(border, QPen(borderColor, borderWidth));
    }
    // Returning false lets the view paint itself on top.
    return false;
}

void LXCCLayer(QWidget *view, const LXCCColor &fillColor, double cornerRadius, const LXCCColor &borderColor,
               double borderWidth) {
    if (!view)
        return;
    LXCCViewLayer *layer = LXCCViewLayer::ensure(view);
    layer->storedFill = fillColor;
    layer->storedBorder = borderColor;
    LXCCApplyLayerColorsForEffectiveAppearance(view, fillColor, borderColor);
    layer->cornerRadius = cornerRadius;
    layer->masksToBounds = true;
    // Without a border colour, or with a zero width, the existing border width is kept.
    if (!borderColor.isNull() && borderWidth > 0)
        layer->borderWidth = borderWidth;
    view->update();
}

void LXCCApplyLayerColorsForEffectiveAppearance(QWidget *view, const LXCCColor &fillColor,
                                                const LXCCColor &borderColor) {
    LXCCViewLayer *layer = LXCCViewLayer::of(view);
    if (!layer)
        return;
    // A null colour leaves the layer's resolved colour as it was.
    if (!fillColor.isNull())
        layer->backgroundColor = fillColor.resolved();
    if (!borderColor.isNull())
        layer->borderColor = borderColor.resolved();
}

void LXCCRefreshLayerAppearance(QWidget *view) {
    if (!view)
        return;
    if (LXCCViewLayer *layer = LXCCViewLayer::of(view))
        LXCCApplyLayerColorsForEffectiveAppearance(view, layer->storedFill, layer->storedBorder);
    view->update();
    for (QObject *child : view->children())
        if (child->isWidgetType())
            LXCCRefreshLayerAppearance(static_cast<QWidget *>(child));
}
