#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;
class QWidget;

// A soft drop shadow as a layer casts it: the shape (in the caster's coordinates), a colour
// and opacity, a blur radius and an offset in screen terms (positive y is downwards).
struct LXCCShadowSpec {
    QColor color = Qt::black;
    double opacity = 0;
    double radius = 0;
    QPointF offset;
    QPainterPath path;

    bool isVisible() const { return opacity > 0 && !path.isEmpty(); }
};

// A view whose shadow falls outside its own bounds. A widget cannot paint there, so the
// parent paints the shadows of its children before they draw (LXCCPaintChildShadows).
class LXCCShadowCaster {
public:
    virtual ~LXCCShadowCaster() = default;
    virtual LXCCShadowSpec shadowSpec() const = 0;
};

// Paints the blurred shadow with the caster's origin at `origin` in the painter's
// coordinates. The blur is a Gaussian of standard deviation `radius`.
void LXCCPaintShadow(QPainter &painter, const LXCCShadowSpec &shadow, const QPointF &origin);

// Paints the shadows of the visible direct children of `parent` that cast one.
void LXCCPaintChildShadows(const QWidget *parent, QPainter &painter);

// Marks the area a caster's shadow covers in its parent for repainting.
void LXCCUpdateShadowArea(QWidget *caster, const LXCCShadowSpec &shadow);
