/*
 * Base container behaviour. The custom appearance-change event is consumed here and routed to the
 * overridable appearanceDidChange, so subclasses can extend the refresh. Its paint pass draws
 * nothing but the shadows its children cast.
 */
#include "kit/LXCCFlippedView.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCLayer.h"
#include "kit/LXCCShadow.h"

#include <QMouseEvent>
#include <QPainter>

LXCCFlippedView::LXCCFlippedView(QWidget *parent) : QWidget(parent) {}

bool LXCCFlippedView::event(QEvent *event) {
    if (event->type() == LXCCAppearanceChangeEventType()) {
        appearanceDidChange();
        // Returning true marks the custom event as handled, so QWidget never sees it.
        return true;
    }
    return QWidget::event(event);
}

void LXCCFlippedView::appearanceDidChange() {
    LXCCRefreshLayerAppearance(this);
}

void LXCCFlippedView::mousePressEvent(QMouseEvent *event) {
    LXCCClearWindowFocus(this);
    QWidget::mousePressEvent(event);
}

void LXCCFlippedView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    LXCCPaintChildShadows(this, painter);
}

void LXCCClearWindowFocus(QWidget *widget) {
    // Does nothing when no widget in the window holds the focus.
    if (QWidget *focused = widget->window()->focusWidget())
        focused->clearFocus();
}
