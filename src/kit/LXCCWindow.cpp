/*
 * Paints the Control Center window's opaque base and its children's shadows, and repaints the
 * focus region when the focus moves into, out of or within this window. The constructor subscribes
 * to the application's focusChanged signal. focusMoved keeps only widgets that belong to this
 * window and hands each one to LXCCMarkResponderRegionForDisplay, which repaints the widget and up
 * to two of its parents.
 */
#include "kit/LXCCWindow.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCShadow.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>

LXCCWindow::LXCCWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    connect(qApp, &QApplication::focusChanged, this, &LXCCWindow::focusMoved);
}

LXCCWindow::~LXCCWindow() {
    // Closing the window moves the focus out of it while the base class is destroyed.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QColor LXCCWindow::baseColor(bool dark) {
    return dark ? QColor(30, 30, 32) : QColor(246, 245, 243);
}

void LXCCWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), baseColor(LXCCAppearanceIsDark()));
    LXCCPaintChildShadows(this, painter);
}

// The signal fires for focus changes anywhere in the application, so each widget is checked
// against this window; either one may be null when the focus comes from, or goes to, no widget.
void LXCCWindow::focusMoved(QWidget *old, QWidget *now) {
    if (old && old->window() == this)
        LXCCMarkResponderRegionForDisplay(old);
    if (now && now->window() == this)
        LXCCMarkResponderRegionForDisplay(now);
}

bool LXCCApplyWindowBackgroundBlur(QWidget *, double) {
    return false;
}

void LXCCMarkResponderRegionForDisplay(QWidget *responder) {
    QWidget *view = responder;
    // Three levels: the widget itself and at most two parents. The loop stops early at a top-level
    // widget, whose parentWidget() is null.
    for (int level = 0; level < 3 && view; ++level) {
        view->update();
        view = view->parentWidget();
    }
}
