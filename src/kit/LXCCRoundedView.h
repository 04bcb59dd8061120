#pragma once

#include "kit/LXCCColor.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCShadow.h"

class QPainter;

// A drawn card: a rounded shape with a fill, an optional border and an optional soft drop
// shadow. The colour, radius and width setters only store; callers set them before the view
// is shown or repaint it themselves. The shadow is drawn by the parent (see LXCCShadowCaster).
class LXCCRoundedView : public LXCCFlippedView, public LXCCShadowCaster {
    Q_OBJECT
public:
    explicit LXCCRoundedView(QWidget *parent = nullptr);

    LXCCColor fillColor() const { return m_fillColor; }
    void setFillColor(const LXCCColor &color) { m_fillColor = color; }
    LXCCColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const LXCCColor &color) { m_strokeColor = color; }
    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width) { m_strokeWidth = width; }
    bool elevated() const { return m_elevated; }
    void setElevated(bool elevated);

    // The shadow as it is now: elevation, size, radius and appearance.
    LXCCShadowSpec shadowSpec() const override;

protected:
    void appearanceDidChange() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateElevation(const LXCCShadowSpec &before);

    LXCCColor m_fillColor;
    LXCCColor m_strokeColor;
    double m_radius = 0;
    double m_strokeWidth = 0;
    bool m_elevated = false;
};

// Clips the painter of a view that lies inside a card to the inside of that card's rounded
// border (the nearest enclosing LXCCRoundedView), so what the view fills never shows past the
// card's corners or over its border. Without such a card nothing changes.
void LXCCClipToEnclosingCard(QPainter &painter, const QWidget *view);
