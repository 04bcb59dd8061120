/*
 * Moves the top-level window by the mouse's total global travel since a left-button press, once
 * that travel reaches the threshold. When a drag that actually moved the window ends, it tells the
 * window through the drag-persisting interface, if the window implements it. Press, move and
 * release events are all accepted, so none of them reach the parent.
 */
#include "capsule/LXHUDDragView.h"

#include <QMouseEvent>

#include <cmath>

namespace {

// The points the pointer must travel before the window moves, so a plain click does not nudge it.
constexpr double dragThreshold = 4;

} // namespace

LXHUDDragView::LXHUDDragView(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::OpenHandCursor);
}

void LXHUDDragView::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    dragStartMouseLocation_ = event->globalPosition();
    // Each move sets the window to this origin plus the total delta, instead of stepping from the
    // last move.
    dragStartWindowOrigin_ = window()->pos();
    draggingWindow_ = false;
}

void LXHUDDragView::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (!pressed_)
        return;
    const QPointF delta = event->globalPosition() - dragStartMouseLocation_;
    // Once the threshold is crossed, the window follows every move, even back within 4 points of
    // the start.
    if (!draggingWindow_ && std::hypot(delta.x(), delta.y()) < dragThreshold)
        return;
    draggingWindow_ = true;
    setCursor(Qt::ClosedHandCursor);
    window()->move(dragStartWindowOrigin_ + delta.toPoint());
}

void LXHUDDragView::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (draggingWindow_) {
        // Only a press that became a drag is reported. dynamic_cast gives null for windows without
        // the interface.
        if (auto *persisting = dynamic_cast<LXHUDDragPositionPersisting *>(window()))
            persisting->finishUserDrag();
    }
    pressed_ = false;
    draggingWindow_ = false;
    setCursor(Qt::OpenHandCursor);
}
