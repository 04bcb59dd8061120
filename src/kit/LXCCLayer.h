#pragma once

#include "kit/LXCCColor.h"

#include <QObject>

class QWidget;

// What a layer-backed view shows under its own drawing: a background and a border with
// rounded corners, in colours resolved for one appearance. The named colours they came from
// are kept beside them, so a change of appearance can resolve them again.
class LXCCViewLayer : public QObject {
    Q_OBJECT
public:
    // The view's layer, or nullptr when it has none.
    static LXCCViewLayer *of(const QWidget *view);
    // Makes the view layer-backed (once) and returns its layer.
    static LXCCViewLayer *ensure(QWidget *view);

    QColor backgroundColor;         // transparent on a new layer
    QColor borderColor = Qt::black; // a new layer's border colour, unseen at width 0
    double cornerRadius = 0;
    double borderWidth = 0;
    bool masksToBounds = false;

    LXCCColor storedFill;
    LXCCColor storedBorder;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LXCCViewLayer(QWidget *view);
};

// Layer-backs the view with a fill, corner radius and border; the colours are stored with it
// (absent ones remove the stored value) and applied for the appearance in force. The border
// width changes only when a border colour is given and the width is above 0.
void LXCCLayer(QWidget *view, const LXCCColor &fillColor, double cornerRadius, const LXCCColor &borderColor,
               double borderWidth);

// Resolves the given colours onto the view's layer; an absent colour leaves the layer's as
// it was.
void LXCCApplyLayerColorsForEffectiveAppearance(QWidget *view, const LXCCColor &fillColor,
                                                const LXCCColor &borderColor);

// Resolves the stored colours of the view and of every view below it again, depth first,
// and repaints them.
void LXCCRefreshLayerAppearance(QWidget *view);
