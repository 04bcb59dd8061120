/*
 * Two painted fills: one widget covers its rectangle with the resolved separator colour; the
 * backdrop covers its rectangle at 0.9 alpha, near-black in dark appearance and white otherwise.
 */
#include "kit/LXCCSeparatorView.h"

#include "kit/LXCCAppearance.h"
#include "kit/LXCCPalette.h"

#include <QPainter>

LXCCSeparatorView::LXCCSeparatorView(QWidget *parent) : QWidget(parent) {}

void LXCCSeparatorView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), LXCCSeparator().resolved());
}

LXCCContentBackdropView::LXCCContentBackdropView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LXCCContentBackdropView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), LXCCAppearanceIsDark() ? LXCCRGB(30, 30, 32, 0.9) : LXCCRGB(255, 255, 255, 0.9));
}
