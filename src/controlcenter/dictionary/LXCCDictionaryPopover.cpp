/*
 * A frameless popup panel whose size is fixed by its content view, placed under (or over) an
 * anchor widget and painted as a rounded card. The constructor sizes the window to the content
 * view, and showBelow positions it from that size, so the size passed in must already fit the
 * content.
 */
#include "controlcenter/dictionary/LXCCDictionaryPopover.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCFlippedView.h"
#include "kit/LXCCGeometry.h"
#include "kit/LXCCPalette.h"
#include "kit/LXCCWindow.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>

LXCCDictionaryPopover::LXCCDictionaryPopover(const QSizeF &size, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_content(new LXCCFlippedView(this)) {
    // Closing the popup deletes the widget, including the close a Qt::Popup gets from a click
    // outside it, so callers must not keep raw pointers to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    LXCCSetFrame(m_content, QRectF(QPointF(0, 0), size));
    resize(m_content->size());
}

void LXCCDictionaryPopover::showBelow(QWidget *anchor) {
    const QRect bounds(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // Centred on the anchor, 4 points below its bottom edge; e.g. an anchor spanning x 100–179 and
    // a 200-wide popup give x = 139 − 100 = 39.
    QPoint origin(bounds.center().x() - width() / 2, bounds.bottom() + 4);
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // When the bottom would pass the screen's available area, the popup moves above the anchor
        // with the same 4-point gap.
        if (origin.y() + height() > room.bottom())
            origin.setY(bounds.top() - 4 - height());
        // The max keeps clamp's upper bound at or above its lower bound, so a popup wider than the
        // screen is pinned to the left edge.
        origin.setX(std::clamp(origin.x(), room.left(), std::max(room.left(), room.right() - width())));
    }
    move(origin);
    show();
}

void LXCCDictionaryPopover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The translucent window colour over the window's opaque base, as the Control Center
    // window paints its panes.
    painter.fillRect(rect(), LXCCWindow::baseColor(LXCCAppearanceIsDark()));
    painter.setPen(QPen(LXCCBorderStrong().resolved(), 1));
    painter.setBrush(LXCCWindowColor().resolved());
    // The half-point inset puts the 1-point border on whole pixels, and the corners outside the
    // 10-point radius keep the base fill.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
