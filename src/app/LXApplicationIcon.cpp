/*
 * Paints a square icon: a diagonal teal-to-blue gradient with the tray glyph drawn in white at
 * half the size, centred.
 */
#include "app/LXApplicationIcon.h"

#include "app/LXStatusItemIcon.h"

#include <QLinearGradient>
#include <QPainter>

QImage LXApplicationIconImage(int pixels) {
    QImage icon(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&icon);
    QLinearGradient ground(0, 0, pixels, pixels);
    ground.setColorAt(0, QColor::fromRgbF(0.071f, 0.71f, 0.647f));
    ground.setColorAt(1, QColor::fromRgbF(0.247f, 0.478f, 0.878f));
    painter.fillRect(icon.rect(), ground);
    // For 64 pixels the glyph is 32 wide at 16,16; for 33 it is 16 wide at 8,8.
    const int glyph = pixels / 2;
    painter.drawImage(QPoint((pixels - glyph) / 2, (pixels - glyph) / 2),
                      LXStatusItemIconImage(glyph, Qt::white));
    return icon;
}
