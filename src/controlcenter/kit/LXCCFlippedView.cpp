/*
 * Base container that turns the application's appearance-change event into a layer refresh, drops
 * window focus on a press that reaches it, and paints its children's shadows in its own paint
 * pass, which Qt runs before the children draw over it.
 */
#include "controlcenter/kit/LXCCFlippedView.h"

#include "controlcenter/kit/LXCCAppearance.h"
#include "controlcenter/kit/LXCCLayer.h"
#include "controlcenter/kit/LXCCShadow.h"

#include <QMouseEvent>
#include <QPainter>

LXCCFlippedView::LXCCFlippedView(QWidget *parent) : QWidget(parent) {}

bool LXCCFlippedView::event(QEvent *event) {
    // Returning true marks the appearance event as handled; every other event keeps QWidget's
    // handling.
    if (event->type() == LXCCAppearanceChangeEventType()) {
        appearanceDidChange();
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
    if (QWidget *focused = widget->window()->focusWidget())
        focused->clearFocus();
}
