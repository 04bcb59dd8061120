#pragma once

#include "kit/LXCCFlippedView.h"

#include <QWidget>

// The Control Center window. Its translucent panes are painted over an opaque base of the
// current appearance, so what the window shows never depends on what lies behind it. When
// the keyboard focus moves inside it, the old and the new focus widget are repainted with
// their two nearest containers, so borders drawn from "who has the focus" follow it.
class LXCCWindow : public QWidget {
    Q_OBJECT
public:
    explicit LXCCWindow(QWidget *parent = nullptr);
    ~LXCCWindow() override;

    // The opaque colour under everything, per appearance.
    static QColor baseColor(bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void focusMoved(QWidget *old, QWidget *now);
};

// The sidebar and content panes: a flipped container whose empty space ends text editing.
class LXCCBackdropView : public LXCCFlippedView {
    Q_OBJECT
public:
    using LXCCFlippedView::LXCCFlippedView;
};

// Asks for a blur of what lies behind the window. No X11 window manager offers one to an
// application, so the answer is always "not applied"; nothing is looked up.
bool LXCCApplyWindowBackgroundBlur(QWidget *window, double radiusPoints);

// Repaints the widget that holds (or held) the focus and its two nearest containers.
void LXCCMarkResponderRegionForDisplay(QWidget *responder);
