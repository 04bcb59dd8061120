#include "platform/UiFont.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

QFont uiFont(double points, QFont::Weight weight) {
    QFont font;
    // Emoji, which users put in style names and which the CJK font lacks, come from the
    // colour emoji font: named rather than left to fontconfig's fallback, which may pick a
    // monochrome font with an empty box for them.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(weight);
    // Qt turns a point size into pixels with the screen's logical DPI; asking for
    // points x 72 / DPI gives exactly `points` logical pixels, as the layouts expect.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(points * 72.0 / dpi);
    return font;
}

} // namespace platform
